// The ray-query layer's structures on the CPU: traversal of bottom and top levels against a
// brute-force search over every triangle, the empty and degenerate cases, and the bounds the
// builder promises (sizes, depth).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gfx/rq/rq_bvh.h"
#include "tests/gfx/rq/rq_soup.h"

using namespace rq_test;

namespace {

// The header is copied out with memcpy because the blob is plain bytes, with no alignment promised
// for a struct read in place. The blob must hold at least one whole header.
RqHeader headerOf(const std::vector<uint8_t>& blob) {
    RqHeader h;
    std::memcpy(&h, blob.data(), sizeof h);
    return h;
}

// The deepest node chain of a structure, counting the root as 1.
int depthOf(const std::vector<uint8_t>& blob, uint32_t node = 0) {
    RqHeader h = headerOf(blob);
    RqNode n;
    std::memcpy(&n, blob.data() + h.nodesAt + node * sizeof(RqNode), sizeof n);
    int d = 0;
    // A child with a count of zero is an inner node and its ref is a node index to descend into. A
    // nonzero count marks a leaf, which ends the chain, and kRqEmpty marks a side with nothing on
    // it.
    if (n.count0 == 0 && n.ref0 != kRqEmpty) d = std::max(d, depthOf(blob, n.ref0));
    if (n.count1 == 0 && n.ref1 != kRqEmpty) d = std::max(d, depthOf(blob, n.ref1));
    return d + 1;
}

}  // namespace

TEST(RqBottomLevel, ClosestAndAnyHitsMatchBruteForceOnRandomSoups) {
    for (int n : {1, 2, 5, 37, 600, 3000}) {
        // The seed depends only on the triangle count, so a failing size can be rerun with the
        // same soup and rays.
        Rand r(uint32_t(1000 + n));
        Soup soup = randomSoup(r, n, 10);
        RqGeometryView g = soup.view();
        std::vector<uint8_t> blob;
        // Even counts build with the update flag on and odd ones with it off, so both layouts are
        // traced. The size bound below has to be asked for with the same flag.
        rqBuildBottom(&g, 1, n % 2 == 0, blob);
        EXPECT_LE(blob.size(), rqBottomSize(uint64_t(n), n % 2 == 0));
        Memory mem;
        uint32_t at = mem.place(blob);
        int hits = 0;
        for (const RqRay& ray : randomRays(r, 3000, 10)) {
            float want = 0;
            bool brute = bruteClosest(soup, ray.origin, ray.dir, ray.tMin, ray.tMax, want);
            RqHit hit;
            bool got = rqTraceClosest(mem.bytes.data(), at, ray, hit);
            ASSERT_EQ(got, brute) << n << " triangles";
            ASSERT_EQ(rqTraceAny(mem.bytes.data(), at, ray), brute) << n << " triangles";
            if (!got) continue;
            ++hits;
            // Distance is compared with a tolerance, and the triangle number is not compared with
            // the search at all, since two triangles may lie at nearly the same distance.
            EXPECT_NEAR(hit.t, want, 1e-4f);
            // The reported triangle is one that lies at that distance.
            ASSERT_LT(hit.primitive * 3 + 2, soup.indices.size());
            Vec3 a = soup.positions[soup.indices[hit.primitive * 3]];
            Vec3 b = soup.positions[soup.indices[hit.primitive * 3 + 1]];
            Vec3 c = soup.positions[soup.indices[hit.primitive * 3 + 2]];
            float t, u, v;
            // Running the intersection again on the named triangle, with the same corner order and
            // edges, must give exactly the same t, u and v. Changing the order of operations on
            // either side can break these equalities.
            ASSERT_TRUE(rqIntersectTriangle(ray.origin, ray.dir, a, b - a, c - a, t, u, v));
            EXPECT_EQ(t, hit.t);
            EXPECT_EQ(u, hit.u);
            EXPECT_EQ(v, hit.v);
        }
        // Without a floor on the hits, a test where every ray misses would still agree with the
        // search. Small soups are left out because few rays may meet them.
        if (n >= 600) {
            EXPECT_GT(hits, 300) << "the rays find the soup";
        }
    }
}

