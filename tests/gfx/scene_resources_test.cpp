// The bookkeeping of scene resources, on a renderer without a GL context: indices, CPU copies,
// bounds, batches and the level reset.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gfx/gfx.h"
#include "tests/gfx/box_scene.h"

namespace {

// Every test builds its own renderer, fills it through the add calls and reads the public arrays
// back. Meshes, cpuVertices and cpuIndices run in parallel, as do textures and cpuTextures, so the
// number an add call returns indexes all of its arrays, and refused input still takes a slot. With
// no device, the CPU copies hold the data of ordinary meshes and textures, and buffer names stay
// 0. A level sits behind the base meshes and textures; their counts tell adoptLevel and resetLevel
// where it begins.
Vertex at(float x, float y, float z) {
    Vertex v;
    v.position = {x, y, z};
    return v;
}

}  // namespace

TEST(SceneResources, MeshesKeepTheirCpuCopiesAndBoundingSphere) {
    Gfx g;
    std::vector<Vertex> box = {at(-1, 0, -2), at(3, 2, 2), at(1, 1, 0)};
    int a = g.addMesh(box, {0, 1, 2});
    EXPECT_EQ(a, 0);
    EXPECT_FLOAT_EQ(g.meshes[0].centre.x, 1);
    EXPECT_FLOAT_EQ(g.meshes[0].centre.y, 1);
    EXPECT_FLOAT_EQ(g.meshes[0].centre.z, 0);
    // The extents are 4, 2 and 4, so the radius is half the diagonal of the box: sqrt(36) / 2 = 3.
    EXPECT_FLOAT_EQ(g.meshes[0].radius, std::sqrt(16.0f + 4 + 16) * 0.5f);

    // Vertices without indices: the index is consumed, the copy kept, nothing drawn.
    int b = g.addMesh(box, {});
    EXPECT_EQ(b, 1);
    EXPECT_EQ(g.meshes[1].indexCount, 0u);
    EXPECT_FLOAT_EQ(g.meshes[1].radius, 0);
    EXPECT_EQ(g.cpuVertices[1].size(), 3u);

    // An index past the vertices: the slot stays, empty on both sides.
    int c = g.addMesh(box, {0, 1, 3});
    EXPECT_EQ(c, 2);
    EXPECT_EQ(g.meshes[2].indexCount, 0u);
    EXPECT_TRUE(g.cpuVertices[2].empty());
    EXPECT_TRUE(g.cpuIndices[2].empty());

    EXPECT_EQ(g.cpuVertices.size(), g.meshes.size());
    EXPECT_EQ(g.cpuIndices.size(), g.meshes.size());
    EXPECT_EQ(g.cpuIndices[0], (std::vector<uint32_t>{0, 1, 2}));
}

