// The crash, the wreck's tumble and the respawn of one rider.
#include <gtest/gtest.h>

#include "race_harness.h"

using harness::Harness;
using harness::kStep;

namespace {
// Starts a race of nine laps, long enough not to end during a test, with one rival. The grid may
// put either rider first, so the player is ruled out by pointer. The reference points into the
// race's own riders and must not be used after another start.
Rider& racingRival(Harness& h) {
    RaceSetup s;
    s.laps = 9;
    s.rivals = 1;
    h.start(s);
    h.toGo();
    return race.riders[0] == race.player ? *race.riders[1] : *race.riders[0];
}
}  // namespace

TEST(Wreck, RespawnSpeedAndTheDistanceMovedAhead) {
    struct Case {
        float speed, respawnSpeed, ahead;
    } cases[] = {{10, 23, 17.94f}, {80, 50, 39}, {50, 35.5f, 27.69f}};
    // The respawn speed is 0.71 of the speed, kept within 23 to 50, and the distance is 0.78 of
    // that: 50 gives 35.5 and 27.69 m, while 10 would give 7.1 and is raised to 23, which makes
    // 17.94 m.
    for (const Case& c : cases) {
        Harness h;
        Rider& r = racingRival(h);
        r.s = 200;
        r.speed = c.speed;
        ASSERT_TRUE(race.crash(&r, 1));
        EXPECT_FLOAT_EQ(r.respawnSpeed, c.respawnSpeed);
        // Called directly, without waiting for the tumble to end, so the whole change in distance
        // comes from the respawn.
        race.respawn(&r);
        EXPECT_NEAR(r.s, 200 + c.ahead, 1e-3f);
        EXPECT_EQ(r.speed, c.respawnSpeed);
        EXPECT_EQ(r.immunity, 3.25f);
        EXPECT_FALSE(r.crashed);
        EXPECT_FALSE(r.rig.ragdoll);
    }
    // A respawn speed of 0 still moves the rider 5 m.
    Harness h;
    Rider& r = racingRival(h);
    r.s = 300;
    ASSERT_TRUE(race.crash(&r, 1));
    // crash never sets less than 23, so the zero has to be put in by hand.
    r.respawnSpeed = 0;
    race.respawn(&r);
    EXPECT_FLOAT_EQ(r.s, 305);
}

TEST(Wreck, ARespawnInsideALoopLandsFiftyMetresPastItsExit) {
    Harness h;
    Rider& r = racingRival(h);
    ASSERT_FALSE(track.loops.empty());
    float loopStart = track.loops[0].race;
    r.speed = 10;  // respawn speed 23: 17.94 m ahead
    // Chosen so that the plain respawn would land exactly 20 m into the loop, where a rider cannot
    // be set down; it has to be moved on past the exit.
    r.s = loopStart + 20 - 17.94f;
    ASSERT_TRUE(race.crash(&r, -1));
    race.respawn(&r);
    EXPECT_NEAR(r.s, loopStart + kLoopRide + 50, 2e-3f);
}

