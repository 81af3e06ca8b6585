/*
 * Uploads a rig's geometry once and then turns its pose into draw items each frame.
 * RigState::submit appends the rig's joint matrices to the shared bone list, then walks the
 * batches, dropping those that belong to another bike letter, a cluster state not being shown or a
 * hidden helmet. It relies on uploadRigMeshes having set the mesh indices, since batches without
 * one are skipped.
 */
#include "world/rig_drawing.h"

#include "gfx/gfx.h"
#include "world/kit/mesh_kit.h"

void uploadRigMeshes(RigTemplate& rig, Gfx& gfx) {
    for (RigBatch& b : rig.batches) {
        // A batch already uploaded has given up its vertices, so a repeated call must pass it by.
        if (b.mesh >= 0) continue;
        b.mesh = gfx.addMesh(b.vertices, b.indices);
        // The riders' shadows are drawn from coarser copies; the riders themselves, seen near
        // and sharp, keep their own mesh.
        Mesh geometry;
        geometry.vertices = std::move(b.vertices);
        geometry.indices = std::move(b.indices);
        uploadCoarserCopies(coarserCopies(geometry, 3, b.skinned ? MergeKind::Skinned : MergeKind::ShapeOnly), b.mesh,
                            gfx, true);
        std::vector<Vertex>().swap(b.vertices);
        std::vector<uint32_t>().swap(b.indices);
    }
}

bool paintSlotDrawn(const std::string& slot, char letter) {
    if (slot.empty()) return true;
    if (slot == "Base") return letter != 'S';
    if (slot == "FF") return letter != 'S' && letter != 'M';
    // A slot such as "KG" matches letter G alone; an unknown slot is not drawn.
    if (slot.size() == 2 && slot[0] == 'K') return slot[1] == letter;
    return false;
}

namespace {
bool underHelmet(const RigState& rig, int32_t node) {
    for (int32_t n = node; n >= 0; n = rig.rig->nodes[n].parent)
        for (int32_t h : rig.helmetNodes)
            if (n == h) return true;
    return false;
}
}  // namespace

void RigState::submit(Gfx& gfx) const {
    if (!visible || !rig) return;
    const RigTemplate& t = *rig;
    // Where this rig's matrices start in the shared palette: if one rig of 40 joints came first,
    // base is 40.
    int base = static_cast<int>(gfx.bones.size());
    for (size_t i = 0; i < t.joints.size() && i < t.inverseBinds.size(); ++i)
        gfx.bones.push_back(world[t.joints[i]].mul(t.inverseBinds[i]));
    // 225 is 15 m squared; a rig with a negative steer index never shows its cluster parts.
    bool clusterNear = steer >= 0 && (worldPosition(steer) - gfx.eye).lengthSq() <= 225;
    for (const RigBatch& b : t.batches) {
        if (b.mesh < 0 || !paintSlotDrawn(b.paintSlot, bikeLetter)) continue;
        bool clusterPart = b.clusterElement >= 0;
        if (clusterPart && (!clusterNear || cluster.value(b.clusterElement) != b.clusterValue)) continue;
        if (hideHelmet && !helmetNodes.empty() && underHelmet(*this, b.node)) continue;
        DrawItem item;
        item.mesh = b.mesh;
        item.material = b.subSlot == "Rim"      ? rimMaterial
                        : b.subSlot == "Accent" ? accentMaterial
                        : b.material >= 0 && b.material < static_cast<int32_t>(materials.size())
                            ? materials[b.material]
                            : Material{};
        item.castsShadow = clusterPart ? 0 : 1;
        if (b.skinned) {
            item.boneOffset = base;
            // Bones move the vertices away from their bind pose, so a fixed sphere round the body
            // stands in for the batch's own.
            item.centre = worldPosition(t.rootPivot) + Vec3{0, 1, 0};
            item.radius = 2.5f;
        } else {
            item.world = world[b.node];
            item.centre = item.world.transformPoint(b.centre);
            item.radius = b.radius * 1.05f;
        }
        if (ghostAlpha > 0) {
            // Changes the item's copy, so the rig's own materials keep their look.
            item.material.base.w = ghostAlpha;
            item.material.translucent = 1;
            item.castsShadow = 0;
            item.material.emissive = item.material.emissive + Vec3{0.15f, 0.45f, 0.9f};
        }
        gfx.frameItems.push_back(item);
    }
}
