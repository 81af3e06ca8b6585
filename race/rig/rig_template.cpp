/*
 * Turns a loaded model into a rig template: a node tree with added pivots, draw batches, and a
 * drawing order. RigTemplate::build drives it all and its steps depend on their sequence. It
 * copies the nodes, adds pivots, moves fork and swingarm parts under them, merges rigid leaf
 * meshes, then makes batches for the remaining meshes. New nodes go at the end of the table, so
 * existing indices stay valid throughout. The slot functions derive paint and material slots from
 * node names alone, so renaming a part in the model changes how it is grouped.
 */
#include <algorithm>
#include <cstdlib>
#include <map>

#include "race/rig/rig.h"

namespace {
// Searching backwards from position 0 can only match at the start, so a long name is not scanned.
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The instrument-cluster parts by name prefix; the number after the last "_" is the value.
constexpr const char* kClusterPrefixes[6] = {"KitS_D0_", "KitS_D1_", "KitS_D2_", "KitS_Gear_", "KitS_Unit_", "KitS_Bar_"};

// Centre of the vertices' box and half its diagonal.
void boundingSphere(const std::vector<Vertex>& vertices, Vec3& centre, float& radius) {
    if (vertices.empty()) {
        centre = {};
        radius = 0;
        return;
    }
    // The box starts from the first vertex, not from zero, so a mesh far from the origin does not
    // get a box stretched back to it.
    Vec3 lo = vertices[0].position, hi = lo;
    for (const Vertex& v : vertices) {
        lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
        hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
    }
    centre = (lo + hi) * 0.5f;
    // Half the diagonal reaches every corner, so the sphere holds all vertices: a 2 x 2 x 1 box
    // has diagonal 3 and radius 1.5.
    radius = (hi - lo).length() * 0.5f;
}

// One batch while it is being gathered. The indices count from the start of this group's own
// vertices.
struct MergeGroup {
    int32_t material = 0;
    std::string subSlot, paintSlot;
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
};

// Indexes the mesh list unchecked, so the caller must have tested the range of mesh first.
bool hasSkinnedPrimitive(const GModel& model, int32_t mesh) {
    for (const GPrimitive& p : model.meshes[mesh])
        if (p.skinned) return true;
    return false;
}

// Merges the leaf meshes under one rigid node into one batch per material and slot; marks
// the merged children.
void mergeRigidNode(RigTemplate& t, const GModel& model, int32_t rigid, std::vector<uint8_t>& merged) {
    // The order is textual, so material 10 comes before material 2; it also fixes the order of the
    // batches.
    std::map<std::string, MergeGroup> groups;  // ordered by the key's bytes
    for (int32_t c : t.nodes[rigid].children) {
        const GNode& child = t.nodes[c];
        // The range tests must stand before hasSkinnedPrimitive, which relies on them. Children
        // with children of their own stay separate, as do the two grips and anything skinned,
        // since a merged part can no longer move by itself.
        if (child.mesh < 0 || child.mesh >= static_cast<int32_t>(model.meshes.size()) || !child.children.empty() ||
            child.name == "GripL" || child.name == "GripR" || hasSkinnedPrimitive(model, child.mesh))
            continue;
        // The child hangs directly under the rigid node, so its local matrix alone brings the
        // vertices into that node's space.
        Mat4 L = Mat4::fromTRS(child.translation, child.rotation, child.scale);
        // A negative determinant means the transform mirrors the mesh, which reverses the winding
        // of its triangles. Swapping the last two indices below turns them the right way round
        // again.
        bool mirrored = L.det() < 0;
        std::string paint = paintSlot(child);
        for (const GPrimitive& prim : model.meshes[child.mesh]) {
            int32_t mat = prim.material;
            std::string sub = mat >= 0 && mat < static_cast<int32_t>(t.materials.size())
                                  ? materialSlot(child, t.materials[mat])
                                  : std::string();
            MergeGroup& g = groups[std::to_string(mat) + "|" + sub + "|" + paint];
            g.material = mat;
            g.subSlot = sub;
            g.paintSlot = paint;
            // Indices of this primitive are shifted past the vertices already gathered: with 24 in
            // the group, its index 0 becomes 24.
            uint32_t base = static_cast<uint32_t>(g.vertices.size());
            for (Vertex v : prim.vertices) {
                v.position = L.transformPoint(v.position);
                v.normal = normalize(L.transformDir(v.normal));
                g.vertices.push_back(v);
            }
            // Written as i + 2 < size because size - 2 would wrap round on an empty list. One or
            // two leftover indices are dropped.
            for (size_t i = 0; i + 2 < prim.indices.size(); i += 3) {
                uint32_t a = prim.indices[i] + base, b = prim.indices[i + 1] + base, cc = prim.indices[i + 2] + base;
                g.indices.insert(g.indices.end(), {a, mirrored ? cc : b, mirrored ? b : cc});
            }
        }
        // Keeps the second pass in build from drawing this child again.
        merged[c] = 1;
    }
    for (auto& [key, g] : groups) {
        RigBatch b;
        b.node = rigid;
        b.material = g.material;
        b.subSlot = g.subSlot;
        b.paintSlot = g.paintSlot;
        // The sphere has to be taken before the move below empties the vertices.
        boundingSphere(g.vertices, b.centre, b.radius);
        b.vertices = std::move(g.vertices);
        b.indices = std::move(g.indices);
        t.batches.push_back(std::move(b));
    }
}

// A cluster part's element and value from its name. A name of no cluster row is an ordinary
// part (element -1); false for a cluster name without a readable number, which is left out.
bool clusterPart(const std::string& name, int32_t& element, int32_t& value) {
    element = value = -1;
    for (int e = 0; e < 6; ++e)
        if (startsWith(name, kClusterPrefixes[e])) {
            element = e;
            break;
        }
    if (element < 0) return true;
    size_t cut = name.rfind('_');
    if (cut == std::string::npos || cut + 1 >= name.size()) return false;
    char* end = nullptr;
    long v = std::strtol(name.c_str() + cut + 1, &end, 10);
    // Any character after the digits rejects the name. A number too large for long is clamped by
    // strtol and so fails the 999 limit.
    if (*end != 0 || v < 0 || v > 999) return false;
    value = static_cast<int32_t>(v);
    return true;
}
}  // namespace

