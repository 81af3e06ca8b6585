// The rival AI: its target speed, lanes, shoves and tricks, and the autopilot's loop lane.
#include <gtest/gtest.h>

#include <cmath>

#include "race/ai_ride.h"
#include "race_harness.h"

using harness::Harness;
using harness::kStep;

namespace {
// The first rider in race order that is not the player, or null in a race without rivals; the
// tests dereference it unchecked, so their set-up must include one.
Rider* firstRival() {
    for (Rider* r : race.riders)
        if (r != race.player) return r;
    return nullptr;
}

// A place well clear of every loop, where the road is nearly straight.
float straightSpot() {
    // Tries a place every 5 m. With the limit sqrt(30 / k), more than 150 means a curvature below
    // about 0.00133. Returns 0 when no place qualifies.
    for (float s = 0; s < track.lapLength; s += 5) {
        LoopInfo l;
        Rider probe;
        probe.s = s;
        if (!loopAt(s, l) && aiCurveLimit(probe) > 150) return s;
    }
    return 0;
}
}  // namespace

TEST(AiSpeed, RubberBandByGapPhaseAndGrudge) {
    Harness h;
    h.startRunning(false);
    Rider& p = *race.player;
    Rider& r = *firstRival();
    struct Case {
        const char* name;
        float gap;  // the player's s minus the rider's
        bool grudge, finished;
        float band;
    };
    // Without a grudge the values fit 1 + gap / 350 held between 0.9 and 1.16: 35 m gives 1.1, 56
    // m gives 1.16 and 300 m is still 1.16. A grudge steepens the rise behind the player to gap /
    // 200, so 20 m gives 1.1 and 44 m gives 1.22, but changes nothing ahead. Once the player has
    // finished, the plain rider drops to 1 while the grudge still counts.
    const Case cases[] = {
        {"level", 0, false, false, 1},
        {"35 m ahead", -35, false, false, 0.9f},
        {"200 m ahead", -200, false, false, 0.9f},
        {"35 m behind", 35, false, false, 1.1f},
        {"56 m behind", 56, false, false, 1.16f},
        {"300 m behind", 300, false, false, 1.16f},
        {"44 m behind with a grudge", 44, true, false, 1.22f},
        {"20 m behind with a grudge", 20, true, false, 1.1f},
        {"ahead with a grudge", -35, true, false, 0.9f},
        {"player finished", 100, false, true, 1},
        {"player finished, grudge", 30, true, true, 1.15f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r.s = 1000;
        p.s = 1000 + c.gap;
        r.revengeMark = c.grudge;
        // A finish time above 0 is what marks the player as finished.
        p.finishTime = c.finished ? 100.0f : 0.0f;
        EXPECT_NEAR(aiRubberBand(race, r), c.band, 1e-5f);
    }
    // Undoes the last case, so that the phase alone accounts for the 1 expected below.
    p.finishTime = 0;
    race.phase = kPhaseCountdown;
    r.revengeMark = false;
    EXPECT_EQ(aiRubberBand(race, r), 1);  // only while racing
}

TEST(AiSpeed, CurveLimitAndLoopCommitment) {
    Harness h;
    h.startRunning(false);
    Rider& r = *firstRival();
    race.player->s = r.s = 1000;
    // The curve limit is sqrt(30 / k) of the sharpest curvature 15, 40 and 70 m ahead.
    for (float s = 0; s < track.lapLength; s += 97) {
        r.s = s;
        // The floor of 0.0008 keeps the limit finite on a straight: at most sqrt(30 / 0.0008),
        // about 193.6.
        float k = 0.0008f;
        for (float a : {15.0f, 40.0f, 70.0f}) k = std::max(k, std::fabs(trackAt(raceToCentre(s + a)).curvature));
        EXPECT_FLOAT_EQ(aiCurveLimit(r), std::sqrt(30 / k)) << s;
    }
    EXPECT_NEAR(std::sqrt(30 / 0.01f), 54.77f, 0.01f);  // the curvature 0.01 of the rule's example

    struct Case {
        const char* name;
        float into;  // past the first loop's start; beyond the window: no loop
        float commit;
        bool onLoop, emp, boost;
        float pace;  // expected target as a multiple of aiPace (0: the curve limit decides)
    };
    // 500 is well above the highest possible limit of about 193.6, so an uncommitted rider's
    // target must come out as the curve limit.
    r.aiPace = 500;  // far above any curve limit
    race.player->s = 0;
    // A committed or looping rider ignores the curve limit and gets its full pace. Boost lifts 500
    // to 520 on the loop, and an EMP cancels that gain without slowing the rider below 500. With a
    // commitment of 0.4 the curve limit applies as on ordinary road.
    const Case cases[] = {
        {"in the loop window, committed", -30, 1, false, false, false, 1},
        {"in the loop window, not committed", -30, 0.4f, false, false, false, 0},
        {"riding round", 40, 1, true, false, false, 1},
        {"boosted round", 40, 1, true, false, true, 1.04f},
        {"EMP round", 40, 1, true, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r.s = track.loops[0].race + c.into;
        // Level with the rival, the player adds no rubber band, so the multiple comes from the
        // flags alone.
        race.player->s = r.s;
        r.loopCommit = c.commit;
        r.onLoop = c.onLoop;
        r.nitroOffTimer = c.emp ? 1.0f : 0.0f;
        r.boostTimer = c.boost ? 1.0f : 0.0f;
        float target = aiTargetSpeed(race, r);
        if (c.pace > 0)
            EXPECT_NEAR(target, c.pace * r.aiPace, 1e-3f);
        else
            EXPECT_FLOAT_EQ(target, aiCurveLimit(r));
    }
    r.onLoop = false;
    r.boostTimer = r.nitroOffTimer = 0;
    // A pace of 60 lies far under the limit of more than 150 that straightSpot() looks for, so
    // pace decides here and not the curve.
    r.aiPace = 60;
    r.s = straightSpot();
    race.player->s = r.s;
    EXPECT_FLOAT_EQ(aiTargetSpeed(race, r), 60);
    r.nitroOffTimer = 1;
    // Off the loop an EMP does slow the rider: 60 * 0.78 is 46.8.
    EXPECT_FLOAT_EQ(aiTargetSpeed(race, r), 60 * 0.78f);
}

TEST(AiShoves, NeverInTheFirstSixSecondsAndASwitchedTargetIsMissed) {
    Harness h;
    h.startRunning(false);
    Rider& r = *firstRival();
    Rider& p = *race.player;
    r.aiAggression = 50;  // a roll every step would be sure to start a swing
    r.aiShoveCooldown = 0;
    r.s = p.s = straightSpot();
    r.d = 0;
    p.d = 1.5f;
    // The clock is set by hand on both sides of the six-second mark, 5 here and 7 below, with
    // everything else kept ready for a shove.
    race.raceClock = 5;
    for (int i = 0; i < 20; ++i) {
        // updateAi() moves the rival, so the player is put back level with it and 1.5 to its side
        // before each step; otherwise the pair could drift out of reach and the test would pass
        // for the wrong reason.
        p.s = r.s;
        p.d = r.d + 1.5f;
        race.updateAi(&r, kStep);
    }
    EXPECT_LE(r.aiSwingTimer, 0);
    race.raceClock = 7;
    p.s = r.s;
    p.d = r.d + 1.5f;
    race.updateAi(&r, kStep);
    ASSERT_GT(r.aiSwingTimer, 0);
    EXPECT_EQ(r.aiShoveTarget, &p);
    // The side is the sign of the player's offset at the start of the swing: 1.5 to the positive
    // side gives 1.
    EXPECT_EQ(r.aiShoveSide, 1);
    // The new cooldown is at least 4 s, less the one step that may already have been taken off.
    EXPECT_GE(r.aiShoveCooldown, 4 - kStep);
    // The player crosses over before the swing lands.
    while (r.aiSwingTimer > 0) {
        p.s = r.s;
        p.d = r.d - 1.5f;
        race.updateAi(&r, kStep);
    }
    EXPECT_FALSE(p.crashed);
    EXPECT_EQ(r.takedowns, 0);
    EXPECT_EQ(r.armSwing, 0);

    // A second swing that stays on its side lands.
    r.aiShoveCooldown = 0;
    p.d = r.d + 1.5f;
    p.s = r.s;
    race.updateAi(&r, kStep);
    ASSERT_GT(r.aiSwingTimer, 0);
    while (r.aiSwingTimer > 0) {
        p.s = r.s;
        p.d = r.d + 1.5f;
        race.updateAi(&r, kStep);
    }
    EXPECT_TRUE(p.crashed);
    EXPECT_EQ(r.takedowns, 1);
    EXPECT_EQ(race.feed.front().suffix, " took you out");
}

TEST(AiRide, TrickPlaybackCompletesAtNinetyPercentOfTheFlight) {
    Harness h;
    h.startRunning(false);
    Rider& r = *firstRival();
    // The plan is written straight into the rider, because takeOff() would choose one by chance.
    r.airborne = true;
    r.aiTrickPlanned = true;
    r.aiFlips = 2;
    r.aiSpins = 1;
    r.aiSuperman = 0;
    r.aiGrabPlan = 3;
    r.airTime = 2;
    // Tricks play over 90 % of the flight: 0.9 * 2 s is 1.8 s, so at this moment both flips and
    // the spin must be complete.
    r.airClock = 1.8f;
    float s = r.s;
    race.updateAi(&r, kStep);
    EXPECT_NEAR(r.flipAngle, 2 * kTwoPi, 1e-3f);
    EXPECT_NEAR(r.spinAngle, kTwoPi, 1e-3f);
    EXPECT_EQ(r.grabId, 3);
    EXPECT_NEAR(r.grabBlend, 0, 1e-5f);  // let go at 85 %
    EXPECT_NEAR(r.s - s, r.speed * kStep, 1e-3f);
    r.airClock = 0.5f;
    race.updateAi(&r, kStep);
    // Progress is 0.5 / 1.8 = 0.2778, whose square and cube are the two constants. The easing 3u²
    // - 2u³ gives about 0.189, so the two flips stand at about 2.37 radians.
    EXPECT_NEAR(r.flipAngle, 2 * kTwoPi * (3 * 0.0771605f - 2 * 0.0214335f), 1e-3f);
}

TEST(Autopilot, HoldsTheLeftLaneAheadOfEveryLoopAndRidesIt) {
    Harness h;
    h.startRunning(false);
    Rider& p = *race.player;
    float lane = 0;
    for (const TrackLoop& loop : track.loops) {
        p.s = loop.race - 100;
        EXPECT_TRUE(autopilotLoopLane(p, lane));
        EXPECT_EQ(lane, kAutopilotLoopLane);
        p.s = loop.race + 10;  // on the loop: the lane no longer matters
        // Ten metres into a loop the answer depends on the other loops. The expected value is
        // worked out from the track: true when some loop starts more than 0 and at most
        // kAutopilotLoopLead ahead, so loops lying close together do not fail the test.
        bool next = autopilotLoopLane(p, lane);
        bool nextLoopNear = false;
        for (const TrackLoop& other : track.loops) {
            float ahead = wrapDistance(other.race - wrapDistance(p.s, track.lapLength), track.lapLength);
            nextLoopNear = nextLoopNear || (ahead > 0 && ahead <= kAutopilotLoopLead);
        }
        EXPECT_EQ(next, nextLoopNear);
    }
    // The player's own loop rules commit to that lane.
    EXPECT_LT(kAutopilotLoopLane, -1);
    EXPECT_GT(kAutopilotLoopLane, -7.5f);
}

TEST(AiLanes, PoleStandsAreSoughtOnlyWithItemsOfflineAndEmptyHanded) {
    struct Case {
        const char* name;
        bool items, online, holding;
        bool seeks;
    };
    const Case cases[] = {
        {"items on", true, false, false, true},
        {"items off", false, false, false, false},
        {"online", true, true, false, false},
        {"holding a pole", true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.startRunning(true);
        PoleStand placed;
        placed.s = 1800;
        placed.lateral = 7.6f;
        // A single stand at a known place makes the lane target predictable: 7.6 * 0.93 is 7.068,
        // inside the clamp of 7.5.
        race.poleStands.assign(1, placed);
        race.setup.items = c.items;
        race.onlineRace = c.online;
        Rider& r = *firstRival();
        const PoleStand& stand = race.poleStands[0];
        int sought = 0;
        for (int i = 0; i < 200; ++i) {
            // Every pass restores the same situation, 50 m before the stand, since updateAi()
            // moves the rider and may change its state. The zero lane timer makes a fresh lane
            // decision due each time.
            r.s = stand.s - 50;
            r.hasPole = c.holding;
            r.revengeMark = false;
            r.aiAggression = 0.5f;
            r.aiLaneTimer = 0;
            r.airborne = false;
            race.updateAi(&r, harness::kStep);
            sought += r.aiLaneTarget == clamp(stand.lateral * 0.93f, -7.5f, 7.5f);
        }
        // race is shared between cases and tests, so the online flag is put back before the next
        // one starts.
        race.onlineRace = false;
        if (c.seeks) {
            // 45 % of 200 decisions is 90; the bounds leave 30 on either side, more than four
            // standard deviations, so chance alone hardly ever fails this.
            EXPECT_GT(sought, 60);  // about 45 % of the decisions
            EXPECT_LT(sought, 120);
        } else {
            EXPECT_EQ(sought, 0);
        }
    }
}
