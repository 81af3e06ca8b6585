/*
 * Turns a loaded model's node tree into the template that rider poses are made from. A chain of
 * pivots goes above the model's roots, then the front and rear parts move under pivots of their
 * own without changing place. The update order is recorded last, because it depends on the
 * finished parent links. Nodes are only appended, never removed or moved, so the model's own
 * indices stay valid throughout.
 */
#include <functional>

#include "world/sim/rig.h"

int32_t RigTemplate::findNode(const std::string& name) const {
    // A linear scan in which the first of several equal names wins.
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

int32_t addPivotNode(RigTemplate& rig, const char* name, int32_t parent) {
    GNode n;
    n.name = name;
    n.parent = parent;
    // Appending may reallocate the list, so references to nodes taken before this call must not be
    // used after it; indices stay good.
    rig.nodes.push_back(n);
    int32_t index = static_cast<int32_t>(rig.nodes.size()) - 1;
    if (parent >= 0) rig.nodes[parent].children.push_back(index);
    return index;
}

Mat4 nodeWorld(const RigTemplate& rig, int32_t node) {
    // Walk up iteratively: the loader guarantees a loop-free tree, but a deep chain must not
    // cost stack.
    Mat4 m = Mat4::identity();
    for (int32_t i = node; i >= 0; i = rig.nodes[i].parent) {
        const GNode& n = rig.nodes[i];
        // Each ancestor multiplies from the left, giving root * ... * parent * node. A node of -1
        // yields the identity.
        m = Mat4::fromTRS(n.translation, n.rotation, n.scale).mul(m);
    }
    return m;
}

void reparentKeepWorld(RigTemplate& rig, int32_t node, int32_t newParent) {
    // Both world matrices must be taken before the links change. newParent has to be a real node
    // outside the subtree of node, with an invertible world matrix.
    Mat4 local = nodeWorld(rig, newParent).inverse().mul(nodeWorld(rig, node));
    GNode& n = rig.nodes[node];
    decompose(local, n.translation, n.rotation, n.scale);
    if (n.parent >= 0) {
        auto& siblings = rig.nodes[n.parent].children;
        for (size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i] == node) {
                siblings.erase(siblings.begin() + static_cast<long>(i));
                break;
            }
    }
    n.parent = newParent;
    rig.nodes[newParent].children.push_back(node);
}

bool RigTemplate::build(const GModel& model, std::string& error) {
    nodes = model.nodes;
    materials = model.materials;
    rootPivot = addPivotNode(*this, "_root", -1);
    spinPivot = addPivotNode(*this, "_spin", rootPivot);
    pitchPivot = addPivotNode(*this, "_pitch", spinPivot);
    innerPivot = addPivotNode(*this, "_inner", pitchPivot);
    tiltPivot = addPivotNode(*this, "_tilt", innerPivot);
    modelPivot = addPivotNode(*this, "_model", tiltPivot);
    for (int32_t r : model.roots) {
        nodes[r].parent = modelPivot;
        nodes[modelPivot].children.push_back(r);
    }
    int32_t bike = findNode("Bike"), steerNode = findNode("Steer");
    // On this failure the nodes and the six pivots are already in place but the update order is
    // not built, so the template must not be posed.
    if (bike < 0 || steerNode < 0 || findNode("Rider") < 0 || findNode("DazoTFT") < 0) {
        error = "DAZO model is missing the rig or instrument cluster";
        return false;
    }
    int32_t fork = addPivotNode(*this, "ForkSlide", steerNode);
    for (const char* name : {"ForkLowerL", "ForkLowerR", "ForkFootL", "ForkFootR", "CaliperFL", "CaliperFR",
                             "FenderF", "WheelF", "DazoFork"}) {
        int32_t n = findNode(name);
        // Parts the model lacks are skipped; only the four nodes checked above are required.
        if (n >= 0) reparentKeepWorld(*this, n, fork);
    }
    int32_t swing = addPivotNode(*this, "Swing", bike);
    // The pivot must be placed before the parts move under it, since reparentKeepWorld computes
    // their local transforms from where it stands.
    nodes[swing].translation = {0, 0.43f, 0.13f};
    for (const char* name : {"DazoSwing", "SwingarmL", "SwingarmR", "WheelR", "CaliperR", "Chain029", "Chain039"}) {
        int32_t n = findNode(name);
        if (n >= 0) reparentKeepWorld(*this, n, swing);
    }
    if (!model.skins.empty()) {
        // Joint indices can be copied unchanged because the pivots were appended after the model's
        // nodes. Only the first skin is used.
        joints = model.skins[0].joints;
        inverseBinds = model.skins[0].inverseBind;
    }
    order.clear();
    // Pre-order walk with an explicit stack, children in list order.
    std::vector<int32_t> stack{rootPivot};
    std::vector<uint8_t> seen(nodes.size(), 0);
    while (!stack.empty()) {
        int32_t n = stack.back();
        stack.pop_back();
        // A node reached twice is recorded once, so order holds no duplicates.
        if (seen[n]) continue;
        seen[n] = 1;
        order.push_back(n);
        const auto& ch = nodes[n].children;
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(*it);
    }
    return true;
}