TEST(RqBottomLevel, EmptyDegenerateAndInactiveTrianglesAreNeverHit) {
    RqRay down;
    // The ray falls from y = 5 onto the point (0.25, 0, 0.25), which lies inside the sound
    // triangle added later, so a miss before then is due to the input and not to the aim.
    down.origin = {0.25f, 5, 0.25f};
    down.dir = {0, -1, 0};
    // No geometry, then a triangle with a repeated corner, one on a line, one with an index
    // past its vertices and one with a position that is not a number.
    std::vector<Vec3> p = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {2, 0, 0}, {0, 0, NAN}};
    std::vector<uint32_t> idx = {0, 0, 2, 0, 1, 3, 0, 1, 9, 0, 1, 4};
    RqGeometryView g;
    g.positions = reinterpret_cast<const uint8_t*>(p.data());
    g.vertexCount = uint32_t(p.size());
    g.indices = idx.data();
    // A count of 0 gives a geometry without triangles, and 12 gives the four unusable ones.
    for (uint32_t count : {0u, 12u}) {
        g.indexCount = count;
        std::vector<uint8_t> blob;
        rqBuildBottom(&g, 1, true, blob);
        Memory mem;
        uint32_t at = mem.place(blob);
        RqHit hit;
        EXPECT_FALSE(rqTraceClosest(mem.bytes.data(), at, down, hit));
        EXPECT_FALSE(rqTraceAny(mem.bytes.data(), at, down));
        // Empty bounds are required only for the zero count; with twelve indices the condition
        // holds whatever the bounds are.
        EXPECT_TRUE(rqBounds(blob.data()).empty() || count > 0);
    }
    // The same vertices with one sound triangle: found, with the inactive ones left out.
    idx.insert(idx.end(), {0, 2, 1});
    // The insert may have moved the vector's storage, so the view needs the new pointer before it
    // is built again.
    g.indices = idx.data();
    g.indexCount = uint32_t(idx.size());
    std::vector<uint8_t> blob;
    rqBuildBottom(&g, 1, false, blob);
    EXPECT_EQ(headerOf(blob).primCount, 1u) << "only the sound triangle is kept";
    Memory mem;
    uint32_t at = mem.place(blob);
    RqHit hit;
    ASSERT_TRUE(rqTraceClosest(mem.bytes.data(), at, down, hit));
    EXPECT_EQ(hit.t, 5.0f);
    // The primitive number counts triples in the index buffer, not the triangles kept: the sound
    // one uses indices 12 to 14, so it is number 4 although it is the only one stored.
    EXPECT_EQ(hit.primitive, 4u);
    // A ray in the triangle's plane does not hit it.
    RqRay flat;
    flat.origin = {-1, 0, 0.25f};
    flat.dir = {1, 0, 0};
    EXPECT_FALSE(rqTraceAny(mem.bytes.data(), at, flat));
}

