// The decisions of the draw lists, on a renderer without a GL context: culling in the shadow
// and main passes, vegetation distances, the depth-only pixel shader, flags, statistics and
// the far-to-near orders.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "gfx/gfx.h"

namespace {

// A renderer with one drawable mesh (index 0), one empty one (index 1) and one batch.
Gfx& scene() {
    // Built once and kept for the whole run. Tests that change the renderer take a copy of it;
    // those that only ask questions use the reference, so nothing leaks from one test to another.
    static Gfx* g = [] {
        Gfx* r = new Gfx;
        GpuMesh drawable;
        drawable.indexCount = 36;
        r->meshes.push_back(drawable);
        r->meshes.push_back(GpuMesh{});
        r->batches.emplace_back();
        // An arbitrary number that no GL call ever sees; it only lets the tests recognise this
        // program among the answers.
        r->PSShadow = 77;
        return r;
    }();
    return *g;
}

// Batch, bones and texture keep their defaults, which stand for having none; tests that need one
// set it afterwards.
DrawItem itemAt(Vec3 centre, float radius, uint32_t flags = 0) {
    DrawItem d;
    d.mesh = 0;
    d.centre = centre;
    d.radius = radius;
    d.material.flags = flags;
    return d;
}

}  // namespace

TEST(DrawLists, MeshesThatCannotBeDrawnAreSkipped) {
    Gfx& g = scene();
    DrawItem d = itemAt({}, 1);
    EXPECT_TRUE(g.itemVisible(d, false, 0, 0, nullptr, 0));
    // No mesh, the mesh without indices, and one past the end of the two meshes.
    for (int mesh : {-1, 1, 2}) {
        d.mesh = mesh;
        EXPECT_FALSE(g.itemVisible(d, false, 0, 0, nullptr, 0)) << mesh;
    }
    d.mesh = 0;
    d.batch = 1;  // no such batch
    EXPECT_FALSE(g.itemVisible(d, false, 0, 0, nullptr, 0));
}

TEST(DrawLists, ShadowCastersLieInTheCylinderTowardsTheSun) {
    Gfx g = scene();
    // The length of 2 is deliberate: the sun's direction must count without its length. Taken raw,
    // the caster at y -10.5 would measure -21 along it and be dropped.
    g.sunDir = {0, 2, 0};
    g.cascades[1].sphereCentre = {0, 0, 0};
    g.cascades[1].sphereRadius = 10;
    struct Case {
        Vec3 centre;
        bool drawn;
    };
    // Cascade radius 10 and item radius 1 give a limit of 11, both sideways and away from the sun.
    // So 10.5 is kept while 11.5 and 12 are not, and towards the sun there is no limit, since a
    // distant caster can still throw its shadow into the cascade.
    const Case cases[] = {
        {{0, 500, 0}, true},     // between the cascade and the sun
        {{0, -10.5f, 0}, true},  // just inside, away from the sun
        {{0, -12, 0}, false},    // beyond the cascade
        {{10.5f, 3, 0}, true},
        {{11.5f, 3, 0}, false},  // outside the cylinder
    };
    for (const Case& c : cases)
        EXPECT_EQ(g.itemVisible(itemAt(c.centre, 1), true, 1, 0, nullptr, 0), c.drawn) << c.centre.x << "," << c.centre.y;

    // This item and the glass one sit at the cascade's centre, so only the property set on them
    // can rule them out.
    DrawItem quiet = itemAt({}, 1);
    quiet.castsShadow = 0;
    EXPECT_FALSE(g.itemVisible(quiet, true, 1, 0, nullptr, 0));
    DrawItem glass = itemAt({}, 1);
    glass.material.translucent = 1;
    EXPECT_FALSE(g.itemVisible(glass, true, 1, 0, nullptr, 0));
    // The same plain item is refused for cascade index 4, whatever its place.
    EXPECT_FALSE(g.itemVisible(itemAt({}, 1), true, 4, 0, nullptr, 0));
}

