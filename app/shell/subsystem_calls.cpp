/*
 * Thin calls from the shell into the global audio engine and renderer, two text reports on the
 * player's rig, and the callbacks through which track and sky selection reach the renderer,
 * loading card and log. connectTrackScene fills in those callbacks, and start-up calls it before
 * the first applySky and buildTrack. The callbacks capture nothing and work on globals, among them
 * the image's sun, which the sky callback saves and the lighting callback reads back.
 */
#include "app/shell/subsystem_calls.h"

#include <cstdio>

#include "app/shell/early_loading.h"
#include "app/shell/early_track.h"
#include "app/shell/globals.h"
#include "app/shell/loading_card.h"
#include "app/shell/loading_screen.h"
#include "app/startup_log.h"
#include "audio/audio_engine.h"
#include "platform/sdl/audio_out.h"
#include "race/race.h"
#include "race/track_select.h"
#include "ui/minimap.h"
#include "world/scenery/scenery_build.h"

void audioSetCapturePath(const std::string& path) { audioEngine.capturePath = path; }
void audioStart() {
    // A device that cannot open leaves the game silent; start-up goes on either way.
    std::string err;
    // The engine reaches the sound device through these four functions: open, queued bytes, queue
    // and close.
    if (!audioEngine.start({plat::openAudioOut, plat::audioOutQueuedBytes, plat::queueAudioOut, plat::closeAudioOut},
                           err))
        startupLog(("no sound, the game runs silent (" + err + ")").c_str());
}
void audioStop() { audioEngine.stop(); }

void audioSetVolumes(float master, float effects, float engine) {
    // The old values that exchange returns are dropped, so these act as plain atomic stores. The
    // three change one after another, not as a set.
    audioEngine.masterVolume.exchange(master);
    audioEngine.sfxVolume.exchange(effects);
    audioEngine.engineVolume.exchange(engine);
}

void audioToggleMute() { audioEngine.muted.store(audioEngine.muted.load() ? 0 : 1); }
void audioSetPaused(bool paused) { audioEngine.paused.store(paused ? 1 : 0); }

void stopHardwareRt() { gfx.stopRayTracing(); }

void renderFrame() { gfx.render(); }

std::string playerRigLine() {
    // Stands in when there is no player, so the line is still written, with the default indices.
    // The node and bone counts are 0 whenever the rig pointer is null.
    static const RigState none;
    const RigState& r = race.player ? race.player->rig : none;
    size_t nodes = r.rig ? r.rig->nodes.size() : 0, bones = r.rig ? r.rig->joints.size() : 0;
    char line[512];
    // Arguments must keep the order of the format. Paired numbers are index 0 then 1, and "legs"
    // gives both thighs, then both shins. Text beyond 511 characters is cut off.
    std::snprintf(line, sizeof line,
                  "nodes %zu steer %d wf %d wr %d lever %d arm %d hips %d head %d spine %d fork %d swing %d up %d %d "
                  "fo %d %d hd %d %d g %d %d legs %d %d %d %d fingers %zu bones %zu",
                  nodes, r.steer, r.wheelF, r.wheelR, r.leverR, r.riderNode, r.hips, r.head, r.spine2, r.forkSlide,
                  r.swing, r.arms[0].upperArm, r.arms[1].upperArm, r.arms[0].forearm, r.arms[1].forearm,
                  r.arms[0].hand, r.arms[1].hand, r.arms[0].gripPoint, r.arms[1].gripPoint, r.legs[0].thigh,
                  r.legs[1].thigh, r.legs[0].shin, r.legs[1].shin, r.fingers.size(), bones);
    return line;
}

// Without a player this reports a speed of 0.000 and a default-constructed readout instead of
// failing.
std::string playerInstrumentLine() {
    char line[150];
    const Rider* p = race.player;
    ClusterReadout c = p ? p->rig.cluster : ClusterReadout{};
    std::snprintf(line, sizeof line, "instruments: %.3f m/s, digits %d %d %d gear %d mph %d segments %d",
                  double(p ? p->speed : 0.0f), c.hundreds, c.tens, c.units, c.gear, c.unit, c.bar);
    return line;
}

namespace {
// The panorama's own sun, kept so a day race after a night race on the same sky image gets
// it back: the image is not reloaded then, and night replaced the sun in the renderer.
Vec3 imageSunDir{0, 1, 0}, imageSunColor{1, 1, 1};
}  // namespace

void connectTrackScene() {
    trackScene.loadingStep = [](const char* startupText, const char* laterText, float raiseTo) {
        // A target below 1 means start-up is still loading. holdReady sets it to 1, and from then
        // on a track change shows laterText and leaves the target alone. A raiseTo of 0 or less
        // changes only the text.
        if (loadingCard.target < 1.0f) {
            if (raiseTo > 0) loadingCard.target = raiseTo;
            loadingStep(startupText);
        } else {
            loadingStep(laterText);
        }
    };
    trackScene.buildMinimap = buildMinimap;
    trackScene.resetLevel = [] { gfx.resetLevel(); };
    trackScene.buildScenery = [] { dressBuiltTrack(gfx); };
    // Uses gfx.hdriYaw as it stands, so the yaw has to be set before a sky is applied.
    trackScene.loadSky = [](const std::string& path, std::string& err) {
        // The start-up's sky may have been read already on a worker (early_loading.h).
        EarlySky early = takeEarlySky(path, gfx.hdriYaw);
        // Once the worker has begun this sky, its result is final: a failed read returns its error
        // and is not tried again through gfx.loadSky, which serves only skies that were not begun
        // early.
        if (early.begun && !early.read) err = early.error;
        bool ok = early.begun ? early.read && gfx.uploadSky(early.image, err) : gfx.loadSky(path, err);
        if (!ok) return false;
        // Saved only after a successful load, while the renderer still holds the image's own sun;
        // a failure above keeps the earlier pair.
        imageSunDir = gfx.sunDir;
        imageSunColor = gfx.sunColor;
        return true;
    };
    trackScene.applyLighting = [](const SkyLighting& l) {
        gfx.sunDir = l.night ? nightSunDir : imageSunDir;
        gfx.sunColor = l.night ? nightSunColor : imageSunColor;
        gfx.sunIntensity = l.sunIntensity;
        gfx.exposure = l.exposure;
        gfx.envIntensity = l.envIntensity;
        gfx.fogDensity = l.fogDensity;
        gfx.cloudCoverage = l.cloudCoverage;
        gfx.lampScale = l.lampScale;
        gfx.wetOverride = l.wetOverride;
        gfx.daySky = l.daySky;
    };
    trackScene.log = [](const std::string& text) { startupLog(text.c_str()); };
    trackScene.takeBuiltTrack = takeEarlyTrack;
}
