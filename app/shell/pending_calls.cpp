#include "app/shell/pending_calls.h"

#include <cstdio>
#include <vector>

#include "app/assets.h"
#include "app/shell/globals.h"
#include "gfx/glb_loader.h"
#include "race/race.h"

// Audio engine: not built yet, so the game is silent.
void audioSetCapturePath(const std::string& path) { (void)path; }
void audioStart() {}
void audioStop() {}
void audioSetVolumes(float master, float effects, float engine) {
    (void)master;
    (void)effects;
    (void)engine;
}
void audioToggleMute() {}
void audioSetPaused(bool paused) { (void)paused; }
void audioEngineTest(const std::string& programFolder) { (void)programFolder; }
void audioSfxTest(const std::string& programFolder) { (void)programFolder; }

std::string applySkyOf(const RaceSetup& setup) {
    // Until the sky upload is in: the sky counts as current when its picture is built in.
    static const char* const skies[3] = {"alps_field_4k.hdr", "spruit_sunrise_4k.hdr", "shanghai_bund_4k.hdr"};
    int tod = setup.timeOfDay >= 0 && setup.timeOfDay <= 2 ? setup.timeOfDay : 0;
    const char* file = (tod == 2 && setup.track != kTrackNeonCity) ? skies[0] : skies[tod];
    return findEmbeddedAsset(file).size ? file : "";
}

void growClouds() {}

bool loadModel(const std::string& path, GModel& model, std::string& err) {
    AssetView a = findEmbeddedAsset(path);
    return loadGlbData(a.data, a.size, model, err);
}

void buildTrackOf(const RaceSetup& setup) { (void)setup; }
int reserveTyreTrackMesh() { return -1; }
void recordBaseCounts() {
    gfx.baseMeshCount = gfx.meshes.size();
    gfx.baseTextureCount = gfx.textures.size();
}
void stopHardwareRt() {}

// Race: set-up, start and step are not built yet; the record stays in its start-up phase.
bool raceInit(std::string& err) {
    (void)err;
    race.gfx = &gfx;
    return true;
}
void applyPlayerKit() {}
void raceStart(const RaceSetup& setup, int careerIndex) {
    race.setup = setup;
    race.careerEvent = careerIndex;
}
void raceUpdate(float dt) { race.now += dt; }
void raceSubmitScene() {}
void renderFrame() {
    // A plain frame until the 3-D renderer is in.
    gfx.drawRect(0, 0, float(gfx.clientW), float(gfx.clientH), Vec4{10 / 255.0f, 17 / 255.0f, 26 / 255.0f, 1});
}
void raceStartShove(int side) { (void)side; }
void raceNextCamera() { race.cameraMode = (race.cameraMode + 1) % 4; }
void raceUseItem() {}
void raceStartPoleWhack() {}
void raceStartReplay() {}
void raceStopReplay() { race.replayPlaying = false; }
void raceCrashTest() {}
void raceCrashPlayer(float side) { (void)side; }
void raceStartCountdown() { race.phase = kPhaseCountdown; }

std::string playerRigLine() {
    char line[512];
    std::snprintf(line, sizeof line,
                  "nodes %zu steer %d wf %d wr %d lever %d arm %d hips %d head %d spine %d fork %d swing %d up %d %d "
                  "fo %d %d hd %d %d g %d %d legs %d %d %d %d fingers %zu bones %zu",
                  size_t(0), -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                  size_t(0), size_t(0));
    return line;
}

std::string playerInstrumentLine() {
    char line[150];
    float speed = race.player ? race.player->speed : 0.0f;
    std::snprintf(line, sizeof line, "instruments: %.3f m/s, digits %d %d %d gear %d mph %d segments %d", double(speed), 0,
                  0, 0, race.player ? race.player->gear : 0, race.settings.mph ? 1 : 0, 0);
    return line;
}

int loadPicture(const char* name) {
    // Until the renderer's picture loader is in: decode and add as a 2-D image.
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    std::string bytes = readAsset(name);
    if (bytes.empty() || !decodeImage(bytes, pixels, w, h)) return -1;
    return gfx.addUiImage(pixels.data(), w, h);
}