// The kit test comes first, so "KitS_Rim" gives "KS" and "KitN_Pod" gives "KN". The lists below
// match whole names, and whatever matches nothing is "Base".
std::string paintSlot(const GNode& node) {
    const std::string& n = node.name;
    if (n.size() > 5 && startsWith(n, "Kit") && n[4] == '_') return std::string("K") + n[3];
    if (n == "Helmet" || n == "HelmetSpoiler" || n == "Visor" || n == "RiderBody") return "";
    if (n == "Windscreen") return "Hidden";
    static const char* const kGNames[] = {"Fairing",       "BellyPan",      "RamAir",        "Headlight+1",
                                          "Headlight-1",   "Mirror+1",      "Mirror-1",      "MirrorGlass+1",
                                          "MirrorGlass-1", "MirrorStalk+1", "MirrorStalk-1", "NumberL",
                                          "NumberR",       "VentL",         "VentR",         "StripeL",
                                          "StripeR"};
    for (const char* g : kGNames)
        if (n == g) return "KG";
    if (n == "FenderF") return "FF";
    return "Base";
}

// Only the material PaintBlack is ever split into slots. Unlike paintSlot this compares prefixes,
// so numbered variants of a part are caught too.
std::string materialSlot(const GNode& node, const GMaterial& material) {
    if (material.name != "PaintBlack") return "";
    for (const char* p : {"KitS_Rim", "WheelF_Spoke", "WheelR_Spoke", "WheelF_RimLip", "WheelR_RimLip"})
        if (startsWith(node.name, p)) return "Rim";
    for (const char* p : {"KitS_Accent", "StripeL", "StripeR", "BellyPan", "TailUnder", "KitN_Pod"})
        if (startsWith(node.name, p)) return "Accent";
    return "";
}

// The first match wins, so a model node hides a pivot of the same name added later. Returns -1
// when there is none.
int32_t RigTemplate::findNode(const std::string& name) const {
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

// Appending may reallocate the node table, so references into it must not be held across this
// call; keep indices instead.
int32_t addPivotNode(RigTemplate& rig, const char* name, int32_t parent) {
    GNode n;
    n.name = name;
    n.parent = parent;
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
        // Each parent is multiplied on the left, so the result maps the node's own space to world
        // space.
        m = Mat4::fromTRS(n.translation, n.rotation, n.scale).mul(m);
    }
    return m;
}