TEST(Wreck, ThrownAlongTheSideAndFallsOverAwayFromIt) {
    struct Case {
        float side;
    } cases[] = {{1}, {-1}, {0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        Harness h;
        Rider& r = racingRival(h);
        r.speed = 40;
        ASSERT_TRUE(race.crash(&r, c.side));
        Vec3 f = r.crashForward, across = r.crashAcross;
        // Of the 40 m/s, 85 % stays as forward motion, and the side adds 7 m/s across. A side of 0
        // gives no sideways throw.
        EXPECT_NEAR(dot(r.wreckVel, f), 34, 1e-3f);
        EXPECT_NEAR(dot(r.wreckVel, across), 7 * c.side, 1e-3f);
        EXPECT_NEAR(r.wreckVel.y, 2.8f, 1e-6f);
        EXPECT_GE(std::fabs(r.wreckSpin), 2);
        EXPECT_LE(std::fabs(r.wreckSpin), 5);
        EXPECT_EQ(r.speed, 0);
        // One second of tumbling, less than a rival lies down, so the respawn does not reset the
        // bank before it is checked.
        for (int i = 0; i < 30; ++i) race.updateCrashed(&r, kStep);
        EXPECT_NEAR(r.bank, -1.32f * c.side, 0.01f);
    }
}

TEST(Wreck, AHardLandingPuffsTenTimesAndASlowSkidStaysDark) {
    Harness h;
    Rider& r = racingRival(h);
    ASSERT_TRUE(race.crash(&r, 1));
    // Removes the burst of the crash itself, so that only the landing's puffs are counted.
    race.particles.clear();
    RigState& rig = r.rig;
    Vec3& root = rig.translations[rig.rig->rootPivot];
    // At 6 m/s the wreck falls 0.2 m in one step, so from 0.05 m it is sure to hit the ground in
    // this one. The body is held 3 m up and at rest, to keep it from landing as well.
    root.y = 0.05f;
    r.wreckVel = {0, -6, 0};
    rig.ragdollPosition.y = 3;
    r.bodyVel = {};
    race.updateCrashed(&r, kStep);
    EXPECT_EQ(race.particles.size(), 10u);
    EXPECT_EQ(root.y, 0);
    // Gravity of 20 is added first, making -6.67 m/s, and the bounce then returns a quarter of
    // that upwards, about 1.67 m/s.
    EXPECT_NEAR(r.wreckVel.y, (-6 - 20 * kStep) * -0.25f, 1e-5f);
    // A skid at 2.5 m/s or less: no sparks, no dust, and the light fades in about 0.43 s.
    race.particles.clear();
    r.wreckVel = {2, 0, 0};
    r.crashLight = 1.3f;
    r.crashTimer = 0;
    int frames = 0;
    while (r.crashLight > 0 && frames < 30) {
        // updateCrashed changes the velocity, so it is set again before each step to keep the skid
        // slow and level.
        r.wreckVel = {2, 0, 0};
        race.updateCrashed(&r, kStep);
        ++frames;
    }
    EXPECT_EQ(race.particles.size(), 0u);
    EXPECT_NEAR(static_cast<float>(frames) * kStep, 0.43f, kStep);
}

TEST(Wreck, RivalsLieLongerThanThePlayerAndRemoteRidersNeverGetUp) {
    struct Case {
        bool player, remote;
        float lie;
    } cases[] = {{true, false, 1.03f}, {false, false, 1.33f}, {false, true, 99}};
    // The 99 of the remote rider is never compared: the loop below gives up after 3 s and the
    // rider only has to be still down.
    for (const Case& c : cases) {
        Harness h;
        Rider& rival = racingRival(h);
        Rider& r = c.player ? *race.player : rival;
        r.remote = c.remote;
        ASSERT_TRUE(race.crash(&r, 1));
        float t = 0;
        while (r.crashed && t < 3) {
            race.updateCrashed(&r, kStep);
            t += kStep;
        }
        if (c.remote) {
            EXPECT_TRUE(r.crashed);
        } else {
            EXPECT_GT(t, c.lie);
            // The rider may get up at most one step after the time is over; the extra 1e-4 allows
            // for rounding in the sum of the steps.
            EXPECT_LT(t, c.lie + kStep + 1e-4f);
        }
    }
}

TEST(Wreck, APoleBreaksIntoThreePieces) {
    Harness h;
    Rider& r = racingRival(h);
    r.hasPole = true;
    // Empties the list, so that the indexes 10 to 12 below are sure to be the pieces of the pole.
    race.debris.clear();
    ASSERT_TRUE(race.crash(&r, 1));
    ASSERT_EQ(race.debris.size(), 13u);  // ten from the burst, then the pole
    EXPECT_FALSE(r.hasPole);
    EXPECT_EQ(r.swingClock, -1);
    EXPECT_EQ(race.debris[10].colour.x, 0.9f);
    EXPECT_EQ(race.debris[11].colour.x, 0.95f);
    EXPECT_EQ(race.debris[12].colour.x, 0.9f);
    EXPECT_EQ(race.debris[12].life, 2.5f);
}
