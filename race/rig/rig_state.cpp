/*
 * Holds one rider's copy of the node tree's local transforms and turns them into world matrices
 * and rotations. Setting up copies the template's rest pose, computes its world transforms, looks
 * up nodes by name and then measures the limbs, in that order, because each step reads the one
 * before. Later, callers change local translations or rotations and refresh the whole tree or one
 * subtree, while aiming a bone refreshes its own. A node's world transform is built from its
 * parent's, so parents must be up to date first.
 */
#include <cmath>
#include <string>

#include "race/rig/rig.h"

int32_t RigState::findNode(const char* name) const { return rig ? rig->findNode(name) : -1; }

int32_t RigState::findNodeSide(const char* name, const char* side) const {
    return findNode((std::string(name) + side).c_str());
}

Vec3 RigState::worldPosition(int32_t node) const {
    // A bad index yields the origin, which looks like a real position, so callers that care must
    // test the index themselves.
    if (node < 0 || node >= static_cast<int32_t>(world.size())) return {};
    const Mat4& m = world[node];
    return {m.m[12], m.m[13], m.m[14]};
}

namespace {
int32_t parentOf(const RigTemplate& t, int32_t node) { return node >= 0 ? t.nodes[node].parent : -1; }
}  // namespace

void RigState::init(const RigTemplate& tmpl, const Vec3& linearColour) {
    // Only the address is kept, so the template must outlive this state and stay in place.
    rig = &tmpl;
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
    // Cleared before the pose update, since a ragdoll left on from earlier use would place the
    // rider's node and spoil the rest measurements.
    ragdoll = false;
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
    brakeLightPoint = findNode("BrakeLight_pt");
    headlightPoint = findNode("Headlight_pt");
    helmetNodes.clear();
    for (const char* name : {"Helmet", "Visor", "HelmetSpoiler"})
        if (int32_t h = findNode(name); h >= 0) helmetNodes.push_back(h);
    joints = tmpl.joints;
    bodyNodes.clear();
    if (riderNode >= 0) {
        // Children are pushed in reverse so they pop in template order, each parent ahead of its
        // children. The "Rider" node itself is left out, so animateRider's reset does not touch
        // it.
        std::vector<int32_t> stack(tmpl.nodes[riderNode].children.rbegin(), tmpl.nodes[riderNode].children.rend());
        while (!stack.empty()) {
            int32_t b = stack.back();
            stack.pop_back();
            bodyNodes.push_back(b);
            const auto& ch = tmpl.nodes[b].children;
            for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(*it);
        }
    }
    measureLimbs();
    setUpMaterials(linearColour);
}

// Everything the body animation needs of the rest pose. A model without some of the limb
// nodes still initialises: the missing measurements stay zero and their limb is not posed.
void RigState::measureLimbs() {
    const RigTemplate& t = *rig;
    hipsSeat = hips >= 0 ? translations[hips] : Vec3{};
    int32_t hipsParent = parentOf(t, hips);
    Mat4 toHipsParent = hipsParent >= 0 ? world[hipsParent].inverse() : Mat4::identity();
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Normalizing removes any scale of the parent, so offsets along these axes are in the units of
    // the hips' translation.
    for (int k = 0; k < 3; ++k) hipsAxes[k] = normalize(toHipsParent.transformDir(axes[k]));
    int32_t spineParent = parentOf(t, spine2);
    spineUp = normalize(conjugate(spineParent >= 0 ? worldRotations[spineParent] : Quat{}).rotate({0, 1, 0}));

    const char* sides[2] = {"R", "L"};
    for (int i = 0; i < 2; ++i) {
        ArmRig& a = arms[i];
        // Clears measurements from an earlier init, so a node missing this time leaves zeros and
        // not old values.
        a = ArmRig{};
        a.side = i == 0 ? 1 : -1;
        a.upperArm = findNodeSide("UpperArm", sides[i]);
        a.forearm = findNodeSide("Forearm", sides[i]);
        a.hand = findNodeSide("Hand", sides[i]);
        a.gripPoint = findNode((std::string("Grip") + sides[i] + "_pt").c_str());
        int32_t grip = findNodeSide("Grip", sides[i]);
        upperArm[i] = a.upperArm;
        if (a.upperArm >= 0 && a.forearm >= 0)
            a.upperLength = (worldPosition(a.forearm) - worldPosition(a.upperArm)).length();
        if (a.forearm >= 0 && a.hand >= 0) a.foreLength = (worldPosition(a.hand) - worldPosition(a.forearm)).length();
        if (a.forearm >= 0) {
            a.elbowRest = worldPosition(a.forearm);
            // A child's translation is given in its parent's frame, so its direction is the local
            // bone axis that aimBone expects.
            a.foreDir = normalize(translations[a.forearm]);
        }
        if (a.hand >= 0) a.handDir = normalize(translations[a.hand]);
        if (a.gripPoint >= 0) {
            // The hand is stored relative to the grip point, which lets poseArm recover its place
            // after the bars have turned.
            Mat4 toGrip = world[a.gripPoint].inverse();
            Quat gripInverse = conjugate(worldRotations[a.gripPoint]);
            if (a.hand >= 0) {
                a.handInGrip = toGrip.transformPoint(worldPosition(a.hand));
                a.handRotInGrip = gripInverse.mul(worldRotations[a.hand]);
            }
            if (grip >= 0) {
                a.gripUp = normalize(gripInverse.rotate(worldRotations[grip].rotate({0, 1, 0})));
                a.gripInGrip = toGrip.transformPoint(worldPosition(grip));
            }
        }
    }

    fingers.clear();
    int32_t gripR = findNode("GripR");
    // Without a "GripR" node the identity rotation leaves world up as the curl axis.
    Vec3 g = normalize((gripR >= 0 ? worldRotations[gripR] : Quat{}).rotate({0, 1, 0}));
    const float curls[3] = {0.42f, 0.5f, 0.35f};
    for (const char* finger : {"Index", "Middle"})
        for (int k = 1; k <= 3; ++k) {
            int32_t node = findNode((std::string(finger) + std::to_string(k) + "R").c_str());
            if (node < 0) continue;
            int32_t parent = parentOf(t, node);
            FingerRig f;
            f.node = node;
            f.axis = normalize(conjugate(parent >= 0 ? worldRotations[parent] : Quat{}).rotate(g));
            // Joints count from 1 and the table from 0: "Index2R" takes curls[1], 0.5 rad at full
            // brake.
            f.curl = curls[k - 1];
            fingers.push_back(f);
        }

    for (int i = 0; i < 2; ++i) {
        LegRig& l = legs[i];
        l.thigh = thigh[i] = findNodeSide("Thigh", sides[i]);
        l.shin = shin[i] = findNodeSide("Shin", sides[i]);
        int32_t parent = parentOf(t, l.thigh);
        // Expressed in the parent's frame because turn applies its axis there.
        l.kneeAxis = normalize((parent >= 0 ? world[parent].inverse() : Mat4::identity()).transformDir({1, 0, 0}));
    }
}

