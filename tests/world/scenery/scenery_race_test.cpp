// The scenery's results at work in a race: an autopilot lap of the default circuit counts the
// player through the rings over the jumps and brings up the crowd near the stands; on the
// same lap without the scenery neither happens.
#include <gtest/gtest.h>

#include <algorithm>

#include "audio/audio_engine.h"
#include "tests/race/race_fingerprint.h"
#include "tests/world/scenery/scenery_fixture.h"

using namespace scenery_test;

namespace {

struct LapResult {
    int iceRings = 0;
    float loudestCrowd = 0, crowdAtStart = 0;
};

LapResult autopilotLap(bool dressed) {
    harness::Harness h;
    RaceSetup setup;
    setup.laps = 1;
    setup.items = false;
    h.start(setup);  // the race's share of the track build; the scenery comes next
    auto gfx = std::make_unique<Gfx>();
    if (dressed) buildScenery(*gfx, summit(), winter());
    race.autopilot = true;
    LapResult r;
    for (int frame = 0; !race.raceOver && frame < 30 * 240; ++frame) {
        h.step(false);
        const float crowd = h.audio.crowdLevel.load();
        if (frame == 30 * 4) r.crowdAtStart = crowd;
        r.loudestCrowd = std::max(r.loudestCrowd, crowd);
    }
    r.iceRings = h.countSound(kSoundIceRing);
    return r;
}

}  // namespace

TEST(SceneryInARace, IceRingsAndTheCrowdAct) {
    const LapResult bare = autopilotLap(false);
    EXPECT_EQ(bare.iceRings, 0);
    EXPECT_EQ(bare.loudestCrowd, 0);

    const LapResult lap = autopilotLap(true);
    EXPECT_EQ(jumpRings.size(), 7u);
    // The autopilot takes the jumps flat out and flies through most of the seven rings (all
    // seven today), each counted once.
    EXPECT_GE(lap.iceRings, 4);
    EXPECT_LE(lap.iceRings, 7);
    EXPECT_TRUE(race.raceOver);
    // Just after the start the camera is among the two start stands: the crowd is up, at
    // most 0.09 at a stand.
    EXPECT_GT(lap.crowdAtStart, 0.02f);
    EXPECT_LE(lap.loudestCrowd, 0.09f);
}

// The race fingerprint on the track as the game dresses it: the scenery is built inside the
// track build, where the game builds it, so its draws come before the race's, and the rings
// fill the particle pool with frost and sparkles all race long.
TEST(SceneryInARace, FingerprintOfThreeLapsOnTheDressedCircuit) {
    std::unique_ptr<Gfx> gfx;
    harness::Harness h;
    h.scene.resetLevel = [&] { gfx = std::make_unique<Gfx>(); };
    h.scene.buildScenery = [&] { buildScenery(*gfx, summit(), winter()); };
    const harness::RaceFingerprint f = harness::threeLapsWithACrash(h);
    EXPECT_EQ(jumpRings.size(), 7u);
    EXPECT_EQ(f.frames, 5828);
    EXPECT_EQ(f.order, "YOU DIESEL VEX MOKO NOVA JUNO KRAIT RAZOR ");
    EXPECT_EQ(f.finish, 178.643417f);
    EXPECT_EQ(f.score, 23494);
    EXPECT_EQ(f.riders, 0xf2cc1d4b9cc769ddull);
    EXPECT_EQ(f.particles, 0x0543595c7cbab210ull);
    EXPECT_EQ(f.replay, 0x582a3a624bd7f785ull);
    EXPECT_EQ(f.draws, 1862503);
}
