/*
 * Steps one whole race on autopilot, with items off, until the results and prints how it went.
 * runAutopilotRace() counts crashes and loop rides by rider, and the test looks them up through
 * the pointers in the standings. Reaching the end is the one thing asserted.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "race_harness.h"

namespace {
struct Tally {
    int crashes = 0;
    int loopRides = 0;
};

// An autopilot race of the default set-up with items off, stepped to the results.
std::map<const Rider*, Tally> runAutopilotRace(harness::Harness& h, int mode, int laps, int& frames) {
    RaceSetup setup;
    setup.mode = mode;
    setup.laps = laps;
    setup.items = false;
    h.start(setup);
    race.autopilot = true;
    std::map<const Rider*, Tally> tally;
    // Last frame's states, false for a rider not seen yet, so a crash or loop lasting many frames
    // counts once.
    std::map<const Rider*, bool> wasDown, wasOnLoop;
    frames = 0;
    // The cap of 18000 frames turns a stuck race into a failed check instead of a hang.
    while (!race.raceOver && frames < 30 * 600) {
        h.step(false);
        ++frames;
        for (Rider* r : race.riders) {
            if (r->crashed && !wasDown[r]) tally[r].crashes++;
            if (r->onLoop && !wasOnLoop[r]) tally[r].loopRides++;
            wasDown[r] = r->crashed;
            wasOnLoop[r] = r->onLoop;
        }
    }
    return tally;
}
}  // namespace

TEST(AutopilotRace, ThreeLapsToTheResults) {
    harness::Harness h;
    int frames = 0;
    auto tally = runAutopilotRace(h, kModeRace, 3, frames);
    std::printf("frames %d clock %.2f raceOver %d\n", frames, race.raceClock, race.raceOver);
    for (Rider* r : race.standings())
        std::printf("%-7s finish %7.2f s %8.1f takedowns %d score %6d crashes %d loops %d\n", r->name.c_str(),
                    r->finishTime, r->s, r->takedowns, r->score, tally[r].crashes, tally[r].loopRides);
    for (const std::string& t : h.titles) std::printf("banner %s\n", t.c_str());
    EXPECT_TRUE(race.raceOver);
}
