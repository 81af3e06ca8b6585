// Making sure the right track is built and the right sky is lit before a race: the track is
// rebuilt only when its id changes, the sky image reloaded only when its file changes, and
// the lighting values set from the time of day, the weather and the scenery every time.
//
// The race itself never draws: the steps that belong to the renderer, the scenery, the
// minimap and the loading card reach it through TrackSceneServices, which start-up fills in.
// With a service left empty (as in the race's own tests) that step is skipped.
#pragma once
#include <functional>
#include <string>

#include "app/math.h"
#include "app/settings.h"

struct SkyRow {
    const char* file;
    float exposure, sunIntensity, envIntensity, fogDensity, cloudCoverage, lampScale;
};
extern const SkyRow skyTable[3];  // Day, Golden hour, Night
extern const SkyRow winterNightSky;

// The renderer's lighting values that the sky selection writes.
struct SkyLighting {
    bool night = false;  // the sun of the image is replaced by nightSunDir / nightSunColor
    float sunIntensity = 0, exposure = 0, envIntensity = 0, fogDensity = 0, cloudCoverage = 0, lampScale = 0;
    bool wetOverride = false, daySky = false;
};
inline const Vec3 nightSunDir{0.35339114f, 0.78755736f, -0.50484449f};
inline const Vec3 nightSunColor{0.62f, 0.72f, 1.0f};

const SkyRow& skyRowFor(const RaceSetup& setup, int sceneryKind);
SkyLighting skyLightingFor(const RaceSetup& setup, int sceneryKind);

struct TrackSceneServices {
    // Shows a loading step: startupText while start-up is loading (raising the progress
    // target to raiseTo when it is positive), laterText otherwise.
    std::function<void(const char* startupText, const char* laterText, float raiseTo)> loadingStep;
    std::function<void()> resetLevel;    // drop the previous level's meshes, textures, instances
    std::function<void()> buildScenery;  // dress the track just built
    std::function<void()> buildMinimap;
    // Loads the sky image of the path; false with the error text.
    std::function<bool(const std::string& path, std::string& err)> loadSky;
    std::function<void(const SkyLighting& lighting)> applyLighting;
    // Log line for a sky that could not be loaded.
    std::function<void(const std::string& text)> log;
    // True when the layout and the scenery of track `id` were built ahead (off the main
    // thread, as start-up does) and are now in place: the build then skips both.
    std::function<bool(int id)> takeBuiltTrack;
};
extern TrackSceneServices trackScene;

extern int builtTrackId;            // -1 until the first build
extern std::string currentSkyFile;  // the sky image last loaded with success
extern std::string skyFolder;       // program folder + "assets/": where sky paths start

// The track buildTrack(id) builds: the custom track only when it is valid, else the default
// (then `whyNot`, where given, says what is wrong with the custom track).
int trackToBuild(int id, std::string* whyNot = nullptr);
void buildTrack(int id);
void applySky(const RaceSetup& setup);
// applySky for a track of this scenery kind (start-up's first sky, chosen before the track
// is built, while a worker may be building it).
void applySky(const RaceSetup& setup, int sceneryKind);
