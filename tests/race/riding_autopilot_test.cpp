// Whole races ridden by the autopilot against seven rivals, items off: the printed summary
// of a three-lap race, and one fingerprint per mode as a regression baseline. Anything that
// changes what or when the race draws changes the fingerprints: re-baseline on purpose then.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "race_harness.h"

using harness::Harness;

namespace {
// Folds the float's exact bits into the hash, so a difference in the last place shows, and so does
// 0 against -0. The order of calls matters, and the unsigned product wraps by design.
uint64_t mix(uint64_t h, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return (h ^ bits) * 1099511628211ull;
}

struct Tally {
    int crashes = 0;
    int loopRides = 0;
};

// The tally is keyed by rider address, so read it while the riders of that race still exist. Each
// name in the order is followed by a space, including the last.
struct RaceRun {
    int frames = 0;
    uint64_t hash = 1469598103934665603ull;
    std::map<const Rider*, Tally> tally;
    std::string order;
};

// Leaves the global race in its final state, because the callers go on to read the standings,
// scores and clock from it.
RaceRun runAutopilotRace(Harness& h, int mode, int laps) {
    RaceSetup setup;
    setup.mode = mode;
    setup.laps = laps;
    setup.items = false;
    h.start(setup);
    race.autopilot = true;
    RaceRun run;
    std::map<const Rider*, bool> wasDown, wasOnLoop;
    // The cap of 18000 steps ends a race that fails to finish; raceOver then stays false and both
    // tests report it.
    while (!race.raceOver && run.frames < 30 * 600) {
        h.step(false);
        ++run.frames;
        for (Rider* r : race.riders) {
            // Counts changes from false to true, so a crash lasting many steps counts once. The
            // previous flags must be stored after these comparisons; a rider not yet in the maps
            // reads as false.
            if (r->crashed && !wasDown[r]) run.tally[r].crashes++;
            if (r->onLoop && !wasOnLoop[r]) run.tally[r].loopRides++;
            wasDown[r] = r->crashed;
            wasOnLoop[r] = r->onLoop;
        }
        // Samples every 30th step in the order of race.riders: 5877 frames give 195 samples per
        // rider.
        if (run.frames % 30 == 0)
            for (const Rider* r : race.riders) run.hash = mix(mix(mix(run.hash, r->s), r->d), r->height);
    }
    for (const Rider* r : race.standings()) {
        run.order += r->name + " ";
        run.hash = mix(mix(run.hash, static_cast<float>(r->score)), static_cast<float>(r->takedowns));
    }
    return run;
}
}  // namespace

TEST(AutopilotRace, ThreeLapsWithSevenRivalsRunToTheResults) {
    Harness h;
    RaceRun run = runAutopilotRace(h, kModeRace, 3);
    std::printf("autopilot race: %d frames, race clock %.2f s, results due %d\n", run.frames, race.raceClock,
                race.raceOver);
    int takedowns = 0, finished = 0;
    for (Rider* r : race.standings()) {
        const Tally& t = run.tally[r];
        std::printf("  %-7s finish %7.2f  distance %8.1f  takedowns %d  score %6d  crashes %d  loops ridden %d\n",
                    r->name.c_str(), r->finishTime, r->s, r->takedowns, r->score, t.crashes, t.loopRides);
        takedowns += r->takedowns;
        finished += r->finishTime > 0;
    }
    for (const auto& b : h.banners) std::printf("  banner %s / %s\n", b.title.c_str(), b.text.c_str());
    // Asserted after the printing, so a race that was cut off still shows its summary.
    ASSERT_TRUE(race.raceOver);
    EXPECT_GT(race.player->finishTime, 0);
    EXPECT_GE(finished, 3);
    EXPECT_GT(takedowns, 0);
    // The autopilot rides every loop of every lap; so does every rival that stays up.
    int loopsPerRace = 3 * static_cast<int>(track.loops.size());
    // Counts entries onto loops, so leaving one and getting back on would count twice.
    EXPECT_EQ(run.tally[race.player].loopRides, loopsPerRace);
    EXPECT_EQ(h.findBanner("Hit the loop!"), nullptr);
    for (Rider* r : race.riders) {
        EXPECT_GT(r->score, 0) << r->name;
        EXPECT_LE(run.tally[r].crashes, 8) << r->name;
    }
}

TEST(AutopilotRace, FingerprintPerMode) {
    struct Baseline {
        int mode;
        int laps;
        int frames;
        const char* order;
        uint64_t hash;
        long draws;
    };
    const Baseline baselines[] = {
        {kModeRace, 3, 5877, "DIESEL VEX MOKO YOU NOVA JUNO RAZOR KRAIT ", 0xd2402cbd0857421bull, 1362586},
        {kModeLastRiderStanding, 3, 5865, "DIESEL VEX YOU JUNO RAZOR KRAIT MOKO NOVA ", 0xaf4113d9980d53e9ull, 1359108},
        {kModeElimination, 3, 6805, "YOU MOKO DIESEL NOVA VEX JUNO KRAIT RAZOR ", 0x1af66728da722c5dull, 1206812},
        {kModeTimeAttack, 2, 4114, "YOU ", 0x034be10c4f52c959ull, 105622},
        {kModeStuntArena, 1, 3887, "YOU ", 0xaf908e516a08a315ull, 105361},
    };
    // Prints each result as a table row, ready to paste when re-baselining.
    for (const Baseline& b : baselines) {
        SCOPED_TRACE(b.mode);
        Harness h;
        RaceRun run = runAutopilotRace(h, b.mode, b.laps);
        // Read straight after the race, before anything else can draw.
        long draws = harness::drawsSinceSeed();
        std::printf("{%d, %d, %d, \"%s\", 0x%016llxull, %ld},\n", b.mode, b.laps, run.frames, run.order.c_str(),
                    static_cast<unsigned long long>(run.hash), draws);
        EXPECT_TRUE(race.raceOver);
        EXPECT_EQ(run.frames, b.frames);
        EXPECT_EQ(run.order, b.order);
        EXPECT_EQ(run.hash, b.hash);
        EXPECT_EQ(draws, b.draws);
    }
}
