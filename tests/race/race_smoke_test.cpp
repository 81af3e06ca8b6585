/*
 * Rides a one-lap race until it ends or 6000 steps have passed, 200 seconds at 1/30 s each, then
 * prints the clock, standings and draw count without asserting a result.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "race_harness.h"
#include "race/race_tables.h"

TEST(RaceSmoke, OneLapRuns) {
    harness::Harness h;
    RaceSetup setup;
    setup.laps = 1;
    h.start(setup);
    int frames = h.runToEnd(30 * 200);
    std::printf("frames %d clock %.2f lap %.1f s %.1f d %.2f phase %d draws %ld\n", frames, race.raceClock,
                track.lapLength, race.player->s, race.player->d, race.phase, harness::drawsSinceSeed());
    for (auto& t : h.titles) std::printf("title %s\n", t.c_str());
    for (Rider* r : race.standings()) std::printf("%s %.2f %.1f\n", r->name.c_str(), r->finishTime, r->s);
}
