#include <gtest/gtest.h>

#include <cmath>

#include "tests/race/fresh_state.h"
#include "tests/race/rig/rig_fixture.h"

namespace {
struct Posed {
    RigTemplate t;
    Rider r;
    Posed() {
        std::string err;
        EXPECT_TRUE(t.build(rigfix::bike(), err)) << err;
        r.rig.init(t, {1, 1, 1});
        r.rig.poseRider('G');
        race.phase = kPhaseRacing;
    }
    Vec3 hand(int arm) const { return r.rig.worldPosition(r.rig.arms[arm].hand); }
    Vec3 modelPoint(const Vec3& p) const { return r.rig.world[t.modelPivot].transformPoint(p); }
};
}  // namespace

TEST(RiderAnimation, WheelsSteeringAndHandsOnTheGrips) {
    Posed p;
    p.r.speed = 30;
    race.animateRider(&p.r, 0.1f, true);
    EXPECT_NEAR(p.r.wheelSpin, std::fmod(-10.0f, kTwoPi), 1e-5f);
    Quat want = p.r.rig.restRotations[p.r.rig.wheelF].mul(Quat::fromAxisAngle({1, 0, 0}, p.r.wheelSpin));
    EXPECT_NEAR(p.r.rig.rotations[p.r.rig.wheelF].x, want.x, 1e-6f);
    // At rest each hand stays where the model holds it on its grip.
    for (int a = 0; a < 2; ++a) {
        const ArmRig& arm = p.r.rig.arms[a];
        Vec3 onGrip = p.r.rig.world[arm.gripPoint].transformPoint(arm.handInGrip);
        EXPECT_NEAR((p.hand(a) - onGrip).length(), 0, 2e-3f) << a;
    }
    // Steering turns the head and the grips with it; the hands follow.
    p.r.lean = 0.15f;
    race.animateRider(&p.r, 0, true);
    const ArmRig& right = p.r.rig.arms[0];
    Vec3 onGrip = p.r.rig.world[right.gripPoint].transformPoint(right.handInGrip);
    EXPECT_NEAR((p.hand(0) - onGrip).length(), 0, 2e-3f);
}

TEST(RiderAnimation, NoHanderShoveOutOfReachAndFingers) {
    Posed p;
    p.r.grabId = 2;
    p.r.grabBlend = 1;
    race.animateRider(&p.r, 0, true);
    EXPECT_NEAR((p.hand(0) - p.modelPoint({0.72f, 1.78f, 0.1f})).length(), 0, 2e-3f);
    EXPECT_NEAR((p.hand(1) - p.modelPoint({-0.72f, 1.78f, 0.1f})).length(), 0, 2e-3f);
    // A shove reaches further than the arm: it stays straight, 2 mm short, aimed at the point.
    p.r.grabBlend = 0;
    p.r.armSide = -1;
    p.r.armSwing = 1;
    race.animateRider(&p.r, 0, true);
    const ArmRig& left = p.r.rig.arms[1];
    Vec3 shoulder = p.r.rig.worldPosition(left.upperArm);
    Vec3 target = p.modelPoint({-0.88f, 1.12f, -0.28f});
    EXPECT_NEAR((p.hand(1) - shoulder).length(), left.upperLength + left.foreLength - 0.002f, 1e-3f);
    EXPECT_GT(dot(normalize(p.hand(1) - shoulder), normalize(target - shoulder)), 0.999f);
    // Braking curls the fingers of the right hand about their axes.
    p.r.armSwing = 0;
    p.r.brakeSmooth = 1;
    race.animateRider(&p.r, 0, true);
    for (const FingerRig& f : p.r.rig.fingers) {
        Quat want = p.r.rig.restRotations[f.node].mul(Quat::fromAxisAngle(f.axis, -f.curl));
        EXPECT_NEAR(p.r.rig.rotations[f.node].w, want.w, 1e-6f);
    }
}

TEST(RiderAnimation, ShowcaseTricksAndTheFarRiders) {
    Posed p;
    // Superman: the hips rise and slide back.
    p.r.supermanBlend = 1;
    race.animateRider(&p.r, 0, true);
    Vec3 hips = p.r.rig.translations[p.r.rig.hips];
    EXPECT_NEAR(hips.y - p.r.rig.hipsSeat.y, 0.32f, 1e-5f);
    EXPECT_NEAR(hips.z - p.r.rig.hipsSeat.z, 0.3f, 1e-5f);
    // Without full detail only the bike moves.
    p.r.supermanBlend = 0;
    Vec3 before = p.r.rig.translations[p.r.rig.hips];
    p.r.bank = 0.5f;
    race.animateRider(&p.r, 0, false);
    EXPECT_EQ(p.r.rig.translations[p.r.rig.hips].x, before.x);
    // The showcase rider's right hand rests on its knee point, whatever the grab.
    race.phase = kPhaseMenus;
    race.player = &p.r;
    p.r.grabId = 1;
    p.r.grabBlend = 1;
    race.animateRider(&p.r, 0, true);
    EXPECT_NEAR((p.hand(0) - p.modelPoint({0.184f, 0.966f, -0.054f})).length(), 0, 2e-3f);
    race.player = nullptr;
}
