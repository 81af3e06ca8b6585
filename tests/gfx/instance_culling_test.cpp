// The rows of the instance batches each pass draws, on a renderer without a GL context: every
// instance's own sphere against the view, the band of its batch, the casters a shadow slice
// can do without, and the coarser meshes of far instances.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gfx/frame_stats.h"
#include "gfx/gfx.h"
#include "tests/gfx/box_scene.h"
#include "tests/gfx/culling_scene.h"

namespace {

Inst placedAt(const Vec3& p, float scale = 1) { return scaledRow(scale, p); }

// The batch's casters in slice 0, made 200 m wide round the view with 0.1 m texels under a
// sun straight overhead.
void castersOfOneWideSlice(Gfx& g, int batch, std::vector<DrawItem>& out) {
    g.sunDir = {0, 1, 0};
    g.cascades[0].sphereCentre = {0, 2, -20};
    g.cascades[0].sphereRadius = 100;
    g.cascades[0].texelSize = 0.1f;
    g.frameRows.clear();
    g.cullBatchRows({itemOf(g, batch)}, true, 0, nullptr, 0, out);
}

// The x of a row's translation, for telling the rows drawn apart.
std::vector<float> drawnRows(const Gfx& g, const std::vector<DrawItem>& items, int mesh) {
    std::vector<float> xs;
    for (const DrawItem& it : items)
        if (it.mesh == mesh)
            for (int r = it.frameRow; r < it.frameRow + it.frameRowCount; ++r) xs.push_back(g.frameRows[size_t(r)].r0.w);
    return xs;
}

}  // namespace

TEST(InstanceCulling, AnInstanceSphereFollowsItsRowsScaleAndRoomForSwaying) {
    // Turned a quarter about y and scaled 3: the mesh centre (0, 1, 2) lands at (6, 3, 0) plus
    // the translation (10, 0, -5).
    Inst r;
    r.r0 = {0, 0, 3, 10};
    r.r1 = {0, 3, 0, 0};
    r.r2 = {-3, 0, 0, -5};
    InstanceBound b = instanceBound(r, {0, 1, 2}, 2);
    EXPECT_NEAR(b.centre.x, 16, 1e-5f);
    EXPECT_NEAR(b.centre.y, 3, 1e-5f);
    EXPECT_NEAR(b.centre.z, -5, 1e-5f);
    EXPECT_FLOAT_EQ(b.scale, 3);
    EXPECT_FLOAT_EQ(b.detail, 3);
    EXPECT_FLOAT_EQ(b.radius, 6.25f);
    // A rod 10 m long and 0.1 m thick: its triangles grow as the square root of both.
    Inst rod = placedAt({0, 0, 0});
    rod.r0.x = 0.1f;
    rod.r1.y = 10;
    rod.r2.z = 0.1f;
    EXPECT_FLOAT_EQ(instanceBound(rod, {}, 1).scale, 10);
    EXPECT_NEAR(instanceBound(rod, {}, 1).detail, 1, 1e-5f);
    EXPECT_FLOAT_EQ(detailScale(4, 1, 9), 6);
    // A sheared row takes the Frobenius norm, which no stretch of it exceeds.
    Inst sheared = placedAt({0, 0, 0});
    sheared.r0.y = 1;
    EXPECT_FLOAT_EQ(instanceBound(sheared, {}, 1).scale, std::sqrt(4.0f));
}

TEST(InstanceCulling, AnInstanceJustOutsideTheViewIsNotDrawnAndOneJustInsideIs) {
    Gfx g;
    lookDownMinusZ(g);
    int mesh = addDrawable(g, 1);
    Vec4 planes[5];
    frustumPlanes(g.proj.mul(g.view), planes);
    // Two instances 20 m ahead straddling the left side of the view by 1 cm, counted from the
    // edge of their spheres (mesh sphere plus the room for swaying).
    const Vec4& left = planes[0];
    const float reach = g.meshes[size_t(mesh)].radius + 0.25f;
    auto offLeft = [&](float gap) {
        Vec3 p{0, 2, -20};
        float d = left.x * p.x + left.y * p.y + left.z * p.z + left.w;  // distance inside the plane
        Vec3 n{left.x, left.y, left.z};
        // Centre moved along the plane normal so that its sphere's edge is `gap` outside.
        Vec3 c = p - n * (d + reach + gap);
        return c - g.meshes[size_t(mesh)].centre;  // the row translation giving that centre
    };
    std::vector<Inst> rows = {placedAt(offLeft(0.01f)), placedAt(offLeft(-0.01f)), placedAt({0, 2, -20})};
    int batch = g.addInstances(mesh, Material{}, rows, 1);
    g.uploadInstances();
    std::vector<DrawItem> out;
    g.cullBatchRows({itemOf(g, batch)}, false, -1, planes, 5, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].batch, batch);
    EXPECT_EQ(drawnRows(g, out, mesh), (std::vector<float>{rows[1].r0.w, rows[2].r0.w}));
    // Behind the camera: nothing is left of the batch.
    g.frameRows.clear();
    std::vector<Inst> behind = {placedAt({0, 2, 30})};
    int back = g.addInstances(mesh, Material{}, behind, 1);
    g.uploadInstances();
    g.cullBatchRows({itemOf(g, back)}, false, -1, planes, 5, out);
    EXPECT_TRUE(out.empty());
}