// One node's world matrix and rotation from its parent's; the ragdoll places the body itself.
void RigState::poseNode(int32_t i) {
    Mat4 local = Mat4::fromTRS(translations[i], rotations[i], scales[i]);
    int32_t parent = rig->nodes[i].parent;
    // The body leaves the bike here: its parent is ignored, while the nodes below still follow
    // through the ordinary branch.
    if (ragdoll && i == riderNode) {
        world[i] = Mat4::fromTRS(ragdollPosition, ragdollRotation, {1, 1, 1}).mul(ragdollOffset);
        worldRotations[i] = world[i].toQuat();
    } else if (parent < 0) {
        world[i] = local;
        worldRotations[i] = rotations[i];
    } else {
        world[i] = world[parent].mul(local);
        // Rotations are multiplied separately from the matrices so that node scales do not get
        // into them.
        worldRotations[i] = worldRotations[parent].mul(rotations[i]);
    }
}

// Refreshes a node and everything below it, reading the parent's world transform as it stands.
// Each node is posed before its children are pushed, so they see the new values.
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
    for (int32_t i : rig->order) poseNode(i);
}

// Turns a bone by the shortest arc so that localAxis points from origin to target, keeping its
// present twist otherwise. A root node is left alone.
void RigState::aimBone(int32_t node, const Vec3& localAxis, const Vec3& target, const Vec3& origin) {
    if (!rig || node < 0 || node >= static_cast<int32_t>(world.size())) return;
    int32_t parent = rig->nodes[node].parent;
    if (parent < 0) return;
    Quat q = worldRotations[node];
    Vec3 v = normalize(q.rotate(localAxis));
    Vec3 d = normalize(target - origin);
    // The cross product with 1 + cos as w, once normalized, is the rotation from v to d. From x to
    // y it gives (0, 0, 1, 1), a quarter turn about z.
    float w = 1 + dot(v, d);
    Quat r;
    if (w >= 1e-6f) {
        Vec3 c = cross(v, d);
        r = {c.x, c.y, c.z, w};
    } else if (std::fabs(v.x) > std::fabs(v.z)) {
        // For opposite directions the cross product vanishes, so a half turn about an axis
        // perpendicular to v is used: v = (1, 0, 0) gives the y axis.
        r = {-v.y, v.x, 0, 0};
    } else {
        r = {0, -v.z, v.y, 0};
    }
    r = normalizeOrIdentity(r);
    Quat q2 = normalizeOrIdentity(r.mul(q));
    // Brings the world rotation back into the parent's frame, since poseNode multiplies by the
    // parent again.
    rotations[node] = normalizeOrIdentity(conjugate(worldRotations[parent]).mul(q2));
    updateWorld(node);
}
