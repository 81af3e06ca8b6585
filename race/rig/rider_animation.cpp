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

// Multiplies on the left, so the axis is read in the frame of the node's parent and the angle adds
// to the rotation the node already has.
void turn(RigState& rig, int32_t node, const Vec3& axis, float angle) {
    if (node >= 0) rig.rotations[node] = Quat::fromAxisAngle(axis, angle).mul(rig.rotations[node]);
}

// Starts from the rest rotation with the axis in the node's own frame, so the result depends on
// the angle alone and repeated calls do not add up.
void turnFromRest(RigState& rig, int32_t node, const Vec3& axis, float angle) {
    if (node >= 0) rig.rotations[node] = rig.restRotations[node].mul(Quat::fromAxisAngle(axis, angle));
}
}  // namespace

void Race::animateRider(Rider* r, float dt, bool fullDetail) {
    RigState& riderRig = r->rig;
    if (!riderRig.rig) return;
    // A 0.3 m wheel radius; the wheels turn backwards about x, which rolls a bike facing -z on.
    r->wheelSpin = std::fmod(r->wheelSpin - dt * r->speed * 3.3333333f, kTwoPi);
    turnFromRest(riderRig, riderRig.wheelF, kX, r->wheelSpin);
    turnFromRest(riderRig, riderRig.wheelR, kX, r->wheelSpin);
    turnFromRest(riderRig, riderRig.steer, kY, r->lean);
    turnFromRest(riderRig, riderRig.leverR, kY, -0.3f * r->brakeSmooth);
    bool menus = inMenus(*this);
    riderRig.updateFrame(r->crashed || menus ? 0.0f : r->speed, settings.mph, r->gear, r->lean, now, r->brakeSmooth);
    // The short path still refreshes the whole tree for the wheels, steering and lever, but the
    // body nodes keep the local rotations they last had.
    if (!fullDetail || r->crashed) {
        riderRig.updatePose();
        return;
    }

    // turn adds to the current rotation, so without this reset the lean and trick angles would
    // pile up frame after frame.
    for (int32_t n : riderRig.bodyNodes) riderRig.rotations[n] = riderRig.restRotations[n];
    const Vec3& side = riderRig.hipsAxes[0];
    const Vec3& up = riderRig.hipsAxes[1];
    const Vec3& back = riderRig.hipsAxes[2];
    // A bank of 1 or -1 shifts the hips 0.16 to one side or the other and lowers them 0.03 in both
    // cases.
    Vec3 hips = riderRig.hipsSeat - side * (0.16f * r->bank) - up * (0.03f * std::fabs(r->bank));
    turn(riderRig, riderRig.spine2, riderRig.spineUp, 0.75f * r->lean);
    if (menus && r == player) {
        // The showcase rider sits up, breathes and looks aside.
        hips = hips + side * 0.055f;
        if (riderRig.spine2 >= 0)
            riderRig.rotations[riderRig.spine2] =
                Quat::fromAxisAngle(back, -0.19f)
                    .mul(Quat::fromAxisAngle(side, 0.19f + 0.021f * std::sin(1.9f * menuTime)))
                    .mul(riderRig.rotations[riderRig.spine2]);
        turn(riderRig, riderRig.head, kY, 0.055f * std::sin(menuTime) - 0.58f);
    }
    if (r->grabId == 3 && r->grabBlend > 0.01f) {
        float b = r->grabBlend;
        hips = hips + (up * 0.12f + side * 0.1f) * b;
        if (riderRig.legs[0].thigh >= 0)
            riderRig.rotations[riderRig.legs[0].thigh] = Quat::fromAxisAngle(riderRig.legs[0].kneeAxis, -0.7f * b)
                                                             .mul(Quat::fromAxisAngle(up, 0.9f * b))
                                                             .mul(riderRig.rotations[riderRig.legs[0].thigh]);
    }
    if (r->supermanBlend > 0.01f) {
        float b = r->supermanBlend;
        hips = hips + (up * 0.32f + back * 0.3f) * b;
        for (const LegRig& leg : riderRig.legs) turn(riderRig, leg.thigh, leg.kneeAxis, -1.25f * b);
    }
    if (riderRig.hips >= 0) riderRig.translations[riderRig.hips] = hips;
    // poseArm reads the world matrices of the grips, upper arms and model pivot, so the new hips
    // and spine must reach them first.
    riderRig.updatePose();
    poseArm(r, riderRig.arms[0]);
    poseArm(r, riderRig.arms[1]);
    for (const FingerRig& f : riderRig.fingers)
        riderRig.rotations[f.node] =
            riderRig.restRotations[f.node].mul(Quat::fromAxisAngle(f.axis, -f.curl * r->brakeSmooth));
    riderRig.updateWorld(riderRig.arms[0].hand);
}