TEST(DrawLists, MainPassFiltersTranslucencyAndPlanes) {
    Gfx& g = scene();
    DrawItem glass = itemAt({}, 1);
    glass.material.translucent = 1;
    // The fourth argument picks the opaque (0) or the translucent (1) pass, and an item belongs to
    // just one of them.
    EXPECT_FALSE(g.itemVisible(glass, false, 0, 0, nullptr, 0));
    EXPECT_TRUE(g.itemVisible(glass, false, 0, 1, nullptr, 0));
    EXPECT_FALSE(g.itemVisible(itemAt({}, 1), false, 0, 1, nullptr, 0));

    // Normals point inwards, and an item goes only when it lies wholly behind a plane. At x -0.5
    // with radius 1 it still reaches in; at x -2, or at z 102 where the distance is -102 + 100 =
    // -2, it does not.
    const Vec4 planes[2] = {{1, 0, 0, 0}, {0, 0, -1, 100}};  // x >= 0, z <= 100
    EXPECT_TRUE(g.itemVisible(itemAt({-0.5f, 0, 0}, 1), false, 0, 0, planes, 2));
    EXPECT_FALSE(g.itemVisible(itemAt({-2, 0, 0}, 1), false, 0, 0, planes, 2));
    EXPECT_FALSE(g.itemVisible(itemAt({5, 0, 102}, 1), false, 0, 0, planes, 2));
    // The count decides, not the pointer: with 0 planes the item refused above is drawn.
    EXPECT_TRUE(g.itemVisible(itemAt({-2, 0, 0}, 1), false, 0, 0, planes, 0));
}

TEST(DrawLists, VegetationDistances) {
    struct Case {
        uint32_t flags;
        float vegDistance;
        bool shadow;
        float limit;  // drawn out to limit + radius
    };
    // Where flags combine, leaf wins over tree and sway over fan. The leaf and sway limits scale
    // with vegDistance, as in 153 * 2 = 306, and shadows are then capped at 245: the leaf's 306 is
    // cut to that, while the sway's 108 * 0.5 = 54 stays.
    const Case cases[] = {
        {F_TREE, 1, false, 890},          {F_TREE, 1, true, 245},  {F_LEAF | F_TREE, 1, false, 153},
        {F_SWAY | F_FAN, 1, false, 108},  {F_FAN, 1, false, 325},  {F_BOUGH, 1, false, 890},
        {F_LEAF, 2, false, 306},          {F_LEAF, 2, true, 245},  {F_SWAY, 0.5f, true, 54},
    };
    for (const Case& c : cases) {
        Gfx g = scene();
        g.vegDistance = c.vegDistance;
        g.eye = {0, 0, 0};
        // The items move along the sun's axis inside a huge cascade, so the cylinder test passes
        // and only the vegetation distance can refuse them.
        g.sunDir = {1, 0, 0};
        g.cascades[0].sphereCentre = {0, 0, 0};
        g.cascades[0].sphereRadius = 2000;
        // The limit applies to the item's near side, so with radius 5 its centre may stand 5
        // further out. The edge itself is still drawn, and a thousandth beyond it is not.
        float edge = c.limit + 5;
        EXPECT_TRUE(g.itemVisible(itemAt({edge, 0, 0}, 5, c.flags), c.shadow, 0, 0, nullptr, 0)) << c.flags << " " << c.limit;
        EXPECT_FALSE(g.itemVisible(itemAt({edge + 0.001f, 0, 0}, 5, c.flags), c.shadow, 0, 0, nullptr, 0))
            << c.flags << " " << c.limit;
    }
    // A tree 300 m away: drawn, but casts no shadow.
    Gfx g = scene();
    g.sunDir = {0, 1, 0};
    // Centring the cascade on the tree leaves distance as the only reason for refusal: 300 is past
    // 245 + 5 but within 890 + 5.
    g.cascades[0].sphereCentre = {300, 0, 0};
    g.cascades[0].sphereRadius = 10;
    EXPECT_TRUE(g.itemVisible(itemAt({300, 0, 0}, 5, F_TREE), false, 0, 0, nullptr, 0));
    EXPECT_FALSE(g.itemVisible(itemAt({300, 0, 0}, 5, F_TREE), true, 0, 0, nullptr, 0));
}

