/*
 * Checks what is redone when a race picks its track and sky, and what is skipped because it is
 * already in place. buildTrack compares the wanted id with builtTrackId, and applySky compares the
 * wanted image with currentSkyFile, so both globals are set to a known state before use. The
 * actual work goes through callbacks in trackScene, which a Recorder replaces with ones that note
 * each call in order. Those callbacks point into the test's local variables, so trackScene is
 * emptied before a test ends.
 */
#include "race/track_select.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "race/track.h"

namespace {

RaceSetup setupFor(int tod, bool blizzard) {
    RaceSetup s;
    s.timeOfDay = tod;
    // The flag becomes the weather number: 0 for clear, 1 for a blizzard.
    s.weather = blizzard;
    return s;
}

TEST(SkyLighting, ValuesOnTheWinterCircuitAndElsewhere) {
    // Scenery 2 is the winter circuit. By day a blizzard there takes the sun from 1.14 to 0.342, a
    // factor of 0.3, and the exposure from 1.15 to 1.3225, a factor of 1.15. For fog, the
    // clear-weather factor of 1.35 gives way to 3.5 * 1.1 = 3.85 instead of being multiplied by
    // it.
    struct Case {
        int tod;
        bool blizzard;
        int scenery;
        float sun, exposure, clouds, fog;
        bool daySky, wet;
    } cases[] = {
        {0, false, 2, 1.14f, 1.15f, 0.86f, 1.0f / 9000 * 1.35f, true, false},
        {0, true, 2, 0.342f, 1.3225f, 0.96f, 1.0f / 9000 * 3.5f * 1.1f, true, false},
        {1, false, 2, 1.064f, 1.265f, 0.86f, 1.0f / 7000 * 1.35f, true, false},
        {2, true, 2, 0.096f, 2.76f, 0.96f, 1.0f / 5000 * 3.5f * 1.1f, false, false},
        {2, false, 0, 0.25f, 1.6f, 0.3f, 1.0f / 4500, false, false},
        {0, true, 0, 0.9f, 1.15f, 0.93f, 1.0f / 9000 * 3.5f, false, true},
    };
    for (const Case& c : cases) {
        SkyLighting l = skyLightingFor(setupFor(c.tod, c.blizzard), c.scenery);
        EXPECT_NEAR(l.sunIntensity, c.sun, 1e-5f) << c.tod << c.blizzard << c.scenery;
        EXPECT_NEAR(l.exposure, c.exposure, 1e-5f);
        EXPECT_NEAR(l.cloudCoverage, c.clouds, 1e-6f);
        // Fog densities are around 1e-4, so the tolerance must be far smaller than for the other
        // values or a wrong factor would slip through.
        EXPECT_NEAR(l.fogDensity, c.fog, 1e-9f);
        EXPECT_EQ(l.daySky, c.daySky);
        // A blizzard makes the road wet elsewhere but not on the winter circuit.
        EXPECT_EQ(l.wetOverride, c.wet);
        EXPECT_EQ(l.night, c.tod == 2);
    }
}

TEST(SkyLighting, WinterNightUsesTheDayImage) {
    EXPECT_STREQ(skyRowFor(setupFor(2, false), 2).file, "alps_field_4k.hdr");
    EXPECT_STREQ(skyRowFor(setupFor(2, false), 0).file, "shanghai_bund_4k.hdr");
    EXPECT_STREQ(skyRowFor(setupFor(9, false), 0).file, "shanghai_bund_4k.hdr");  // clamped
    // A time below the range is clamped to day, whose winter image is the same as at night.
    EXPECT_STREQ(skyRowFor(setupFor(-1, false), 2).file, "alps_field_4k.hdr");
}

// Stands in for the game's scene and keeps the calls in the order they came. Its callbacks hold a
// pointer to it, so it must stay where it is for as long as they are installed.
struct Recorder {
    std::vector<std::string> calls;
    bool skyLoads = true;
    void install() {
        trackScene = {};
        trackScene.loadingStep = [this](const char* a, const char*, float) { calls.push_back(a); };
        trackScene.resetLevel = [this] { calls.push_back("reset"); };
        trackScene.buildScenery = [this] { calls.push_back("scenery"); };
        trackScene.loadSky = [this](const std::string& path, std::string& err) {
            calls.push_back("sky " + path);
            // The reason is filled in only on failure, and applySky is expected to pass it on to
            // the log.
            if (!skyLoads) err = "could not read";
            return skyLoads;
        };
        trackScene.log = [this](const std::string& t) { calls.push_back("log " + t); };
    }
};

TEST(TrackSelect, BuildsOnlyWhenTheIdChanges) {
    Recorder r;
    r.install();
    // No track has the id -1, so the first build cannot be skipped.
    builtTrackId = -1;
    buildTrack(0);
    // The repeat must add nothing to the list: the three calls below all come from the first
    // build.
    buildTrack(0);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"Building Frostbite Circuit...", "reset", "scenery"}));
    EXPECT_EQ(builtTrackId, 0);
    EXPECT_EQ(track.sceneryKind, 2);
    r.calls.clear();
    buildTrack(1);  // the same layout, but another id
    EXPECT_EQ(builtTrackId, 1);
    EXPECT_EQ(r.calls.size(), 3u);
    // An invalid custom layout races on the default circuit, records 0 and says so.
    customPoints.clear();
    r.calls.clear();
    buildTrack(2);
    // The id recorded is that of the track really built, 0, and not the 2 that was asked for. That
    // is why asking for 0 afterwards has nothing left to do.
    EXPECT_EQ(builtTrackId, 0);
    ASSERT_FALSE(r.calls.empty());
    EXPECT_EQ(r.calls[0], "log custom track not used: Place at least 4 points; racing the Frostbite Circuit");
    r.calls.clear();
    buildTrack(0);
    EXPECT_TRUE(r.calls.empty());
    trackScene = {};
}

