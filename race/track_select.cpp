/*
 * Settles which track and sky a race uses and brings both into place through the trackScene
 * services. buildTrack first replaces an invalid custom track, then clears the level, obtains the
 * layout and scenery, and adds the minimap and track objects. applySky picks a row by time of day
 * and scenery, loads its image if it differs from the current one, and sends the lighting computed
 * from that row. builtTrackId and currentSkyFile remember what is in place.
 */
#include "race/track_select.h"

#include <algorithm>

#include "race/race.h"
#include "race/track.h"
#include "race/track_build.h"
#include "race/track_validate.h"

const SkyRow skyTable[3] = {
    {"alps_field_4k.hdr", 1.0f, 3.0f, 1.0f, 1.0f / 9000.0f, 0.62f, 0.0f},
    {"spruit_sunrise_4k.hdr", 1.1f, 2.8f, 1.0f, 1.0f / 7000.0f, 0.45f, 0.35f},
    {"shanghai_bund_4k.hdr", 1.6f, 0.25f, 1.15f, 1.0f / 4500.0f, 0.3f, 1.0f},
};
const SkyRow winterNightSky = {"alps_field_4k.hdr", 2.4f, 0.32f, 0.1f, 1.0f / 5000.0f, 0.7f, 1.0f};

TrackSceneServices trackScene;
int builtTrackId = -1;
std::string currentSkyFile;
std::string skyFolder;

const SkyRow& skyRowFor(const RaceSetup& setup, int sceneryKind) {
    // Winter night has its own row; otherwise the time of day is clamped, so 7 would use the last
    // row.
    if (sceneryKind == 2 && setup.timeOfDay == 2) return winterNightSky;
    return skyTable[std::clamp(setup.timeOfDay, 0, 2)];
}

SkyLighting skyLightingFor(const RaceSetup& setup, int sceneryKind) {
    const SkyRow& row = skyRowFor(setup, sceneryKind);
    const bool w = setup.weather;
    const bool winter = sceneryKind == 2;
    // The weather factors are applied first, then winter adjusts them. Fog is multiplied again, so
    // wet winter has 3.5 * 1.1 = 3.85 times the row's density, while winter daytime sun and
    // exposure start afresh from the row.
    SkyLighting l;
    l.night = setup.timeOfDay == 2;
    l.sunIntensity = row.sunIntensity * (w ? 0.3f : 1.0f);
    l.exposure = row.exposure * (w ? 1.15f : 1.0f);
    l.envIntensity = row.envIntensity * (w ? 0.8f : 1.0f);
    l.fogDensity = row.fogDensity * (w ? 3.5f : 1.0f);
    l.cloudCoverage = w ? 0.93f : row.cloudCoverage;
    l.lampScale = row.lampScale;
    l.wetOverride = w;
    l.daySky = false;
    if (winter) {
        l.fogDensity *= w ? 1.1f : 1.35f;
        l.wetOverride = false;
        l.cloudCoverage = w ? 0.96f : std::max(row.cloudCoverage, 0.72f);
        if (!l.night) {
            l.daySky = true;
            l.sunIntensity = row.sunIntensity * (w ? 0.114f : 0.38f);
            // This floor comes after the 0.72 one, so a dry winter day ends at 0.86 and a wet one
            // keeps 0.96.
            l.cloudCoverage = std::max(l.cloudCoverage, 0.86f);
            l.exposure = row.exposure * (w ? 1.3225f : 1.15f);
        }
    }
    return l;
}

int trackToBuild(int id, std::string* whyNot) {
    std::string message;
    // The short circuit means the custom points are validated only for id 2.
    if (id != 2 || validateTrack(message)) return id;
    if (whyNot) *whyNot = message;
    return 0;
}

void buildTrack(int id) {
    std::string whyNot;
    id = trackToBuild(id, &whyNot);
    if (!whyNot.empty() && trackScene.log)
        trackScene.log("custom track not used: " + whyNot + "; racing the Frostbite Circuit");
    // Compared after the fallback, so an invalid custom track does not rebuild track 0 when that
    // is already in place. The id alone decides: changed points under the same id do not cause a
    // rebuild here.
    if (id == builtTrackId) return;
    if (trackScene.loadingStep) trackScene.loadingStep("Building Frostbite Circuit...", "Building the track...", 0.75f);
    if (trackScene.resetLevel) trackScene.resetLevel();
    if (!(trackScene.takeBuiltTrack && trackScene.takeBuiltTrack(id))) {
        buildTrackLayout(id);
        if (trackScene.buildScenery) trackScene.buildScenery();
    }
    if (trackScene.buildMinimap) trackScene.buildMinimap();
    // Objects are placed after either way of getting the layout, and the id is stored last, once
    // all steps have run.
    placeTrackObjects();
    builtTrackId = id;
}

void applySky(const RaceSetup& setup) { applySky(setup, track.sceneryKind); }

void applySky(const RaceSetup& setup, int sceneryKind) {
    const SkyRow& row = skyRowFor(setup, sceneryKind);
    if (currentSkyFile != row.file) {
        if (trackScene.loadingStep) trackScene.loadingStep("Loading the sky...", "Changing the sky...", 0.0f);
        std::string err;
        if (trackScene.loadSky && trackScene.loadSky(skyFolder + row.file, err)) {
            // Stored only on success, so a failed image is tried again at the next call; the
            // lighting below is applied either way.
            currentSkyFile = row.file;
        } else if (trackScene.log) {
            trackScene.log(err);
        }
    }
    if (trackScene.applyLighting) trackScene.applyLighting(skyLightingFor(setup, sceneryKind));
}
