// Take-off prediction, the AI's trick plans, and what a landing scores or bails.
#include <gtest/gtest.h>

#include <cmath>

#include "race/trick_score.h"
#include "race_harness.h"

using harness::Harness;

namespace {
// The cases fill this by position, so the order of the fields is part of every table below. An
// omitted value keeps its default, such as 0.8 s of air.
struct Flight {
    float flip = 0, spin = 0, air = 0.8f, superman = 0, seat = 0, noHander = 0, canCan = 0;
    // How far a pose is still out at touchdown, as opposed to the times above, which say how long
    // it was held during the flight.
    float supermanPose = 0, grabPose = 0;
};

// Builds just the state a landing is scored from, without flying it. Grab slots 1, 2 and 3 are the
// seat grab, no hander and can-can.
Rider landingRider(const Flight& f) {
    Rider r;
    r.flipAngle = f.flip;
    r.spinAngle = f.spin;
    r.airClock = f.air;
    r.supermanTime = f.superman;
    r.grabTime[1] = f.seat;
    r.grabTime[2] = f.noHander;
    r.grabTime[3] = f.canCan;
    r.supermanBlend = f.supermanPose;
    r.grabBlend = f.grabPose;
    return r;
}
}  // namespace

TEST(TrickScore, SingleAndMultiTrickLandings) {
    struct Case {
        const char* name;
        Flight flight;
        const char* text;
        int32_t points;
    };
    // Air pays 120 a second, a flip 900 and each full spin 600. Two different tricks multiply the
    // sum by 1.25 before the flat 250 for a perfect landing: 1800 + 600 + 180 = 2580, times 1.25
    // is 3225, plus 250 is 3475. Fractions are cut off, so 895 * 1.25 = 1118.75 counts as 1118.
    // Five flips pay for five but keep the name Quad, and a plain jump earns no perfect bonus
    // however straight it lands.
    const Case cases[] = {
        {"plain jump", {0, 0, 0.8f}, "Big air", 96},
        {"backflip", {kTwoPi, 0, 1.0f}, "Backflip + Perfect", 120 + 900 + 250},
        {"frontflip a little crooked", {-kTwoPi + 0.3f, 0, 1.0f}, "Frontflip", 1020},
        {"double backflip and a 360", {2 * kTwoPi, kTwoPi, 1.5f}, "Double Backflip + 360 + Perfect",
         static_cast<int32_t>((1800 + 600 + 180) * 1.25f) + 250},
        {"quad frontflip", {-5 * kTwoPi, 0, 2.0f}, "Quad Frontflip + Perfect", 240 + 4500 + 250},
        {"720", {0, 2 * kTwoPi, 1.0f}, "720 + Perfect", 120 + 1200 + 250},
        {"superman too short", {0, 0, 1.0f, 0.25f}, "Big air", 120},
        {"superman and seat grab", {0, 0, 1.0f, 0.5f, 0.5f}, "Superman + Seat Grab + Perfect",
         static_cast<int32_t>((120 + 350 + 275 + 150) * 1.25f) + 250},
        {"no hander and can-can", {0, 0, 1.0f, 0, 0, 1.0f, 1.0f}, "No Hander + Can-Can + Perfect",
         static_cast<int32_t>((120 + 850 + 770) * 1.25f) + 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // scoreLanding() takes the combo and its timer by reference; starting both at 0 makes each
        // case a first landing, which leaves 1 and 4 s after a trick and no change after big air.
        int32_t combo = 0;
        float timer = 0;
        TrickLanding t = scoreLanding(landingRider(c.flight), false, combo, timer);
        EXPECT_FALSE(t.bail);
        EXPECT_EQ(t.text, c.text);
        EXPECT_EQ(t.points, c.points);
        // Wrapped in a string so that the characters are compared, not two pointers.
        bool tricks = std::string(c.text) != "Big air";
        EXPECT_EQ(combo, tricks ? 1 : 0);
        EXPECT_EQ(timer, tricks ? 4.0f : 0.0f);
    }
}

TEST(TrickScore, ComboGrowsWithinFourSecondsAndBigAirLeavesItAlone) {
    int32_t combo = 0;
    float timer = 0;
    Rider flip = landingRider({kTwoPi, 0, 1.0f});
    EXPECT_EQ(scoreLanding(flip, false, combo, timer).points, 1270);
    timer = 1.5f;  // the next landing comes while the combo still runs
    TrickLanding second = scoreLanding(flip, false, combo, timer);
    EXPECT_EQ(second.text, "Combo x2  Backflip + Perfect");
    // The combo factor covers the whole landing, perfect bonus included: 1270 * 1.2 is 1524, and
    // the third at 1.4 gives 1778.
    EXPECT_EQ(second.points, static_cast<int32_t>(1270 * 1.2f));
    EXPECT_EQ(scoreLanding(landingRider({}), false, combo, timer).text, "Big air");
    // The plain jump neither raised nor broke the combo, which is why the next trick is x3.
    EXPECT_EQ(combo, 2);
    TrickLanding third = scoreLanding(flip, false, combo, timer);
    EXPECT_EQ(third.text, "Combo x3  Backflip + Perfect");
    EXPECT_EQ(third.points, static_cast<int32_t>(1270 * 1.4f));
    timer = 0;  // run out: the count starts again
    EXPECT_EQ(scoreLanding(flip, false, combo, timer).text, "Backflip + Perfect");
    EXPECT_EQ(combo, 1);
}

TEST(TrickScore, BailsByAngleAndPoseWithTheAssistWidening) {
    struct Case {
        const char* name;
        Flight flight;
        bool assist;
        bool bail;
        bool grabOut;
        float side;
    };
    // Angles count from the nearest whole turn, so kTwoPi + 0.7 is 0.7 over and kTwoPi - 0.7 is
    // 0.7 short, and the sign picks the side of the fall. The assist saves a flip that is 1.1
    // short, but not a pose half out: both pose cases bail with it on. grabOut is set for the grab
    // and not for the superman.
    const Case cases[] = {
        {"1.1 short with assist lands", {kTwoPi - 1.1f, 0, 1.0f}, true, false, false, 0},
        {"1.1 short without assist bails", {kTwoPi - 1.1f, 0, 1.0f}, false, true, false, 1},
        {"spin 0.63 over is inside its extra 0.05", {0, kTwoPi + 0.63f, 1.0f}, false, false, false, 0},
        {"spin 0.7 over falls to the left", {0, kTwoPi + 0.7f, 1.0f}, false, true, false, -1},
        {"spin 0.7 short falls to the right", {0, kTwoPi - 0.7f, 1.0f}, false, true, false, 1},
        {"can-can still out", {0, 0, 1.0f, 0, 0, 0, 1.0f, 0, 0.5f}, true, true, true, 1},
        {"superman still out", {0, 0, 1.0f, 1.0f, 0, 0, 0, 0.5f}, true, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with a running combo, so that the clearing by a bail can be seen.
        int32_t combo = 3;
        float timer = 2;
        TrickLanding t = scoreLanding(landingRider(c.flight), c.assist, combo, timer);
        EXPECT_EQ(t.bail, c.bail);
        if (!c.bail) {
            // A landing this far off the straight is allowed but gets no perfect bonus.
            EXPECT_FALSE(t.perfect);
            continue;
        }
        EXPECT_EQ(t.grabOut, c.grabOut);
        EXPECT_EQ(t.bailSide, c.side);
        EXPECT_EQ(combo, 0);
        EXPECT_EQ(timer, 0);
        EXPECT_EQ(t.points, 0);
    }
}

TEST(TakeOff, PredictsTheFlightAndPlansOnlyForRivals) {
    Harness h;
    RaceSetup s;
    h.start(s);
    h.toGo();
    Rider& p = *race.player;
    p.vSpeed = 10;
    p.height = 5;
    // Leftovers of an earlier flight, which takeOff() must clear before the new one counts.
    p.flipAngle = 3;
    p.grabTime[2] = 1;
    race.input = RaceInput{};
    // Keys already down at take-off have to be latched: the brake sets keyLatch[1] and the right
    // grab grabLatch[1], while the unused keyLatch[0] stays clear.
    race.input.brake = 1;
    race.input.grabRight = 1;
    race.takeOff(&p);
    // The time for a ballistic flight to come down from height 5 at an upward speed of 10: (10 +
    // sqrt(198.1)) / 9.81, about 2.45 s.
    EXPECT_NEAR(p.airTime, (10 + std::sqrt(100 + 19.62f * 5)) / 9.81f, 1e-4f);
    EXPECT_EQ(p.flipAngle, 0);
    EXPECT_EQ(p.grabTime[2], 0);
    EXPECT_TRUE(p.keyLatch[1]);
    EXPECT_FALSE(p.keyLatch[0]);
    EXPECT_TRUE(p.grabLatch[1]);
    EXPECT_EQ(race.scoreLine, "Air!");
    EXPECT_FALSE(p.aiTrickPlanned);

    // Rivals: about 88 % of long flights carry a trick, none of the short ones.
    Rider& rival = *race.riders[0];
    int planned = 0;
    for (int i = 0; i < 400; ++i) {
        // From height 0 a speed of 8 gives 16 / 9.81, about 1.63 s, comfortably a long flight.
        rival.vSpeed = 8;
        rival.height = 0;
        race.takeOff(&rival);
        ASSERT_GT(rival.airTime, 1.1f);
        planned += rival.aiTrickPlanned;
        // A planned grab excludes a superman, and its number must be one of the grab slots.
        if (rival.aiGrabPlan != 0) {
            EXPECT_TRUE(rival.aiTrickPlanned);
            EXPECT_EQ(rival.aiSuperman, 0);
            EXPECT_LE(rival.aiGrabPlan, 3);
        }
    }
    // 88 % of 400 is 352; the bounds lie more than four standard deviations away on both sides.
    EXPECT_GT(planned, 320);
    EXPECT_LT(planned, 380);
    for (int i = 0; i < 50; ++i) {
        rival.vSpeed = 5;  // about 1.02 s
        race.takeOff(&rival);
        EXPECT_FALSE(rival.aiTrickPlanned);
        EXPECT_EQ(rival.aiGrabPlan, 0);
    }
}

TEST(Landing, PaysTheRivalsPlanAndThePlayersTricksOrBails) {
    Harness h;
    RaceSetup s;
    h.start(s);
    h.toGo();
    Rider& rival = *race.riders[0];
    rival.personality = 0;
    rival.score = 0;
    rival.aiTrickPlanned = true;
    rival.aiGrabPlan = 2;
    rival.vSpeed = -12;
    rival.speed = 60;
    float forkBefore = rival.forkVel;
    race.land(&rival);
    // The rival is paid for its plan, not for angles or grab times as the player is; the plan is
    // then used up.
    EXPECT_EQ(rival.score, 1700);
    EXPECT_FALSE(rival.aiTrickPlanned);
    EXPECT_EQ(rival.grabBlend, 0);
    // From 60 this leaves 58.2.
    EXPECT_NEAR(rival.speed, 60 * (1 - 0.03f), 1e-3f);  // impact 12: 3 % lost
    EXPECT_NEAR(rival.forkVel - forkBefore, 0.84f, 1e-5f);

    Rider& p = *race.player;
    p.score = 0;
    p.airClock = 1;
    p.flipAngle = kTwoPi;
    p.vSpeed = -9;
    // Sets both the gauge and the remembered value to 0.2. The 1270 points add 1270 / 3000, about
    // 0.423, so the gauge ends near 0.623.
    float nitroBefore = race.nitro = 0.2f;
    race.land(&p);
    EXPECT_EQ(p.score, 1270);
    EXPECT_EQ(race.scoreLine, "Backflip + Perfect");
    EXPECT_NEAR(race.nitro, nitroBefore + 1270.0f / 3000, 1e-5f);
    EXPECT_EQ(p.flipAngle, 0);
    EXPECT_EQ(h.countSound(kSoundTrick), 0);  // queued, not drained yet
    h.drain();
    EXPECT_EQ(h.countSound(kSoundTrick), 1);
    EXPECT_EQ(h.countSound(kSoundLand), 1);

    p.immunity = 0;
    // The landing above left the flip at 0, so the grab still 0.9 out is what causes this bail. It
    // crashes the player and ends the combo, but the score stays at 1270.
    p.grabBlend = 0.9f;
    p.grabId = 3;
    race.land(&p);
    EXPECT_TRUE(p.crashed);
    EXPECT_EQ(race.combo, 0);
    EXPECT_EQ(race.bannerTitle, "Nice dismount!");  // the crash banner follows the bail's
    EXPECT_EQ(p.score, 1270);
}