TEST(InstanceCulling, ABatchJustOutsideItsBandIsNotDrawnAndOneJustInsideIs) {
    Gfx g;
    g.eye = {0, 0, 0};
    g.vegDistance = 2;
    InstanceBatch b;
    b.nearDistance = 50;
    b.farDistance = 100;
    struct Case {
        float distance;
        bool drawn;
    };
    const Case cases[] = {{99.99f, false}, {100, true}, {199.98f, true}, {200, false}, {500, false}};
    for (const Case& c : cases) {
        b.reference = {0, 0, c.distance};
        EXPECT_EQ(g.batchInBand(b), c.drawn) << c.distance;
    }
    b.farDistance = 0;  // no band: every distance
    b.reference = {0, 0, 1e6f};
    EXPECT_TRUE(g.batchInBand(b));
}

TEST(InstanceCulling, FarInstancesAreDrawnWithTheCoarserMeshOnceItsTrianglesFallUnderAPixel) {
    Gfx g;
    lookDownMinusZ(g);
    int fine = addDrawable(g, 0.1f);
    int coarse = addDrawable(g, 0.4f);
    ASSERT_TRUE(g.setCoarserMesh(fine, coarse));
    EXPECT_FALSE(g.setCoarserMesh(coarse, fine)) << "a chain never leads back";
    EXPECT_FALSE(g.setCoarserMesh(fine, 7));
    // A right triangle of legs 0.1 m covers as much as a square of 0.0707 m.
    EXPECT_NEAR(g.meshes[size_t(fine)].triangleSize, 0.0707107f, 1e-6f);
    // 180 / tan(0.5) = 329.7 pixels per metre at 1 m: a pixel at 23.3 m.
    EXPECT_EQ(g.meshForDetail(fine, 1.0f / 0.0707f + 0.1f, false), fine);
    EXPECT_EQ(g.meshForDetail(fine, 1.0f / 0.0708f, false), coarse);

    Vec4 planes[5];
    frustumPlanes(g.proj.mul(g.view), planes);
    std::vector<Inst> rows = {placedAt({0, 2, -10}), placedAt({1, 2, -40}), placedAt({2, 2, -15}, 4)};
    int batch = g.addInstances(fine, Material{}, rows, 1);
    g.uploadInstances();
    std::vector<DrawItem> out;
    g.cullBatchRows({itemOf(g, batch)}, false, -1, planes, 5, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].mesh, fine);  // finest first
    EXPECT_EQ(drawnRows(g, out, fine), (std::vector<float>{0, 2}));  // the big one stays fine
    EXPECT_EQ(drawnRows(g, out, coarse), (std::vector<float>{1}));
    // Shadow slices pick by their texel: 0.1 m texels see the fine triangles under one.
    castersOfOneWideSlice(g, batch, out);
    EXPECT_EQ(drawnRows(g, out, coarse), (std::vector<float>{0, 1}));
}

TEST(InstanceCulling, CopiesMadeForShadowsAloneAreNeverDrawnInTheView) {
    Gfx g;
    lookDownMinusZ(g);
    int fine = addDrawable(g, 0.1f);
    int coarse = addDrawable(g, 0.4f);
    ASSERT_TRUE(g.setCoarserMesh(fine, coarse, true));
    EXPECT_EQ(g.meshForDetail(fine, 1.0f, false), fine);
    EXPECT_EQ(g.meshForDetail(fine, 1.0f, true), coarse);
    Vec4 planes[5];
    frustumPlanes(g.proj.mul(g.view), planes);
    int batch = g.addInstances(fine, Material{}, {placedAt({0, 2, -10}), placedAt({1, 2, -40})}, 1);
    g.uploadInstances();
    std::vector<DrawItem> out;
    g.cullBatchRows({itemOf(g, batch)}, false, -1, planes, 5, out);
    EXPECT_EQ(drawnRows(g, out, fine), (std::vector<float>{0, 1}));
    castersOfOneWideSlice(g, batch, out);
    EXPECT_EQ(drawnRows(g, out, coarse), (std::vector<float>{0, 1}));
    // Marked again without the switch, the copy serves the view too.
    ASSERT_TRUE(g.setCoarserMesh(fine, coarse));
    EXPECT_EQ(g.meshForDetail(fine, 1.0f, false), coarse);
}