// Moves a node to another parent without shifting it in the world. newParent must be a valid index
// and must not lie below node, or the parent chain would become a loop.
void reparentKeepWorld(RigTemplate& rig, int32_t node, int32_t newParent) {
    // Both world matrices are needed with the old parent still in place, so this comes before any
    // change to the tree.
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
    // The pivots form one chain from _root down to _model, and the model's roots hang under the
    // last, so moving any pivot carries the whole model.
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
    // Bike and Steer must exist because the new nodes below become their children.
    if (bike < 0 || steerNode < 0 || findNode("Rider") < 0 || findNode("DazoTFT") < 0) {
        error = "DAZO model is missing the rig or instrument cluster";
        return false;
    }
    // One transform on this node now moves all the listed parts together, while they still follow
    // Steer. Parts the model lacks are skipped.
    int32_t fork = addPivotNode(*this, "ForkSlide", steerNode);
    for (const char* name : {"ForkLowerL", "ForkLowerR", "ForkFootL", "ForkFootR", "CaliperFL", "CaliperFR",
                             "FenderF", "WheelF", "DazoFork"}) {
        int32_t n = findNode(name);
        if (n >= 0) reparentKeepWorld(*this, n, fork);
    }
    int32_t swing = addPivotNode(*this, "Swing", bike);
    // Must be set before the parts are moved over: reparentKeepWorld measures against this
    // position, and a later change would drag them along.
    nodes[swing].translation = {0, 0.43f, 0.13f};
    for (const char* name : {"DazoSwing", "SwingarmL", "SwingarmR", "WheelR", "CaliperR", "Chain029", "Chain039"}) {
        int32_t n = findNode(name);
        if (n >= 0) reparentKeepWorld(*this, n, swing);
    }
    batches.clear();
    // Sized after the last pivot is added, so that every node has an entry.
    std::vector<uint8_t> merged(nodes.size(), 0);
    // Runs after the reparenting, so parts are merged under their new parents. A listed node that
    // has children is no leaf and so is not swallowed by its own parent.
    for (const char* rigid : {"Bike", "Steer", "ForkSlide", "WheelF", "WheelR", "Swing"}) {
        int32_t n = findNode(rigid);
        if (n >= 0) mergeRigidNode(*this, model, n, merged);
    }
    int32_t tft = findNode("DazoTFT");
    for (size_t i = 0; i < nodes.size(); ++i) {
        const GNode& node = nodes[i];
        if (merged[i] || node.mesh < 0 || node.mesh >= static_cast<int32_t>(model.meshes.size())) continue;
        int32_t element = -1, value = -1;
        // Names are read as cluster parts only directly under DazoTFT; elsewhere both numbers stay
        // -1.
        if (node.parent == tft && !clusterPart(node.name, element, value)) continue;
        for (const GPrimitive& prim : model.meshes[node.mesh]) {
            RigBatch b;
            b.node = static_cast<int32_t>(i);
            b.material = prim.material;
            b.subSlot = prim.material >= 0 && prim.material < static_cast<int32_t>(materials.size())
                            ? materialSlot(node, materials[prim.material])
                            : std::string();
            b.paintSlot = paintSlot(node);
            b.skinned = prim.skinned;
            b.vertices = prim.vertices;
            b.indices = prim.indices;
            if (b.skinned) {
                // Joints move skinned vertices away from their stored positions, so a fixed sphere
                // stands in for a measured one.
                b.centre = {0, 1, 0};
                b.radius = 2;
            } else {
                boundingSphere(b.vertices, b.centre, b.radius);
            }
            b.clusterElement = element;
            b.clusterValue = value;
            batches.push_back(std::move(b));
        }
    }
    if (!model.skins.empty()) {
        joints = model.skins[0].joints;
        inverseBinds = model.skins[0].inverseBind;
    }
    order.clear();
    // Pre-order walk with an explicit stack, children in list order.
    std::vector<int32_t> stack{rootPivot};
    // Each node enters the order once at most, and a parent comes before its children.
    std::vector<uint8_t> seen(nodes.size(), 0);
    while (!stack.empty()) {
        int32_t n = stack.back();
        stack.pop_back();
        if (seen[n]) continue;
        seen[n] = 1;
        order.push_back(n);
        const auto& ch = nodes[n].children;
        // Pushed in reverse because the stack hands back the last entry first: for children A and
        // B, A and its whole subtree precede B.
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(*it);
    }
    return true;
}
