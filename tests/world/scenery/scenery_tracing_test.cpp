// The ray tracer's structures over the dressed default circuit: every static mesh and the two
// merged groups of the static items (as the tracer merges them, with their transforms) answer
// rays as a search over every triangle does.
#include <gtest/gtest.h>

#include <cstring>

#include "gfx/rq/rq_bvh.h"
#include "tests/gfx/rq/rq_soup.h"
#include "tests/world/scenery/scenery_fixture.h"

using namespace scenery_test;

namespace {

struct Tri {
    Vec3 a, b, c;
};

// The view borrows the vectors inside g and the rows array without copying, so both must stay in
// place while it is used. Null rows mean the mesh keeps its own space; otherwise rows points at
// twelve floats, three rows of four.
RqGeometryView viewOf(const Gfx& g, int mesh, const float* rows) {
    RqGeometryView v;
    v.positions = reinterpret_cast<const uint8_t*>(g.cpuVertices[size_t(mesh)].data());
    v.stride = sizeof(Vertex);
    v.vertexCount = uint32_t(g.cpuVertices[size_t(mesh)].size());
    v.indices = g.cpuIndices[size_t(mesh)].data();
    v.indexCount = uint32_t(g.cpuIndices[size_t(mesh)].size());
    v.transform = rows;
    return v;
}

// Row-major 3x4 transform: m[3], m[7] and m[11] hold the translation.
Vec3 moved(const Vec3& p, const float* m) {
    if (!m) return p;
    return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
            m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
}

void appendTriangles(const RqGeometryView& v, std::vector<Tri>& out) {
    // An incomplete triangle at the end is ignored: with 7 indices k takes 0 and 3, and index 6 is
    // left out.
    for (uint32_t k = 0; k + 2 < v.indexCount; k += 3) {
        Vec3 p[3];
        // The 12 bytes are the three position floats, read from the start of each vertex.
        for (int i = 0; i < 3; ++i) std::memcpy(&p[i], v.positions + size_t(v.indices[k + uint32_t(i)]) * v.stride, 12);
        Tri t{moved(p[0], v.transform), moved(p[1], v.transform), moved(p[2], v.transform)};
        // The test runs on the moved corners, so a triangle that its transform flattens is dropped
        // too.
        if (!rqDegenerate(t.a, t.b, t.c)) out.push_back(t);
    }
}

// n rays, half aimed at a random triangle's centre from inside the box around the geometry,
// half in random directions; each checked against every triangle.
void checkRays(const std::vector<uint8_t>& blob, const std::vector<Tri>& tris, int n, uint32_t seed) {
    // Without triangles the modulo below would divide by zero and the hit count could not pass.
    if (tris.empty()) return;
    rq_test::Memory mem;
    uint32_t at = mem.place(blob);
    RqBox box = rqBounds(blob.data());
    // The fixed half unit gives a flat mesh's box some depth: an extent of 0 becomes 1, an extent
    // of 10 becomes 13.
    Vec3 margin = (box.hi - box.lo) * 0.1f + Vec3{0.5f, 0.5f, 0.5f};
    box.lo = box.lo - margin;
    box.hi = box.hi + margin;
    Vec3 size = box.hi - box.lo;
    rq_test::Rand r(seed);
    int hits = 0;
    for (int i = 0; i < n; ++i) {
        RqRay ray;
        ray.origin = {box.lo.x + size.x * r.unit(), box.lo.y + size.y * r.unit(), box.lo.z + size.z * r.unit()};
        if (i % 2 == 0) {
            const Tri& t = tris[size_t(r.engine() % tris.size())];
            Vec3 to = (t.a + t.b + t.c) * (1.0f / 3.0f) - ray.origin;
            // An origin on the centre itself leaves no direction to normalize, so such a ray
            // points up.
            ray.dir = to.lengthSq() > 1e-12f ? normalize(to) : Vec3{0, 1, 0};
        } else {
            ray.dir = r.direction();
        }
        // Starting at tMax makes the search keep only hits strictly inside the ray's range, and
        // afterwards the nearest one.
        float best = ray.tMax;
        bool want = false;
        for (const Tri& t : tris) {
            float d, u, v;
            if (rqIntersectTriangle(ray.origin, ray.dir, t.a, t.b - t.a, t.c - t.a, d, u, v) && d > ray.tMin && d < best) {
                best = d;
                want = true;
            }
        }
        RqHit hit;
        ASSERT_EQ(rqTraceClosest(mem.bytes.data(), at, ray, hit), want) << "ray " << i;
        ASSERT_EQ(rqTraceAny(mem.bytes.data(), at, ray), want) << "ray " << i;
        if (!want) continue;
        ++hits;
        // The tolerance is absolute up to a distance of 1 and relative beyond it: at 50 it is
        // 0.005.
        ASSERT_NEAR(hit.t, best, 1e-4f * std::max(1.0f, best)) << "ray " << i;
    }
    // Guards against rays that nearly all miss, which would agree without testing much. For 200
    // rays more than 50 must hit, and the aimed half alone offers 100 chances.
    EXPECT_GT(hits, n / 4);
}

}  // namespace

TEST(SceneryTracing, EveryStaticMeshAndTheMergedItemsAnswerAsEveryTriangleDoes) {
    auto gfx = dressed(0);
    int meshes = 0;
    for (size_t m = 0; m < gfx->cpuIndices.size(); ++m) {
        if (gfx->cpuIndices[m].empty()) continue;
        // Each mesh is traced in its own space, and its index seeds the rays, so a failure
        // repeats.
        RqGeometryView v = viewOf(*gfx, int(m), nullptr);
        std::vector<uint8_t> blob;
        rqBuildBottom(&v, 1, false, blob);
        std::vector<Tri> tris;
        appendTriangles(v, tris);
        SCOPED_TRACE("mesh " + std::to_string(m));
        checkRays(blob, tris, 200, uint32_t(m));
        ++meshes;
    }
    EXPECT_GT(meshes, 700);

    // The static items in the tracer's two groups: those that cast shadows and those that do not.
    for (int casters = 1; casters >= 0; --casters) {
        std::vector<float> rows;
        std::vector<int> mesh;
        for (const DrawItem& it : gfx->staticItems) {
            // The mesh < 0 check must stay ahead of the cpuIndices lookup, which would otherwise
            // be indexed with a negative number.
            if ((it.castsShadow != 0) != (casters == 1) || it.mesh < 0 || it.material.translucent || it.boneOffset >= 0 ||
                gfx->cpuIndices[size_t(it.mesh)].empty())
                continue;
            // world.m is stored by columns and the view wants rows: the x translation in m[12]
            // lands in the fourth float of the item's twelve.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c) rows.push_back(it.world.m[c * 4 + r]);
            mesh.push_back(it.mesh);
        }
        // The views are made only after rows is complete, because they point into it and a growing
        // vector could move its storage.
        std::vector<RqGeometryView> views;
        std::vector<Tri> tris;
        for (size_t k = 0; k < mesh.size(); ++k) {
            views.push_back(viewOf(*gfx, mesh[k], &rows[k * 12]));
            appendTriangles(views.back(), tris);
        }
        // checkRays returns quietly on an empty list, so a group that lost its items has to fail
        // here.
        ASSERT_GT(tris.size(), 10000u);
        std::vector<uint8_t> blob;
        rqBuildBottom(views.data(), views.size(), false, blob);
        SCOPED_TRACE(casters ? "the casting items" : "the other items");
        checkRays(blob, tris, 1000, 77u + uint32_t(casters));
    }
}
