/*
 * Builds the fixture bike's rig, poses it and submits it to a plain Gfx, then reads back the bones
 * and draw items that the submit added. In all tests but the last, a batch's mesh number is its
 * own index, so a draw item leads back to its batch and from there to the node, paint slot or
 * cluster element. A rig's submit appends to the lists it finds, so a test either takes a new Gfx,
 * clears the lists or remembers their sizes first. The last test uploads real meshes instead and
 * follows their chains of coarser copies.
 */
#include <gtest/gtest.h>

#include <set>

#include "gfx/gfx.h"
#include "tests/race/fresh_state.h"
#include "tests/race/race_harness.h"
#include "tests/race/rig/rig_fixture.h"
#include "world/kit/mesh_kit.h"
#include "world/rig_drawing.h"

namespace {
// A template whose batches have mesh numbers without a renderer: batch i draws mesh i.
RigTemplate numbered() {
    RigTemplate t;
    std::string err;
    // ASSERT_TRUE cannot stand in a function that returns a value, so a failed build is only
    // recorded and the caller still gets the template.
    EXPECT_TRUE(t.build(rigfix::bike(), err)) << err;
    for (size_t i = 0; i < t.batches.size(); ++i) t.batches[i].mesh = static_cast<int>(i);
    return t;
}

// Holds only for a template from numbered(), because item.mesh is used as a batch index. It covers
// everything in frameItems, earlier submits included, and several batches of one node give one
// name.
std::set<std::string> drawnNodes(const RigTemplate& t, const Gfx& g) {
    std::set<std::string> names;
    for (const DrawItem& item : g.frameItems) names.insert(t.nodes[t.batches[item.mesh].node].name);
    return names;
}

std::set<std::string> drawnSlots(const RigTemplate& t, const Gfx& g) {
    std::set<std::string> slots;
    for (const DrawItem& item : g.frameItems) slots.insert(t.batches[item.mesh].paintSlot);
    return slots;
}
}  // namespace

TEST(RigSubmit, PaletteAtRestIsTheIdentityForEveryBike) {
    RigTemplate t = numbered();
    for (char letter : {'S', 'G', 'N', 'M', 'C'}) {
        RigState s;
        s.init(t, {1, 1, 1});
        s.poseRider(letter);
        // A new Gfx for each letter: with bones left from the last bike the count below would be
        // twice the number of joints.
        Gfx g;
        s.submit(g);
        ASSERT_EQ(g.bones.size(), t.joints.size());
        for (size_t j = 0; j < g.bones.size(); ++j) {
            // The 'S' bike seats the rider 0.063 m lower: the joints under the hips move down.
            bool seated = letter == 'S' && t.nodes[t.joints[j]].name != "Rider";
            Mat4 want = Mat4::fromTRS({0, seated ? -0.063f : 0.0f, 0}, Quat{}, {1, 1, 1});
            for (int k = 0; k < 16; ++k) EXPECT_NEAR(g.bones[j].m[k], want.m[k], 1e-5f) << letter << " joint " << j;
        }
    }
}

TEST(RigSubmit, PaintSlotsPerBikeAndTheHiddenWindscreen) {
    RigTemplate t = numbered();
    // The sets are compared whole, so a slot drawn on the wrong bike fails just as a missing one
    // does.
    struct Case {
        char letter;
        std::set<std::string> slots;
    } cases[] = {{'S', {"", "KS"}},
                 {'M', {"", "Base"}},
                 {'G', {"", "Base", "FF", "KG"}},
                 {'N', {"", "Base", "FF"}},
                 {'C', {"", "Base", "FF"}}};
    for (const Case& c : cases) {
        RigState s;
        s.init(t, {1, 1, 1});
        s.poseRider(c.letter);
        Gfx g;
        s.submit(g);
        EXPECT_EQ(drawnSlots(t, g), c.slots) << c.letter;
        EXPECT_FALSE(drawnNodes(t, g).count("Bike") && drawnSlots(t, g).count("Hidden"));
    }
    EXPECT_TRUE(paintSlotDrawn("KS", 'S'));
    EXPECT_FALSE(paintSlotDrawn("Hidden", 'G'));
    EXPECT_FALSE(paintSlotDrawn("KS", 'Q'));
    // 'Q' is none of the five letters above: "KS", tied to the 'S' bike, stays off, while "Base"
    // is drawn.
    EXPECT_TRUE(paintSlotDrawn("Base", 'Q'));
}