// A track built ahead is taken in place of the layout and the scenery, with the loading step,
// the reset and the rest of the build as ever; one that is not taken is built as before.
TEST(TrackSelect, ATrackBuiltAheadReplacesTheLayoutAndTheScenery) {
    Recorder r;
    r.install();
    builtTrackId = -1;
    std::vector<int> offered;
    bool taken = true;
    trackScene.takeBuiltTrack = [&](int id) {
        offered.push_back(id);
        return taken;
    };
    track.sceneryKind = -7;  // what a layout build would overwrite
    customPoints.clear();
    buildTrack(2);  // an invalid custom layout: the default circuit is the one offered
    // The offer is made after the fallback is settled, so the callback sees 0 and not 2.
    EXPECT_EQ(offered, std::vector<int>{0});
    EXPECT_EQ(r.calls, (std::vector<std::string>{
                           "log custom track not used: Place at least 4 points; racing the Frostbite Circuit",
                           "Building Frostbite Circuit...", "reset"}));
    EXPECT_EQ(track.sceneryKind, -7);
    EXPECT_EQ(builtTrackId, 0);
    // When the offer is refused, the layout and the scenery are built after all, which shows in
    // the extra "scenery" call and in sceneryKind going from -7 back to 2.
    taken = false;
    r.calls.clear();
    buildTrack(1);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"Building Frostbite Circuit...", "reset", "scenery"}));
    EXPECT_EQ(track.sceneryKind, 2);
    trackScene = {};
}

TEST(TrackSelect, ReloadsTheSkyOnlyWhenItsFileChangesAndRetriesAfterAFailure) {
    Recorder r;
    r.install();
    // The folder ends in a slash because the file name is appended to it directly.
    skyFolder = "/game/assets/";
    currentSkyFile.clear();
    builtTrackId = -1;
    buildTrack(0);  // winter scenery
    r.calls.clear();
    r.skyLoads = false;
    applySky(setupFor(0, false));
    // The name is recorded only after a successful load. Left empty here, it makes the same
    // request below try again.
    EXPECT_EQ(currentSkyFile, "");
    EXPECT_EQ(r.calls.back(), "log could not read");
    r.skyLoads = true;
    r.calls.clear();
    applySky(setupFor(0, false));
    EXPECT_EQ(currentSkyFile, "alps_field_4k.hdr");
    EXPECT_EQ(r.calls, (std::vector<std::string>{"Loading the sky...", "sky /game/assets/alps_field_4k.hdr"}));
    r.calls.clear();
    applySky(setupFor(2, true));  // winter night: same image
    EXPECT_TRUE(r.calls.empty());
    trackScene = {};
}

}  // namespace