TEST(RqBottomLevel, GeometriesWithTransformsNameTheirGeometry) {
    Rand r(7);
    Soup soup = randomSoup(r, 50, 2);
    RqGeometryView g[3] = {soup.view(), soup.view(), soup.view()};
    // Each transform is three rows of four, with the translation in elements 3, 7 and 11. Copy 0
    // stays in place, copy 1 moves 20 along x, and copy 2 is doubled in size and moved by -20.
    const float shift[3][12] = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0},
                                {1, 0, 0, 20, 0, 1, 0, 0, 0, 0, 1, 0},
                                {2, 0, 0, -20, 0, 2, 0, 0, 0, 0, 2, 0}};
    for (int i = 0; i < 3; ++i) g[i].transform = shift[i];
    std::vector<uint8_t> blob;
    rqBuildBottom(g, 3, false, blob);
    Memory mem;
    uint32_t at = mem.place(blob);
    for (int i = 0; i < 3; ++i) {
        float s = shift[i][0], tx = shift[i][3];
        for (const RqRay& local : randomRays(r, 300, 2)) {
            // The ray in world space over copy i only: x shifted away from the other copies.
            RqRay ray = local;
            ray.origin = {local.origin.x * s + tx, local.origin.y * s, local.origin.z * s};
            ray.dir = {local.dir.x, local.dir.y, local.dir.z};
            // The direction is not scaled, so distances grow with the copy: a local hit at 1.5
            // lies at 3 in copy 2. The local range is cut at 2.5, here and in the search below, to
            // keep the ray near its own copy.
            ray.tMax = std::min(local.tMax, 2.5f) * s;
            ray.tMin = local.tMin * s;
            float want = 0;
            if (!bruteClosest(soup, local.origin, local.dir, local.tMin, std::min(local.tMax, 2.5f), want)) continue;
            RqHit hit;
            ASSERT_TRUE(rqTraceClosest(mem.bytes.data(), at, ray, hit));
            EXPECT_EQ(hit.geometry, uint32_t(i));
            EXPECT_NEAR(hit.t, want * s, 1e-4f * s);
        }
    }
}

TEST(RqTopLevel, InstancesWithTransformsAndMasksMatchBruteForce) {
    Rand r(11);
    // The third soup has no triangles, so a third of the instances point at an empty structure.
    Soup soups[3] = {randomSoup(r, 200, 1.5f), randomSoup(r, 40, 1.0f), Soup{}};
    Memory mem;
    uint32_t blas[3];
    RqBox bounds[3];
    for (int i = 0; i < 3; ++i) {
        RqGeometryView g = soups[i].view();
        std::vector<uint8_t> blob;
        rqBuildBottom(&g, 1, false, blob);
        blas[i] = mem.place(blob);
        bounds[i] = rqBounds(blob.data());
    }
    // 60 instances on a grid, turned and scaled, masks 1, 2 or 3; one points at no structure.
    std::vector<RqInstance> inst;
    std::vector<RqBox> boxes;
    for (int k = 0; k < 60; ++k) {
        float rows[12];
        // The grid has eight columns 3 apart and rows 2 apart. Instance 13 lands in column 5, row
        // 1, at x = 3 and y = -5, with scale 0.5 + 0.1 * 6 = 1.1.
        rowsOf(0.37f * float(k), 0.5f + 0.1f * float(k % 7), {float(k % 8) * 3.0f - 12, float(k / 8) * 2.0f - 7, r.range(-3, 3)},
               rows);
        uint32_t mask = uint32_t(1 + k % 3);
        // The id is 100 more than the index, so a hit that mixes up the two fails below. Instance
        // 13 gets structure 0 but keeps a box, so traversal can reach it and must pass over it.
        inst.push_back(rqInstance(rows, uint32_t(100 + k), mask, 1, k == 13 ? 0 : blas[k % 3], uint32_t(k)));
        boxes.push_back(rqTransformBox(bounds[k % 3], rows));
    }
    std::vector<uint8_t> top;
    rqBuildTop(inst.data(), boxes.data(), inst.size(), top);
    EXPECT_LE(top.size(), rqTopSize(inst.size()));
    uint32_t tlas = mem.place(top);

    int hits = 0;
    for (RqRay ray : randomRays(r, 3000, 12)) {
        ray.mask = uint32_t(1 + r.engine() % 3);
        // The best distance so far is passed on as the far limit, so a later instance replaces it
        // only with a nearer hit.
        float best = ray.tMax;
        int bestInstance = -1;
        for (int k = 0; k < 60; ++k) {
            if (!(inst[size_t(k)].mask & ray.mask) || k == 13) continue;
            const float* m = inst[size_t(k)].worldToObject;
            Vec3 o{m[0] * ray.origin.x + m[1] * ray.origin.y + m[2] * ray.origin.z + m[3],
                   m[4] * ray.origin.x + m[5] * ray.origin.y + m[6] * ray.origin.z + m[7],
                   m[8] * ray.origin.x + m[9] * ray.origin.y + m[10] * ray.origin.z + m[11]};
            // The direction takes no translation and is not normalized again. That keeps t the
            // same in world and object space, so distances from instances of different scale can
            // be compared directly.
            Vec3 d{m[0] * ray.dir.x + m[1] * ray.dir.y + m[2] * ray.dir.z,
                   m[4] * ray.dir.x + m[5] * ray.dir.y + m[6] * ray.dir.z,
                   m[8] * ray.dir.x + m[9] * ray.dir.y + m[10] * ray.dir.z};
            float t;
            if (bruteClosest(soups[k % 3], o, d, ray.tMin, best, t)) {
                best = t;
                bestInstance = k;
            }
        }
        RqHit hit;
        bool got = rqTraceClosest(mem.bytes.data(), tlas, ray, hit);
        ASSERT_EQ(got, bestInstance >= 0);
        ASSERT_EQ(rqTraceAny(mem.bytes.data(), tlas, ray), got);
        if (!got) continue;
        ++hits;
        EXPECT_NEAR(hit.t, best, 1e-4f);
        EXPECT_EQ(hit.instanceIndex, uint32_t(bestInstance));
        EXPECT_EQ(hit.instanceId, uint32_t(100 + bestInstance));
    }
    EXPECT_GT(hits, 100);

    // A top level over nothing is empty.
    std::vector<uint8_t> none;
    // Null arrays are accepted when the count is zero, and the result can still be placed and
    // traced.
    rqBuildTop(nullptr, nullptr, 0, none);
    uint32_t noneAt = mem.place(none);
    RqRay any;
    any.dir = {0, 0, 1};
    EXPECT_FALSE(rqTraceAny(mem.bytes.data(), noneAt, any));
}