TEST(InstanceCulling, SingleItemsTakeTheMeshOfTheirChainByWhereTheyComeNearest) {
    Gfx g;
    lookDownMinusZ(g);
    int fine = addDrawable(g, 0.1f);
    int coarse = addDrawable(g, 0.4f);
    int alone = addDrawable(g, 0.1f);
    ASSERT_TRUE(g.setCoarserMesh(fine, coarse));
    g.cascades[1].texelSize = 0.1f;
    g.cascades[2].texelSize = 0.03f;
    g.cascades[3].texelSize = 0.05f;
    // A pixel covers 0.0707 m at 23.3 m (329.7 pixels a metre at 1 m).
    struct Case {
        int mesh;
        Vec3 centre;
        float radius, scale;
        bool shadow;
        int cascade;
        int drawn;
        const char* why;
    };
    const Case cases[] = {
        {fine, {0, 2, -10}, 0.1f, 1, false, -1, fine, "near"},
        {fine, {0, 2, -40}, 0.1f, 1, false, -1, coarse, "far"},
        {fine, {0, 2, -40}, 30, 1, false, -1, fine, "far, but its near end is 10 m away"},
        {fine, {0, 2, -40}, 0.1f, 4, false, -1, fine, "far, but four times as large"},
        {fine, {0, 2, -10}, 0.1f, 1, true, 1, coarse, "near, in a slice of 0.1 m texels"},
        {fine, {0, 2, -10}, 0.1f, 1, true, 2, fine, "near, in a slice of 0.03 m texels"},
        {fine,
         {0, 2, -10},
         0.1f,
         1,
         true,
         3,
         coarse,
         "its triangles cover 1.4 texels of 0.05 m, under the two of a caster"},
        {alone, {0, 2, -400}, 0.1f, 1, false, -1, alone, "without a chain"},
    };
    for (const Case& c : cases) {
        DrawItem it;
        it.mesh = c.mesh;
        it.world = Mat4::fromTRS(c.centre, Quat{}, {c.scale, c.scale, c.scale});
        it.centre = c.centre;
        it.radius = c.radius;
        EXPECT_EQ(g.itemDetailMesh(it, c.shadow, c.cascade), c.drawn) << c.why;
    }
    // A batch item's mesh was chosen with its rows.
    DrawItem batchItem;
    batchItem.mesh = fine;
    batchItem.batch = 0;
    batchItem.centre = {0, 2, -400};
    batchItem.radius = 0.1f;
    EXPECT_EQ(g.itemDetailMesh(batchItem, false, -1), fine);
}

TEST(InstanceCulling, ShadowSlicesLeaveOutCastersWhoseShadowMissesWhatTheyServe) {
    Gfx g;
    lookDownMinusZ(g);
    g.shadowSize = 1024;
    g.sunDir = normalize(Vec3{0, 1, 1});  // behind the camera, high: shadows fall ahead
    g.fitCascades();
    g.shadowFloor = 0;
    struct Case {
        Vec3 centre;
        float radius;
        int cascade;
        bool drawn;
        const char* why;
    };
    const Case cases[] = {
        {{0, 6, 8}, 0.5f, 0, false, "behind the eye, its shadow reaches the ground behind it too"},
        {{0, 10, 2}, 0.5f, 0, true, "behind the eye, its shadow falls into view"},
        {{15, 2, -1}, 0.5f, 0, false, "beside the view near the eye"},
        {{30, 2, -8}, 0.5f, 1, false, "beside the view"},
        {{0, 2, -40}, 0.5f, 1, true, "in the slice"},
        {{0, 2, -60}, 1.5f, 3, false, "its whole shadow stays nearer than the far slice begins"},
        {{0, 2, -300}, 2.0f, 3, true, "in the far slice"},
        {{0, 2, -300}, 0.2f, 3, false, "narrower than a texel of the far slice"},
    };
    for (const Case& c : cases) EXPECT_EQ(g.casterInCascade(c.centre, c.radius, c.cascade), c.drawn) << c.why;
    // With no floor known a shadow runs on without end, towards and into the view.
    g.shadowFloor = -1e30f;
    EXPECT_TRUE(g.casterInCascade({0, 6, 8}, 0.5f, 0));
    EXPECT_TRUE(g.casterInCascade({0, 2, -60}, 1.5f, 3));
}

TEST(InstanceCulling, TheCellsOfOneModelGoOutAsOneDraw) {
    Gfx g;
    lookDownMinusZ(g);
    int mesh = addDrawable(g, 1);
    Vec4 planes[5];
    frustumPlanes(g.proj.mul(g.view), planes);
    Material red;
    red.base = {1, 0, 0, 1};
    int a = g.addInstances(mesh, Material{}, {placedAt({0, 2, -10})}, 1);
    int b = g.addInstances(mesh, red, {placedAt({1, 2, -10})}, 1);
    int c = g.addInstances(mesh, Material{}, {placedAt({2, 2, -10}), placedAt({3, 2, -10})}, 1);
    g.uploadInstances();
    std::vector<DrawItem> out;
    DrawItem redItem = itemOf(g, b);
    redItem.material = red;
    g.cullBatchRows({itemOf(g, a), redItem, itemOf(g, c)}, false, -1, planes, 5, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].batch, a);
    EXPECT_EQ(out[0].frameRowCount, 3);  // the first and third batch's rows, in batch order
    EXPECT_EQ(g.frameRows[size_t(out[0].frameRow) + 1].r0.w, 2);
    EXPECT_EQ(out[1].batch, b);
    EXPECT_EQ(out[1].frameRowCount, 1);
}
