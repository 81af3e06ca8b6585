// The rider's body on the bike: wheels, steering and brake lever, the lean of the body, the
// tricks, and the arms reaching by two-bone inverse kinematics for the grips, the throttle,
// the grabs, a held pole or a shove.
#include <algorithm>
#include <cmath>

#include "race/poles.h"
#include "race/race.h"

namespace {
const Vec3 kX{1, 0, 0}, kY{0, 1, 0};

bool inMenus(const Race& race) { return race.phase == kPhaseMenus || race.phase == kPhaseStartup; }

void turn(RigState& rig, int32_t node, const Vec3& axis, float angle) {
    if (node >= 0) rig.rotations[node] = Quat::fromAxisAngle(axis, angle).mul(rig.rotations[node]);
}

void turnFromRest(RigState& rig, int32_t node, const Vec3& axis, float angle) {
    if (node >= 0) rig.rotations[node] = rig.restRotations[node].mul(Quat::fromAxisAngle(axis, angle));
}
}  // namespace

void Race::animateRider(Rider* r, float dt, bool fullDetail) {
    RigState& rig = r->rig;
    if (!rig.rig) return;
    // A 0.3 m wheel radius; the wheels turn backwards about x, which rolls a bike facing -z on.
    r->wheelSpin = std::fmod(r->wheelSpin - dt * r->speed * 3.3333333f, kTwoPi);
    turnFromRest(rig, rig.wheelF, kX, r->wheelSpin);
    turnFromRest(rig, rig.wheelR, kX, r->wheelSpin);
    turnFromRest(rig, rig.steer, kY, r->lean);
    turnFromRest(rig, rig.leverR, kY, -0.3f * r->brakeSmooth);
    bool menus = inMenus(*this);
    rig.updateFrame(r->crashed || menus ? 0.0f : r->speed, settings.mph, r->gear, r->lean, now, r->brakeSmooth);
    if (!fullDetail || r->crashed) {
        rig.updatePose();
        return;
    }

    for (int32_t n : rig.bodyNodes) rig.rotations[n] = rig.restRotations[n];
    const Vec3& side = rig.hipsAxes[0];
    const Vec3& up = rig.hipsAxes[1];
    const Vec3& back = rig.hipsAxes[2];
    Vec3 hips = rig.hipsSeat - side * (0.16f * r->bank) - up * (0.03f * std::fabs(r->bank));
    turn(rig, rig.spine2, rig.spineUp, 0.75f * r->lean);
    if (menus && r == player) {
        // The showcase rider sits up, breathes and looks aside.
        hips = hips + side * 0.055f;
        if (rig.spine2 >= 0)
            rig.rotations[rig.spine2] = Quat::fromAxisAngle(back, -0.19f)
                                            .mul(Quat::fromAxisAngle(side, 0.19f + 0.021f * std::sin(1.9f * menuTime)))
                                            .mul(rig.rotations[rig.spine2]);
        turn(rig, rig.head, kY, 0.055f * std::sin(menuTime) - 0.58f);
    }
    if (r->grabId == 3 && r->grabBlend > 0.01f) {
        float b = r->grabBlend;
        hips = hips + (up * 0.12f + side * 0.1f) * b;
        if (rig.legs[0].thigh >= 0)
            rig.rotations[rig.legs[0].thigh] = Quat::fromAxisAngle(rig.legs[0].kneeAxis, -0.7f * b)
                                                   .mul(Quat::fromAxisAngle(up, 0.9f * b))
                                                   .mul(rig.rotations[rig.legs[0].thigh]);
    }
    if (r->supermanBlend > 0.01f) {
        float b = r->supermanBlend;
        hips = hips + (up * 0.32f + back * 0.3f) * b;
        for (const LegRig& leg : rig.legs) turn(rig, leg.thigh, leg.kneeAxis, -1.25f * b);
    }
    if (rig.hips >= 0) rig.translations[rig.hips] = hips;
    rig.updatePose();
    poseArm(r, rig.arms[0]);
    poseArm(r, rig.arms[1]);
    for (const FingerRig& f : rig.fingers)
        rig.rotations[f.node] = rig.restRotations[f.node].mul(Quat::fromAxisAngle(f.axis, -f.curl * r->brakeSmooth));
    rig.updateWorld(rig.arms[0].hand);
}

void Race::poseArm(Rider* r, const ArmRig& arm) {
    RigState& rig = r->rig;
    if (arm.upperArm < 0 || arm.forearm < 0 || arm.hand < 0 || arm.gripPoint < 0) return;
    const Mat4& M = rig.world[rig.rig->modelPivot];
    const Mat4& grip = rig.world[arm.gripPoint];
    Quat gripRotation = rig.worldRotations[arm.gripPoint];
    Vec3 T = grip.transformPoint(arm.handInGrip);
    Quat Q = gripRotation.mul(arm.handRotInGrip);
    float side = static_cast<float>(arm.side);
    bool right = arm.side > 0;

    if (right && r->throttleSmooth > 0) {
        Quat K = Quat::fromAxisAngle(gripRotation.rotate(arm.gripUp), 0.32f * r->throttleSmooth);
        Vec3 pivot = grip.transformPoint(arm.gripInGrip);
        T = pivot + K.rotate(T - pivot);
        Q = K.mul(Q);
    }
    float b = r->grabBlend;
    if (b > 0.01f && (r->grabId == 2 || (r->grabId == 1 && right))) {
        Vec3 point = r->grabId == 2 ? Vec3{side * 0.72f, 1.78f, 0.1f} : Vec3{side * 0.2f, 0.98f, 0.66f};
        T = T + (M.transformPoint(point) - T) * b;
    }
    if (right && inMenus(*this) && r == player)
        T = M.transformPoint({0.184f, 0.966f, -0.054f});
    else if (right && r->hasPole)
        T = M.transformPoint(whackArmPose(r).grip);
    float shoveSign = r->armSide > 0 ? 1.0f : r->armSide < 0 ? -1.0f : 0.0f;
    if (shoveSign == side && r->armSwing > 0)
        T = T + (M.transformPoint({side * 0.88f, 1.12f, -0.28f}) - T) * r->armSwing;

    // Two bones: the elbow on the circle of reach, bent towards the elbow hint.
    Vec3 S = rig.worldPosition(arm.upperArm);
    float a = arm.upperLength, f = arm.foreLength;
    float D = (T - S).length();
    float E = D < 0.05f ? 0.05f : std::min(D, a + f - 0.002f);
    Vec3 u = (T - S) * (1 / std::max(D, 1e-5f));
    float cosA = a > 0 && E > 0 ? clamp((E * E + a * a - f * f) / (2 * a * E), -1, 1) : 1;
    float sinA = std::sqrt(std::max(0.0f, 1 - cosA * cosA));
    Vec3 pole = M.transformPoint(arm.elbowRest) - S;
    pole = pole - u * dot(pole, u);
    if (pole.lengthSq() < 1e-8f) pole = {0, -1, 0};
    Vec3 elbow = S + u * (a * cosA) + normalize(pole) * (a * sinA);

    rig.aimBone(arm.upperArm, arm.foreDir, elbow, S);
    rig.aimBone(arm.forearm, arm.handDir, T, rig.worldPosition(arm.forearm));
    rig.rotations[arm.hand] = normalizeOrIdentity(conjugate(rig.worldRotations[arm.forearm]).mul(Q));
    rig.updateWorld(arm.hand);
}