// Chooses a world-space target T and rotation Q for the hand, later cases replacing or blending
// the earlier ones, then solves the arm for them. An arm with a missing node keeps the pose from
// updatePose.
void Race::poseArm(Rider* r, const ArmRig& arm) {
    RigState& riderRig = r->rig;
    if (arm.upperArm < 0 || arm.forearm < 0 || arm.hand < 0 || arm.gripPoint < 0) return;
    const Mat4& M = riderRig.world[riderRig.rig->modelPivot];
    const Mat4& grip = riderRig.world[arm.gripPoint];
    Quat gripRotation = riderRig.worldRotations[arm.gripPoint];
    Vec3 T = grip.transformPoint(arm.handInGrip);
    Quat Q = gripRotation.mul(arm.handRotInGrip);
    float side = static_cast<float>(arm.side);
    bool right = arm.side > 0;

    if (right && r->throttleSmooth > 0) {
        // Turns target and hand together about the grip's axis, through the grip's position, by
        // 0.32 rad at throttle 1.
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
    // These targets replace T outright, dropping any throttle or grab offset, while Q stays as it
    // was.
    if (right && inMenus(*this) && r == player)
        T = M.transformPoint({0.184f, 0.966f, -0.054f});
    else if (right && r->hasPole)
        T = M.transformPoint(whackArmPose(r).grip);
    // An armSide of 0 matches neither arm. The swing blends from whichever target was chosen
    // above, so it has to come last.
    float shoveSign = r->armSide > 0 ? 1.0f : r->armSide < 0 ? -1.0f : 0.0f;
    if (shoveSign == side && r->armSwing > 0)
        T = T + (M.transformPoint({side * 0.88f, 1.12f, -0.28f}) - T) * r->armSwing;

    // Two bones: the elbow on the circle of reach, bent towards the elbow hint.
    Vec3 S = riderRig.worldPosition(arm.upperArm);
    float a = arm.upperLength, f = arm.foreLength;
    float D = (T - S).length();
    // Keeps the reach just short of a straight arm. With a = 0.3, f = 0.25 and D = 0.6, E becomes
    // 0.548, cosA about 0.997, and the elbow sits about 0.023 off the shoulder-to-target line.
    float E = D < 0.05f ? 0.05f : std::min(D, a + f - 0.002f);
    Vec3 u = (T - S) * (1 / std::max(D, 1e-5f));
    float cosA = a > 0 && E > 0 ? clamp((E * E + a * a - f * f) / (2 * a * E), -1, 1) : 1;
    float sinA = std::sqrt(std::max(0.0f, 1 - cosA * cosA));
    Vec3 pole = M.transformPoint(arm.elbowRest) - S;
    // Removes the part along u, so the hint only chooses the side the elbow bends to and the bone
    // lengths hold. A hint lying on the line gives no side, hence the fallback to straight down.
    pole = pole - u * dot(pole, u);
    if (pole.lengthSq() < 1e-8f) pole = {0, -1, 0};
    Vec3 elbow = S + u * (a * cosA) + normalize(pole) * (a * sinA);

    // The upper arm goes first because aimBone also moves the forearm's world position, which the
    // next call reads as its origin.
    riderRig.aimBone(arm.upperArm, arm.foreDir, elbow, S);
    riderRig.aimBone(arm.forearm, arm.handDir, T, riderRig.worldPosition(arm.forearm));
    // Q is a world rotation; the inverse of the freshly aimed forearm's rotation makes it local to
    // the hand's parent.
    riderRig.rotations[arm.hand] = normalizeOrIdentity(conjugate(riderRig.worldRotations[arm.forearm]).mul(Q));
    riderRig.updateWorld(arm.hand);
}
