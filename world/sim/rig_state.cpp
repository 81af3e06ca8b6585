/*
 * Keeps one rider's pose as local transforms per node and turns them into world matrices, parents
 * first. The node tree stays in the shared template, which is held by pointer and must outlive the
 * state. After a local transform changes, the world matrices are stale until the whole pose or
 * that node's subtree is recomputed; aiming a bone does the latter itself.
 */
#include <cmath>
#include <string>

#include "world/sim/rig.h"

namespace {
// Written as !(len > 0) so that a NaN length gives the identity too, not just a zero one.
Quat normalizedOrIdentity(const Quat& q) {
    float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (!(len > 0)) return Quat{};
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}
// Equals the inverse only for unit quaternions.
Quat conjugate(const Quat& q) { return {-q.x, -q.y, -q.z, q.w}; }
}  // namespace

int32_t RigState::findNode(const char* name) const { return rig ? rig->findNode(name) : -1; }

int32_t RigState::findNodeSide(const char* name, const char* side) const {
    return findNode((std::string(name) + side).c_str());
}

Vec3 RigState::worldPosition(int32_t node) const {
    // Nodes the model lacks are cached as -1, so such an index yields a default vector instead of
    // a read out of bounds.
    if (node < 0 || node >= static_cast<int32_t>(world.size())) return {};
    const Mat4& m = world[node];
    return {m.m[12], m.m[13], m.m[14]};
}

// Needs a template whose build has succeeded: the arrays are sized to its nodes and updatePose
// follows its order.
void RigState::init(const RigTemplate& tmpl, const Vec3& linearColour) {
    rig = &tmpl;
    colour = linearColour;
    size_t n = tmpl.nodes.size();
    translations.resize(n);
    scales.resize(n);
    rotations.resize(n);
    world.assign(n, Mat4::identity());
    worldRotations.assign(n, Quat{});
    for (size_t i = 0; i < n; ++i) {
        translations[i] = tmpl.nodes[i].translation;
        rotations[i] = tmpl.nodes[i].rotation;
        scales[i] = tmpl.nodes[i].scale;
    }
    restRotations = rotations;
    restTranslations = translations;
    updatePose();
    steer = findNode("Steer");
    wheelF = findNode("WheelF");
    wheelR = findNode("WheelR");
    leverR = findNode("LeverR");
    leverL = findNode("LeverL");
    riderNode = findNode("Rider");
    hips = findNode("Hips");
    head = findNode("Head");
    spine2 = findNode("Spine2");
    forkSlide = findNode("ForkSlide");
    swing = findNode("Swing");
    const char* sides[2] = {"R", "L"};
    for (int i = 0; i < 2; ++i) {
        upperArm[i] = findNodeSide("UpperArm", sides[i]);
        thigh[i] = findNodeSide("Thigh", sides[i]);
        shin[i] = findNodeSide("Shin", sides[i]);
    }
    hipsRest = hips >= 0 ? translations[hips] : Vec3{};
    bodyNodes.clear();
    if (riderNode >= 0) {
        // Children are pushed in reverse so that they pop in list order, giving a pre-order list
        // without the Rider node itself. If Rider has children A and B, and A has child C, the
        // result is A, C, B.
        std::vector<int32_t> stack(tmpl.nodes[riderNode].children.rbegin(), tmpl.nodes[riderNode].children.rend());
        while (!stack.empty()) {
            int32_t b = stack.back();
            stack.pop_back();
            bodyNodes.push_back(b);
            const auto& ch = tmpl.nodes[b].children;
            for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(*it);
        }
    }
    ragdoll = false;
}

void RigState::poseRider(char letter) { bikeLetter = letter; }

void RigState::applyPaint(const Livery& paint) { livery = paint; }

// One node's world matrix and rotation from its parent's; the ragdoll places the body itself.
void RigState::poseNode(int32_t i) {
        Mat4 local = Mat4::fromTRS(translations[i], rotations[i], scales[i]);
        int32_t parent = rig->nodes[i].parent;
        // The ragdoll cuts the rider loose from the bike: its parent is ignored here, while the
        // nodes below it still chain from this matrix.
        if (ragdoll && i == riderNode) {
            world[i] = Mat4::fromTRS(ragdollPos, ragdollRot, {1, 1, 1}).mul(ragdollOffset);
            worldRotations[i] = world[i].toQuat();
        } else if (parent < 0) {
            world[i] = local;
            worldRotations[i] = rotations[i];
        } else {
            world[i] = world[parent].mul(local);
            worldRotations[i] = worldRotations[parent].mul(rotations[i]);
        }
}

// Refreshes a node and everything below it. The parent's world matrix is used as it stands, so it
// must already be current.
void RigState::updateWorld(int32_t node) {
    if (!rig || node < 0 || node >= static_cast<int32_t>(world.size())) return;
    std::vector<int32_t> stack{node};
    while (!stack.empty()) {
        int32_t i = stack.back();
        stack.pop_back();
        poseNode(i);
        const auto& ch = rig->nodes[i].children;
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(*it);
    }
}

void RigState::updatePose() {
    if (!rig) return;
    for (int32_t i : rig->order) {
        poseNode(i);
    }
}

// Turns a bone by the shortest arc so that localAxis points from origin to target, both in world
// space. The world rotations of the node and its parent must be current.
void RigState::aimBone(int32_t node, const Vec3& localAxis, const Vec3& target, const Vec3& origin) {
    if (!rig || node < 0 || node >= static_cast<int32_t>(world.size())) return;
    int32_t parent = rig->nodes[node].parent;
    if (parent < 0) return;
    Quat q = worldRotations[node];
    Vec3 v = normalize(q.rotate(localAxis));
    Vec3 d = normalize(target - origin);
    // The cross product with 1 + cosine as w is, once normalised, the shortest turn from v to d.
    // For v = (0, 1, 0) and d = (1, 0, 0) it is (0, 0, -1, 1): 90 degrees about -z.
    float w = 1 + dot(v, d);
    Quat r;
    if (w >= 1e-6f) {
        Vec3 c = cross(v, d);
        // When v and d are opposite the cross product vanishes, so a half turn (w = 0) about an
        // axis perpendicular to v is used. Comparing x with z picks an axis that cannot come out
        // as zero.
        r = {c.x, c.y, c.z, w};
    } else if (std::fabs(v.x) > std::fabs(v.z)) {
        r = {-v.y, v.x, 0, 0};
    } else {
        r = {0, -v.z, v.y, 0};
    }
    r = normalizedOrIdentity(r);
    Quat q2 = normalizedOrIdentity(r.mul(q));
    // Takes the parent's rotation back out, so that poseNode's parent times local gives q2 again.
    rotations[node] = normalizedOrIdentity(conjugate(worldRotations[parent]).mul(q2));
    updateWorld(node);
}

void RigState::updateFrame(float speed, bool mph, int32_t gear, float steerAngle, float now, float brakeAmount) {
    // The lamps and the instrument cluster are drawn by the rig drawing; the race only hands
    // over the values it needs.
    (void)speed, (void)mph, (void)gear, (void)steerAngle, (void)now;
    brake = brakeAmount;
    // Runs from 1 with the brake released to 9 at a brake of 1.
    brakeLight = brakeAmount * 8 + 1;
}
