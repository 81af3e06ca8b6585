// Prints one lap from the countdown to "Finish" with the automatic runs' status line every
// 2 s, the way an unattended run logs it (the frame statistics of a 1/30 s step, no
// renderer). Run kv_race_tests --gtest_filter=RacePrintout.* to read it.
#include <gtest/gtest.h>

#include <cstdio>

#include "race_harness.h"

namespace {
std::string statusLine() {
    const Rider& p = *race.player;
    char line[640];
    std::snprintf(line, sizeof line,
                  "t %.1f g%d rpm %.0f m%d lap %d d %.0f/%.0f v %.1f x %.1f air %d crashed %d out %d item %d score %d "
                  "tk %d alive %d fps %.0f best %.1fms worst %.1fms [wait %.1f upd %.1f rnd %.1f pres %.1f] %s",
                  static_cast<double>(race.raceClock), p.gear, static_cast<double>(p.rpm), race.setup.mode,
                  race.lapsDone, static_cast<double>(p.s), static_cast<double>(track.lapLength),
                  static_cast<double>(p.speed), static_cast<double>(p.d), p.airborne, p.crashed, p.eliminated,
                  p.heldItem, p.score, p.takedowns, race.ridersRacing(), 30.0, 33.3, 33.3, 0.0, 0.0, 0.0, 0.0, "");
    return line;
}
}  // namespace

TEST(RacePrintout, OneLapFromTheCountdownToFinish) {
    harness::Harness h;
    RaceSetup s;
    s.mode = kModeTimeAttack;
    s.laps = 1;
    h.start(s);
    std::vector<std::string> out;
    out.push_back("banner " + race.bannerTitle);
    size_t banners = h.banners.size();
    float statusTimer = 0;
    while (race.phase != kPhaseFinished) {
        h.step();
        for (; banners < h.banners.size(); ++banners)
            out.push_back("banner " + h.banners[banners].title + (h.banners[banners].text.empty() ? "" : " / ") +
                          h.banners[banners].text);
        statusTimer += harness::kStep;
        if (statusTimer > 2.0f) {
            statusTimer = 0;
            out.push_back(statusLine());
        }
        ASSERT_LT(race.raceClock, 300);
    }
    for (const std::string& line : out) std::printf("%s\n", line.c_str());
    EXPECT_EQ(out.front(), "banner 3");
    EXPECT_EQ(out.back().rfind("banner Finish / ", 0), 0u);
    EXPECT_GT(out.size(), 25u);
}