// A level built behind stand-ins for the base meshes moves over with every index in place; a
// renderer whose base differs from the stand-ins takes nothing.
TEST(SceneResources, ALevelBuiltElsewhereIsAdoptedBehindTheSameBase) {
    std::vector<Vertex> tri = {at(0, 0, 0), at(2, 0, 0), at(0, 2, 0)};
    Gfx built;
    // The three arrays must grow together, or one index would no longer mean the same mesh in
    // each. With two blank slots in front, m becomes 2 and farther 3.
    built.meshes.resize(2), built.cpuVertices.resize(2), built.cpuIndices.resize(2);
    built.baseMeshCount = 2;
    int m = built.addMesh(tri, {0, 1, 2});
    int farther = built.addMesh(tri, {0, 1, 2});
    // The last argument marks the coarser mesh as a shadow caster only, a flag that has to survive
    // the adoption below.
    ASSERT_TRUE(built.setCoarserMesh(m, farther, true));
    ASSERT_EQ(built.addCard({{m, Material{}, 1}}), 0);
    int t = built.addTexture(std::vector<uint8_t>(16, 200), 2, 2);
    DrawItem item;
    item.mesh = m;
    item.material.texture = t;
    built.staticItems.push_back(item);
    built.addInstances(m, Material{}, {scaledRow(1, {5, 0, 0})}, 1);
    built.staticLamps.resize(3);
    built.gapCount = 1;
    built.gapA[0] = {1, 2, 3, 4};
    built.winter = 1;

    Gfx other;
    other.addMesh(tri, {0, 1, 2});
    EXPECT_FALSE(other.adoptLevel(built));  // one base mesh, not two
    EXPECT_EQ(other.meshes.size(), 1u);
    // A refusal leaves the source level whole, so it can still be offered to another renderer, as
    // happens next.
    EXPECT_EQ(built.staticItems.size(), 1u);

    Gfx g;
    // An ordinary and a dynamic mesh stand where built has blanks: the number of base meshes has
    // to agree, not their contents.
    g.addMesh(tri, {0, 1, 2});
    g.addDynamicMesh();
    ASSERT_TRUE(g.adoptLevel(built));
    ASSERT_EQ(g.meshes.size(), 4u);
    EXPECT_EQ(g.cpuIndices[size_t(m)], (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(g.meshes[size_t(m)].coarser, farther);  // the far instances keep their mesh
    EXPECT_EQ(g.meshes[size_t(farther)].casterOnly, 1);  // and it still serves the shadows alone
    EXPECT_EQ(g.meshes[size_t(m)].card, 0);  // the instances keep their card, drawn once a device has it
    // The expected value is read from built after the adoption, so adoptLevel has to leave
    // built.meshes filled; if it emptied the array, this would index past its end.
    EXPECT_EQ(g.meshes[size_t(m)].cardCarrier, built.meshes[size_t(m)].cardCarrier);
    ASSERT_EQ(g.cards.size(), 1u);
    EXPECT_EQ(g.cards[0].parts[0].mesh, m);
    EXPECT_LT(g.cards[0].firstLayer, 0);
    EXPECT_FLOAT_EQ(g.meshes[size_t(m)].triangleSize, built.meshes[size_t(m)].triangleSize);
    EXPECT_FLOAT_EQ(g.meshes[size_t(m)].radius, built.meshes[size_t(m)].radius);
    ASSERT_EQ(g.textures.size(), 1u);
    EXPECT_EQ(g.cpuTextures[size_t(t)].pixels, std::vector<uint8_t>(16, 200));
    ASSERT_EQ(g.staticItems.size(), 1u);
    EXPECT_EQ(g.staticItems[0].mesh, m);
    ASSERT_EQ(g.batches.size(), 1u);
    EXPECT_EQ(g.batches[0].mesh, m);
    EXPECT_EQ(g.instRows.size(), 1u);
    EXPECT_EQ(g.staticLamps.size(), 3u);
    EXPECT_EQ(g.gapCount, 1);
    EXPECT_EQ(g.gapA[0].z, 3);
    EXPECT_EQ(g.winter, 1);
}

TEST(SceneResources, InstanceBatchBounds) {
    struct Case {
        const char* name;
        std::vector<Inst> rows;
        Vec3 centre;
        float radius;
    };
    // The centre is the middle of the translations, (-3 + 5) / 2 = 1 in the last case. The radius
    // is half their spread plus the mesh radius times the scale, with the scale counted as at
    // least 1.2: 4 + 1.2 x 2 = 6.4 there, but 3 x 2 = 6 for the row scaled by three.
    const Case cases[] = {
        {"one at the origin", {scaledRow(1, {0, 0, 0})}, {0, 0, 0}, 2.4f},     // 1.2 x 2 beats 1 x 2
        {"scaled by three", {scaledRow(3, {0, 0, 0})}, {0, 0, 0}, 6.0f},       // spread 3 x 2
        {"two apart", {scaledRow(1, {-3, 0, 0}), scaledRow(1, {5, 0, 0})}, {1, 0, 0}, 4 + 2.4f},
    };
    for (const Case& c : cases) {
        Gfx g;
        int mesh = g.addMesh({at(-2, 0, 0), at(2, 0, 0)}, {0, 1, 0});  // radius 2
        // The expected batch radii are worked out from a mesh radius of 2, so a wrong one would
        // make the checks below meaningless.
        ASSERT_FLOAT_EQ(g.meshes[size_t(mesh)].radius, 2) << c.name;
        Material m;
        m.roughness = 0.3f;
        int batch = g.addInstances(mesh, m, c.rows, 0);
        ASSERT_EQ(batch, 0) << c.name;
        const InstanceBatch& b = g.batches[0];
        EXPECT_FLOAT_EQ(b.centre.x, c.centre.x) << c.name;
        EXPECT_FLOAT_EQ(b.centre.y, c.centre.y) << c.name;
        EXPECT_FLOAT_EQ(b.centre.z, c.centre.z) << c.name;
        EXPECT_NEAR(b.radius, c.radius, 1e-5f) << c.name;
        EXPECT_EQ(b.rowCount, int(c.rows.size())) << c.name;
        EXPECT_EQ(b.castsShadow, 0) << c.name;
        EXPECT_FLOAT_EQ(b.material.roughness, 0.3f) << c.name;
        EXPECT_EQ(b.farDistance, 0) << c.name;
    }
}

TEST(SceneResources, InstanceRowsFollowEachOtherAndAnEmptyListAddsNothing) {
    Gfx g;
    // With no rows there is nothing to point a batch at, so the call returns -1 and leaves both
    // arrays alone.
    EXPECT_EQ(g.addInstances(-1, Material{}, {}, 1), -1);
    EXPECT_TRUE(g.batches.empty());
    EXPECT_TRUE(g.instRows.empty());
    EXPECT_EQ(g.addInstances(-1, Material{}, {scaledRow(1, {}), scaledRow(1, {})}, 1), 0);
    EXPECT_EQ(g.addInstances(-1, Material{}, {scaledRow(2, {1, 2, 3})}, 1), 1);
    // Batches share one row array: the first took rows 0 and 1, so the second starts at 2.
    EXPECT_EQ(g.batches[1].firstRow, 2);
    ASSERT_EQ(g.instRows.size(), 3u);
    // The w of r1 is the y of the translation {1, 2, 3}.
    EXPECT_FLOAT_EQ(g.instRows[2].r1.w, 2);
}

TEST(SceneResources, TexturesOfDamagedSizesKeepAnEmptySlot) {
    Gfx g;
    std::vector<uint8_t> px(2 * 3 * 4, 7);
    EXPECT_EQ(g.addTexture(px, 2, 3), 0);
    EXPECT_EQ(g.cpuTextures[0].width, 2);
    EXPECT_EQ(g.cpuTextures[0].pixels.size(), 24u);
    struct Case {
        size_t bytes;
        int w, h;
    };
    // In turn: one byte short of 2 x 3 x 4 = 24; a zero width; two negative sides whose product
    // still gives 24, so each side's sign matters; and sides whose 2^62 bytes are beyond 32-bit
    // arithmetic.
    for (Case c : {Case{23, 2, 3}, Case{24, 0, 3}, Case{24, -2, -3}, Case{4, 1 << 30, 1 << 30}}) {
        int i = g.addTexture(std::vector<uint8_t>(c.bytes), c.w, c.h);
        EXPECT_EQ(i, int(g.textures.size()) - 1);
        EXPECT_EQ(g.textures.back().texture, 0u);
        EXPECT_TRUE(g.cpuTextures.back().pixels.empty());
        EXPECT_EQ(g.cpuTextures.back().width, 0);
    }
    EXPECT_EQ(g.cpuTextures.size(), g.textures.size());
}

TEST(SceneResources, ResetLevelKeepsTheBaseAndIsRepeatable) {
    Gfx g;
    g.addMesh({at(0, 0, 0)}, {0, 0, 0});
    int tyres = g.addDynamicMesh();
    g.addTexture(std::vector<uint8_t>(4), 1, 1);
    // The counts have to be taken after the base is added and before the level is, since
    // resetLevel cuts the arrays back to them.
    g.baseMeshCount = g.meshes.size();
    g.baseTextureCount = g.textures.size();

    g.addMesh({at(1, 0, 0)}, {0, 0, 0});
    int levelDynamic = g.addDynamicMesh();
    g.addTexture(std::vector<uint8_t>(4), 1, 1);
    g.staticItems.emplace_back();
    g.staticLamps.emplace_back();
    g.addInstances(0, Material{}, {scaledRow(1, {})}, 1);
    g.cards.emplace_back();
    // Index 2 is the level's first mesh, which the reset removes, so cardQuad has to go back to -1
    // rather than point past the end.
    g.cardQuad = 2;
    EXPECT_EQ(g.dynamicSlots.size(), 2u);

    uint32_t version = g.sceneVersion;
    g.resetLevel();
    auto snapshot = [&] {
        // The order here is the order of the sizes in the literal below: three mesh arrays, two
        // texture arrays, the dynamic slots, then five lists that belong to the level alone.
        return std::vector<size_t>{g.meshes.size(), g.cpuVertices.size(), g.cpuIndices.size(), g.textures.size(),
                                   g.cpuTextures.size(), g.dynamicSlots.size(), g.staticItems.size(),
                                   g.batches.size(), g.instRows.size(), g.staticLamps.size(), g.cards.size()};
    };
    std::vector<size_t> once = snapshot();
    g.resetLevel();
    EXPECT_EQ(snapshot(), once);
    EXPECT_EQ(once, (std::vector<size_t>{2, 2, 2, 1, 1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(g.cardQuad, -1);
    ASSERT_EQ(g.dynamicSlots.size(), 1u);
    EXPECT_EQ(g.dynamicSlots[0].mesh, tyres);
    EXPECT_NE(levelDynamic, tyres);
    // Each reset raises the version by one, even the second, which finds no level to remove.
    EXPECT_EQ(g.sceneVersion, version + 2);
    EXPECT_EQ(g.cpuVertices[0].size(), 1u);
}

TEST(SceneResources, ADynamicMeshWithoutBuffersIsNeverDrawn) {
    Gfx g;
    int m = g.addDynamicMesh();
    EXPECT_FLOAT_EQ(g.meshes[size_t(m)].radius, 1e6f);
    ASSERT_EQ(g.dynamicSlots.size(), 1u);
    // Three indices for each vertex: 3 x 10400 = 31200.
    EXPECT_EQ(g.dynamicSlots[0].vertexCapacity, 10400);
    EXPECT_EQ(g.dynamicSlots[0].indexCapacity, 31200);
    // The fill is within capacity and its indices are in range, so only the absent buffers keep
    // the index count at 0.
    g.updateDynamicMesh(m, {at(0, 0, 0)}, {0, 0, 0});
    EXPECT_EQ(g.meshes[size_t(m)].indexCount, 0u);
    // Neither -1 nor 5 names a mesh here; both calls have to return without touching anything.
    g.updateDynamicMesh(-1, {}, {});
    g.updateDynamicMesh(5, {}, {});
    EXPECT_TRUE(g.cpuVertices[size_t(m)].empty());
}