TEST(RqBuild, DepthStaysWithinTheTraversalStacksOnSkewedInput) {
    // Triangles whose sizes double along x: the surface-area cost peels one off at a time.
    Soup s;
    for (int i = 0; i < 4000; ++i) {
        // The power of two repeats every 20 triangles: i = 19 gives 524288 + 19, and i = 20 drops
        // back to 1 + 20. The coordinates stay below 2^24, where a float holds whole numbers
        // exactly, so x and x + 1 stay distinct and no triangle collapses.
        float x = std::ldexp(1.0f, i % 20) + float(i);
        uint32_t first = uint32_t(s.positions.size());
        s.positions.insert(s.positions.end(), {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, float(i)}});
        s.indices.insert(s.indices.end(), {first, first + 1, first + 2});
    }
    RqGeometryView g = s.view();
    std::vector<uint8_t> blob;
    rqBuildBottom(&g, 1, true, blob);
    EXPECT_LE(depthOf(blob), kRqMaxDepth);
    RqHeader h = headerOf(blob);
    EXPECT_EQ(h.primCount, 4000u);
    // A binary tree with two filled sides at each split has one leaf more than it has inner nodes,
    // as 3 nodes have 4 leaves.
    EXPECT_EQ(h.nodeCount + 1, h.leafCount) << "every split has two non-empty sides";
    EXPECT_EQ(h.flags, kRqAllowUpdate);
    // Every triangle in exactly one leaf.
    std::vector<int> seen(4000, 0);
    for (uint32_t l = 0; l < h.leafCount; ++l) {
        RqLeaf leaf;
        std::memcpy(&leaf, blob.data() + h.leavesAt + l * sizeof leaf, sizeof leaf);
        for (uint32_t i = 0; i < leaf.count; ++i) {
            RqTriangle t;
            // A leaf names a run in the stored triangle array, which the build may reorder; the
            // primitive field leads back to the input number. A lost triangle leaves a count of 0
            // and a repeated one gives 2.
            std::memcpy(&t, blob.data() + h.primsAt + (leaf.first + i) * sizeof t, sizeof t);
            ++seen[t.primitive];
        }
    }
    for (int c : seen) ASSERT_EQ(c, 1);
}
