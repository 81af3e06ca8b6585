/*
 * Runs the helpers that turn meshes, materials and transforms into draw lists on a bare Gfx, then
 * reads back what they left there. Grid rows come out as batches pointing into instRows, static
 * meshes and ribbons as staticItems whose mesh number indexes both meshes and cpuVertices, and
 * named models as frameItems. A Gfx serves one test or one case, so its lists start empty; the
 * model registry lives outside it and has to be cleared by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "gfx/gfx.h"
#include "gfx/records/shader_interface.h"
#include "world/kit/instance_grid.h"
#include "world/kit/mesh_kit.h"
#include "world/kit/model_registry.h"
#include "world/kit/static_items.h"

namespace {
// A renderer without a device keeps its lists, which is all these tests read.
std::unique_ptr<Gfx> bareGfx() { return std::make_unique<Gfx>(); }

// A pure translation; x comes back as r0.w of the instance row, which tells the rows apart.
Mat4 at(float x, float z) { return Mat4::fromTRS({x, 0, z}, {}, {1, 1, 1}); }
}  // namespace

// The x values straddle 0 and 300: -0.5 falls in cell -1, 299.9 and 299.0 share cell 0, 300.1 is
// in cell 1. Rounding towards zero would put -0.5 in cell 0 too and leave two cells.
TEST(InstanceGrid, CellsByTrueFloorFlushInOrder) {
    auto gfx = bareGfx();
    int mesh = uploadMesh(makeBox(1, 1, 1), *gfx);
    InstanceGrid grid;
    grid.add(at(300.1f, 5), {1, 1, 1, 1});
    grid.add(at(299.9f, 5), {0.5f, 0.5f, 0.5f, 1});
    grid.add(at(-0.5f, 5), {1, 1, 1, 1});
    grid.add(at(299.0f, 7), {1, 1, 1, 1});
    EXPECT_EQ(grid.cells.size(), 3u);
    EXPECT_EQ(grid.cells.begin()->first, (std::pair<int32_t, int32_t>{-1, 0}));
    EXPECT_EQ(grid.rowCount(), 4u);
    // One batch per cell in key order, not in the order added: 300.1 went in first but comes out
    // in batch 2.
    grid.flush(*gfx, mesh, Material{}, 1);
    EXPECT_TRUE(grid.cells.empty());
    ASSERT_EQ(gfx->batches.size(), 3u);
    EXPECT_EQ(gfx->batches[1].rowCount, 2);  // the two rows of cell 0, in the order added
    const Inst& first = gfx->instRows[size_t(gfx->batches[1].firstRow)];
    EXPECT_FLOAT_EQ(first.r0.w, 299.9f);
    EXPECT_FLOAT_EQ(first.color.x, 0.5f);
    EXPECT_FLOAT_EQ(gfx->instRows[size_t(gfx->batches[2].firstRow)].r0.w, 300.1f);
}

TEST(StaticItems, MaterialMeshItemAndRibbonChunks) {
    // The base colour is converted to linear: 0.5 to the power 2.2 is 0.2176.
    Material m = makeMaterial({0.5f, 0.5f, 0.5f}, 0.4f, 0.2f, 3, 0.25f, F_ROAD);
    EXPECT_NEAR(m.base.x, 0.2176f, 1e-4f);
    EXPECT_FLOAT_EQ(m.base.w, 1);
    EXPECT_EQ(m.texture, 3);
    EXPECT_EQ(m.flags, uint32_t(F_ROAD));
    EXPECT_EQ(m.twoSided, 1);
    EXPECT_EQ(m.translucent, 0);

    auto gfx = bareGfx();
    addMeshItem(*gfx, Mesh{}, m, 1);
    EXPECT_TRUE(gfx->staticItems.empty());
    addMeshItem(*gfx, makeBox(2, 4, 4), m, 0);
    ASSERT_EQ(gfx->staticItems.size(), 1u);
    EXPECT_FLOAT_EQ(gfx->staticItems[0].radius, 3.5f);  // (diagonal 6 + 1) / 2
    EXPECT_EQ(gfx->staticItems[0].castsShadow, 0);

    auto line = [](int n, float x) {
        std::vector<Vec3> p;
        for (int i = 0; i < n; ++i) p.push_back({x, 0, -float(i)});
        return p;
    };
    // Chunks of 48 spans share their border point: 49 points fill one, 50 leave points 48 and 49
    // for a second, 98 need a third of 2 points. A single point has no span and gives no item,
    // though addRibbon still returns 1.
    struct Case {
        int points, items, lastPoints;
    } cases[] = {{1, 0, 0}, {2, 1, 2}, {49, 1, 49}, {50, 2, 2}, {97, 2, 49}, {98, 3, 2}};
    for (const Case& c : cases) {
        auto g = bareGfx();
        EXPECT_EQ(addRibbon(*g, line(c.points, -1), line(c.points, 1), 0.5f, m, 0, 48), c.points);
        ASSERT_EQ(g->staticItems.size(), size_t(c.items)) << c.points;
        if (!c.items) continue;
        const std::vector<Vertex>& last = g->cpuVertices[size_t(g->staticItems.back().mesh)];
        EXPECT_EQ(last.size(), size_t(2 * c.lastPoints));
        // v runs on across the chunks: the last chunk's last pair ends at (points - 1) * step.
        EXPECT_FLOAT_EQ(last.back().uv[1], float(c.points - 1) * 0.5f);
    }
}

// A coarser copy keeps the first point, every second or fourth one and the last: 10 points thin to
// 0, 2, 4, 6, 8, 9 and then to 0, 4, 8, 9. The cases include the limits: 4 points get no copy, 5
// get one, 8 still one, 9 two.
TEST(StaticItems, FarRibbonChunksTakeEverySecondAndFourthPoint) {
    const Material m = makeMaterial({1, 1, 1}, 0.5f, 0, -1, 0, 0);
    // A quarter circle of radius 30 m, a point every 1.4 m or so.
    auto arc = [](int n, float radius) {
        std::vector<Vec3> p;
        for (int i = 0; i < n; ++i) {
            // On a curve the average of points 0 and 2 is not point 1, so a copy made by averaging
            // fails the search below.
            const float t = float(i) * 0.047f;
            p.push_back({radius * std::cos(t), 0, radius * std::sin(t)});
        }
        return p;
    };
    struct Case {
        int points;
        std::vector<size_t> chain;  // points of the chunk and of each coarser copy
    } cases[] = {{2, {2}}, {4, {4}}, {5, {5, 3}}, {8, {8, 5}}, {9, {9, 5, 3}}, {10, {10, 6, 4}}, {49, {49, 25, 13}}};
    for (const Case& c : cases) {
        auto g = bareGfx();
        addRibbon(*g, arc(c.points, 30), arc(c.points, 31), 0.5f, m, 0, 48);
        ASSERT_EQ(g->staticItems.size(), 1u);
        const std::vector<Vertex>& full = g->cpuVertices[size_t(g->staticItems[0].mesh)];
        std::vector<size_t> chain;
        // The copies hang off the chunk's mesh through coarser, not as items of their own; a
        // negative number ends the chain.
        for (int mesh = g->staticItems[0].mesh; mesh >= 0; mesh = g->meshes[size_t(mesh)].coarser) {
            const std::vector<Vertex>& v = g->cpuVertices[size_t(mesh)];
            chain.push_back(v.size() / 2);
            EXPECT_EQ(g->meshes[size_t(mesh)].casterOnly, 0);
            // The copy's ends are the chunk's, and each of its points is one of the chunk's
            // with the same texture coordinates.
            EXPECT_EQ(v.front().position.x, full.front().position.x);
            EXPECT_EQ(v.back().position.z, full.back().position.z);
            EXPECT_FLOAT_EQ(v.back().uv[1], float(c.points - 1) * 0.5f);
            for (const Vertex& p : v) {
                bool found = false;
                for (const Vertex& f : full)
                    found = found || (f.position.x == p.position.x && f.position.z == p.position.z &&
                                      f.uv[0] == p.uv[0] && f.uv[1] == p.uv[1]);
                EXPECT_TRUE(found) << c.points;
            }
        }
        EXPECT_EQ(chain, c.chain) << c.points;
    }
}

TEST(ModelRegistry, DrawModelCarriesTheTemplateAndItsRealExtent) {
    clearModelRegistry();
    auto gfx = bareGfx();
    Mesh tall = makeBox(2, 30, 2);
    for (Vertex& v : tall.vertices) v.position.y += 15;  // a 30 m structure standing on its origin
    // A reference to the stored entry, so filling t fills the template drawModel looks up.
    DrawItem& t = modelRegistryEntry("Tower");
    t.mesh = uploadMesh(tall, *gfx);
    t.material.emissive = {2, 4, 6};
    t.centre = gfx->meshes[size_t(t.mesh)].centre;
    t.radius = gfx->meshes[size_t(t.mesh)].radius;

    drawModel(*gfx, "Nowhere", at(0, 0), 1);
    EXPECT_TRUE(gfx->frameItems.empty());
    EXPECT_EQ(missingModelNames().count("Nowhere"), 1u);
    drawModel(*gfx, "Nowhere", at(0, 0), 1);
    EXPECT_EQ(missingModelNames().count("Nowhere"), 1u);  // a set: logged once

    // Doubled in height to 60 m and then tilted, the structure needs a centre and radius worked
    // out from the world matrix, not the template's.
    Mat4 world = Mat4::fromTRS({100, 0, 50}, Quat::fromAxisAngle({1, 0, 0}, 0.7f), {1, 2, 1});
    drawModel(*gfx, "Tower", world, 0.5f);
    ASSERT_EQ(gfx->frameItems.size(), 1u);
    const DrawItem& item = gfx->frameItems[0];
    EXPECT_EQ(item.mesh, t.mesh);
    // The last argument, 0.5, scales the glow in the item's own copy: 4 becomes 2.
    EXPECT_FLOAT_EQ(item.material.emissive.y, 2);
    EXPECT_FLOAT_EQ(item.world.m[12], 100);
    for (const Vertex& v : tall.vertices)
        EXPECT_LE((world.transformPoint(v.position) - item.centre).length(), item.radius * 1.0001f);
    EXPECT_FLOAT_EQ(modelRegistry.at("Tower").material.emissive.y, 4);  // the template is untouched
    clearModelRegistry();
    EXPECT_TRUE(modelRegistry.empty());
}