TEST(RigSubmit, ClusterDigitsNearTheCameraHelmetHiddenAndTwoRigs) {
    RigTemplate t = numbered();
    RigState s;
    s.init(t, {1, 1, 1});
    s.poseRider('S');
    // 27.78 m/s is 100 km/h, hence the digits 1, 0 and 0 expected below; the 4 is the gear shown.
    s.updateFrame(27.78f, false, 4, 0, 0, 0);
    Gfx g;
    g.eye = s.worldPosition(s.steer) + Vec3{0, 0, 10};
    s.submit(g);
    std::set<std::string> cluster;
    for (const DrawItem& item : g.frameItems)
        if (t.batches[item.mesh].clusterElement >= 0) {
            cluster.insert(t.nodes[t.batches[item.mesh].node].name);
            EXPECT_EQ(item.castsShadow, 0);
        }
    // An exact set: a second glyph left showing in one digit place would fail here.
    EXPECT_EQ(cluster, (std::set<std::string>{"KitS_D0_1", "KitS_D1_0", "KitS_D2_0", "KitS_Gear_4", "KitS_Unit_0",
                                              "KitS_Bar_10"}));
    g.frameItems.clear();
    // The cluster is drawn at 10 m from the steering node and gone at 20 m, so the cut-off lies
    // somewhere between; its exact place is not tested.
    g.eye = s.worldPosition(s.steer) + Vec3{0, 0, 20};
    s.submit(g);
    for (const DrawItem& item : g.frameItems) EXPECT_LT(t.batches[item.mesh].clusterElement, 0);
    EXPECT_TRUE(drawnNodes(t, g).count("Helmet"));
    EXPECT_TRUE(drawnNodes(t, g).count("Visor"));
    // The first-person view hides the helmet and what hangs under it, not the body.
    g.frameItems.clear();
    // The bones go too, so that this rig's palette starts at 0 and the second rig's offset below
    // is exactly one palette.
    g.bones.clear();
    // The submit reads this flag itself; no new pose or frame update is needed in between.
    s.hideHelmet = true;
    s.submit(g);
    EXPECT_FALSE(drawnNodes(t, g).count("Helmet"));
    EXPECT_FALSE(drawnNodes(t, g).count("Visor"));
    EXPECT_TRUE(drawnNodes(t, g).count("RiderBody"));
    // A second rig's body reads its own bones; a hidden rig adds nothing.
    RigState ghost;
    ghost.init(t, {0.6f, 0.8f, 1});
    ghost.ghostAlpha = 0.38f;
    // The ghost's items are those from this index on; the ones before it belong to the first rig.
    size_t items = g.frameItems.size();
    ghost.submit(g);
    EXPECT_EQ(g.bones.size(), 2 * t.joints.size());
    for (size_t i = items; i < g.frameItems.size(); ++i) {
        const DrawItem& item = g.frameItems[i];
        if (t.batches[item.mesh].skinned) {
            // The first rig fills bones 0 to joints.size() - 1. With an offset of 0 the ghost's
            // body would follow the first rig's pose.
            EXPECT_EQ(item.boneOffset, static_cast<int>(t.joints.size()));
        }
        EXPECT_EQ(item.material.translucent, 1);
        EXPECT_EQ(item.material.base.w, 0.38f);
        EXPECT_EQ(item.castsShadow, 0);
        EXPECT_GE(item.material.emissive.z, 0.9f);
    }
    ghost.visible = false;
    size_t bones = g.bones.size();
    items = g.frameItems.size();
    ghost.submit(g);
    EXPECT_EQ(g.bones.size(), bones);
    EXPECT_EQ(g.frameItems.size(), items);
}

TEST(RigSubmit, RimAndAccentBatchesTakeTheKitColours) {
    RigTemplate t = numbered();
    RigState s;
    s.init(t, {1, 1, 1});
    s.poseRider('G');
    RigPaint k;
    k.wheel = {0, 1, 0};
    s.applyPaint(k);
    Gfx g;
    s.submit(g);
    // The count keeps the loop from passing without having met a single rim batch.
    int rims = 0;
    for (const DrawItem& item : g.frameItems)
        if (t.batches[item.mesh].subSlot == "Rim") {
            ++rims;
            EXPECT_EQ(item.material.base.y, 1);
            EXPECT_EQ(item.material.metalness, 0.5f);
        }
    EXPECT_EQ(rims, 2);  // both wheels' spokes
}

TEST(RigSubmit, TheUploadedRigCastsItsShadowsFromCoarserCopiesAndKeepsItsOwnMeshInView) {
    RigTemplate t;
    std::string err;
    ASSERT_TRUE(t.build(rigfix::bike(), err)) << err;
    // The fixture's quads are too small to thin out: one rigid and one skinned batch get a
    // sphere of 432 triangles instead.
    bool rigid = false, skin = false;
    for (RigBatch& b : t.batches) {
        // Takes the first batch of each kind: a skinned one is skipped once skin is set, a rigid
        // one once rigid is set.
        if (b.skinned ? skin : rigid) continue;
        (b.skinned ? skin : rigid) = true;
        Mesh sphere = makeSphere();
        for (Vertex& v : sphere.vertices) {
            // The upper half hangs wholly on joint 1 and the rest, y = 0 included, on joint 0, so
            // a vertex's height alone tells which joint it must have.
            v.joints[0] = v.position.y > 0 ? 1 : 0;
            v.weights[0] = 1;
        }
        b.vertices = sphere.vertices;
        b.indices = sphere.indices;
    }
    ASSERT_TRUE(rigid && skin);
    Gfx g;  // no device: the meshes keep their CPU copies
    uploadRigMeshes(t, g);
    int chained = 0;
    for (const RigBatch& b : t.batches) {
        ASSERT_GE(b.mesh, 0);
        // The upload empties the batch's own arrays; from here on the geometry is read from the
        // Gfx's cpuVertices and cpuIndices.
        EXPECT_TRUE(b.vertices.empty() && b.indices.empty());
        EXPECT_EQ(g.meshForDetail(b.mesh, 1e-3f, false), b.mesh) << "the view never takes a copy";
        // Follows the chain until a negative index ends it. A batch still made of small quads may
        // have no copy, and then the loop does not run.
        for (int m = g.meshes[size_t(b.mesh)].coarser; m >= 0; m = g.meshes[size_t(m)].coarser) {
            EXPECT_EQ(g.meshes[size_t(m)].casterOnly, 1);
            EXPECT_LT(g.cpuIndices[size_t(m)].size(), g.cpuIndices[size_t(b.mesh)].size());
            // A skinned copy keeps each vertex on the joint of the half it stands for.
            if (b.skinned) {
                // A copy that took a joint from across the middle would have a vertex whose joint
                // disagrees with its height, and its shadow would bend with the wrong part.
                for (const Vertex& v : g.cpuVertices[size_t(m)]) EXPECT_EQ(v.joints[0], v.position.y > 0 ? 1 : 0);
            }
            ++chained;
        }
    }
    // Without this the test would also pass if no batch had been given a copy.
    EXPECT_GT(chained, 0);
}