TEST(DrawLists, DepthOnlyPixelShaderChoice) {
    Gfx g = scene();
    EXPECT_EQ(g.shadowPixelShader(itemAt({}, 1, F_NEEDLE)), 77u);
    // Zero means that depth is written without a pixel shader.
    EXPECT_EQ(g.shadowPixelShader(itemAt({}, 1)), 0u);
    g.gapCount = 1;
    // The first two values are the gap's x and z, which is why the items below stand at x 100, z
    // 50.
    g.gapA[0] = {100, 50, 1, 0};
    DrawItem rider = itemAt({100, 0, 50}, 1);
    rider.boneOffset = 4;
    struct Case {
        DrawItem item;
        uint32_t ps;
    };
    // With radius 1, an item 70.5 from the gap needs the pixel shader and one 71.5 away does not.
    // Pit items and those with bones are exempt even at the gap, but the needle flag outweighs the
    // pit flag. The huge item qualifies by its size, though the gap lies far outside its radius.
    const Case cases[] = {
        {itemAt({100, 0, 50}, 1), 77},        {itemAt({171.5f, 0, 50}, 1), 0},  {itemAt({170.5f, 0, 50}, 1), 77},
        {itemAt({100, 0, 50}, 1, F_PIT), 0},  {rider, 0},                    {itemAt({1e6f, 0, 0}, 2e5f), 77},
        {itemAt({100, 0, 50}, 1, F_PIT | F_NEEDLE), 77},
    };
    for (const Case& c : cases) EXPECT_EQ(g.shadowPixelShader(c.item), c.ps) << c.item.centre.x;
    // The gap's data stays in the array; the count alone switches it off.
    g.gapCount = 0;
    EXPECT_EQ(g.shadowPixelShader(itemAt({100, 0, 50}, 1)), 0u);
}

TEST(DrawLists, FlagsAndTriangleStatistics) {
    Gfx g = scene();
    g.extraFlags = F_MOVING;
    DrawItem d = itemAt({}, 1, F_ROAD);
    EXPECT_EQ(g.drawFlags(d), F_ROAD | F_MOVING);
    // Index 0 is a real texture, bone offset and batch, so each must set its flag; a test for
    // non-zero would lose all three.
    d.material.texture = 0;
    d.boneOffset = 0;
    d.batch = 0;
    EXPECT_EQ(g.drawFlags(d), F_ROAD | F_MOVING | F_TEX | F_SKIN | F_INST);

    DrawItem rider = itemAt({}, 1);
    rider.boneOffset = 3;
    DrawItem batch = itemAt({}, 1);
    batch.batch = 0;
    // Each call adds a different power of ten, so a total shows exactly which calls reached it.
    // Bones count under trisLeaf and a batch under trisSway even without those flags, and tree
    // comes before fan.
    g.countTriangles(rider, false, 10);
    g.countTriangles(batch, false, 100);
    g.countTriangles(itemAt({}, 1, F_TREE | F_FAN), false, 1000);
    g.countTriangles(itemAt({}, 1, F_FAN), false, 10000);
    g.countTriangles(itemAt({}, 1), false, 100000);
    // A shadow draw goes to trisShadow alone: trisLeaf stays at 10 despite the leaf flag.
    g.countTriangles(itemAt({}, 1, F_LEAF), true, 1000000);
    EXPECT_EQ(g.trisLeaf, 10u);
    EXPECT_EQ(g.trisSway, 100u);
    EXPECT_EQ(g.trisTree, 1000u);
    EXPECT_EQ(g.trisFan, 10000u);
    EXPECT_EQ(g.trisOther, 100000u);
    EXPECT_EQ(g.trisMain, 111110u);
    EXPECT_EQ(g.trisShadow, 1000000u);
}

TEST(DrawLists, FarToNearOrders) {
    const Vec3 eye{1, 0, 0};
    // NaN compares false with everything, which breaks the strict ordering std::sort relies on, so
    // such items need a fixed place: the front.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<DrawItem> items;
    for (float x : {3.0f, nan, -20.0f, 1.0f, 8.0f, nan, -4.0f}) items.push_back(itemAt({x, 0, 0}, 1));
    sortItemsFarToNear(items, eye);
    ASSERT_EQ(items.size(), 7u);
    EXPECT_TRUE(std::isnan(items[0].centre.x));
    EXPECT_TRUE(std::isnan(items[1].centre.x));
    // NaN never equals itself, so the ordinary values are compared apart from the first two. Their
    // distances from the eye at x 1 are 21, 7, 5, 2 and 0.
    std::vector<float> rest;
    for (size_t i = 2; i < items.size(); ++i) rest.push_back(items[i].centre.x);
    EXPECT_EQ(rest, (std::vector<float>{-20, 8, -4, 3, 1}));

    std::vector<Part> parts(3);
    // These share the eye's x and differ along y and z, at distances 2, 30 and 5, so the order
    // comes out right only if those axes count too.
    parts[0].posSize = {1, 0, 2, 0.5f};
    parts[1].posSize = {1, 30, 0, 0.5f};
    parts[2].posSize = {1, 0, -5, 0.5f};
    sortParticlesFarToNear(parts, eye);
    EXPECT_EQ(parts[0].posSize.y, 30);
    EXPECT_EQ(parts[1].posSize.z, -5);
    EXPECT_EQ(parts[2].posSize.z, 2);
}
