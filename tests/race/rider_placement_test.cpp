// Where the rig goes: bank into turns, round a loop, blinking, and the suspension.
#include <gtest/gtest.h>

#include <cmath>

#include "race/rider_placement.h"
#include "race_harness.h"

using harness::Harness;
using harness::kStep;

namespace {
Vec3 rootOf(const Rider& r) { return r.rig.translations[r.rig.rig->rootPivot]; }
Quat rootRotation(const Rider& r) { return r.rig.rotations[r.rig.rig->rootPivot]; }
}  // namespace

TEST(Placement, BankFollowsTheYawRateUpToItsClamp) {
    Harness h;
    h.startRunning();
    Rider& r = *race.riders[0];
    r.speed = 40;
    r.airborne = false;
    r.onLoop = false;
    r.s = 1800;  // clear of the loops
    r.bypassingLoop = false;
    for (int i = 0; i < 120; ++i) {
        r.yaw += 0.5f * kStep;  // held in place, turning at 0.5 rad/s
        race.placeRider(&r, kStep);
    }
    EXPECT_NEAR(r.yawRate, 0.5f, 1e-3f);
    EXPECT_NEAR(r.bank, 1.05f, 1e-3f);  // atan(2.04) would be about 1.12
    r.airborne = true;
    for (int i = 0; i < 60; ++i) race.placeRider(&r, kStep);
    EXPECT_NEAR(r.bank, 0, 1e-3f);  // no bank in the air
}

TEST(Placement, AtTheTopOfALoopTheBikeIsUpsideDown28MetresUp) {
    Harness h;
    h.startRunning();
    Rider& r = *race.riders[0];
    r.s = track.loops[0].race + 14 * kPi;
    r.d = 0;
    r.bypassingLoop = false;
    race.placeRider(&r, kStep);
    EXPECT_NEAR(rootOf(r).y, 28.06f, 1e-3f);
    Vec3 up = rootRotation(r).rotate({0, 1, 0});
    EXPECT_NEAR(up.y, -1, 1e-4f);
    EXPECT_TRUE(r.loopCamera);
    EXPECT_FALSE(r.yawRateValid);
    // Passing beside the same loop leaves it on the road.
    r.bypassingLoop = true;
    r.d = 14;
    race.placeRider(&r, kStep);
    EXPECT_NEAR(rootOf(r).y, r.height, 1e-5f);
    EXPECT_FALSE(r.loopCamera);
}

TEST(Placement, AnImmuneRivalBlinksAndThePlayerNever) {
    Harness h;
    h.startRunning();
    Rider& rival = *race.riders[0];
    Rider& p = *race.player;
    rival.immunity = p.immunity = 2;
    struct Case {
        float now;
        bool shown;
    };
    for (Case c : {Case{0.05f, true}, Case{0.1f, false}, Case{0.19f, true}, Case{0.28f, false}}) {
        race.now = c.now;
        race.placeRider(&rival, kStep);
        race.placeRider(&p, kStep);
        EXPECT_EQ(rival.rig.visible, c.shown) << c.now;
        EXPECT_TRUE(p.rig.visible);
    }
    rival.immunity = 0;
    race.placeRider(&rival, kStep);
    EXPECT_TRUE(rival.rig.visible);
}

TEST(Suspension, FirstStepMeasuresNoAccelerationAndTheTopStopShakesThePlayer) {
    Harness h;
    RaceSetup s;
    h.start(s);  // straight after the reset, before any step
    Rider& r = *race.riders[0];
    ASSERT_EQ(r.prevSpeed, -1);
    r.speed = 50;
    race.updateSuspension(&r, kStep);
    EXPECT_EQ(r.accelSmooth, 0);
    r.speed = 60;
    race.updateSuspension(&r, kStep);
    EXPECT_NEAR(r.accelSmooth, 40.0f / 3, 1e-3f);  // clamped to 40 m/s^2, a third of the way there

    Rider& p = *race.player;
    p.d = 0;
    p.airborne = false;
    p.onLoop = false;
    p.forkTravel = 0.11f;
    p.forkVel = 3;  // a hard landing
    race.cameraShake = 0;
    race.updateSuspension(&p, 1.0f / 120);
    EXPECT_EQ(p.forkTravel, 0.12f);
    EXPECT_LE(p.forkVel, 0);
    EXPECT_GT(race.cameraShake, 0.1f);

    // A crash puts the springs back at rest.
    p.forkTravel = 0.05f;
    p.crashed = true;
    race.updateSuspension(&p, kStep);
    EXPECT_EQ(p.forkTravel, 0);
    EXPECT_EQ(p.rig.translations[p.rig.forkSlide].y, p.rig.restTranslations[p.rig.forkSlide].y);
}

TEST(Suspension, SpringStopsAndImpacts) {
    float travel = 0.095f, vel = 2, impact = 0;
    suspensionSpring(travel, vel, 0, 0, -0.03f, 0.1f, 1.0f / 240, impact);
    EXPECT_EQ(travel, 0.1f);
    EXPECT_GT(impact, 0.6f);
    EXPECT_EQ(vel, 0);  // -0.15 x min(v, 0) of a rising wheel
    travel = -0.029f, vel = -3, impact = 0;
    suspensionSpring(travel, vel, 0, 0, -0.03f, 0.1f, 1.0f / 240, impact);
    EXPECT_EQ(travel, -0.03f);
    EXPECT_EQ(vel, 0);
    EXPECT_EQ(impact, 0);
}
