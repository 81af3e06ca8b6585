#include "world/kit/mesh_kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gfx/gfx.h"

namespace {

Vec3 triangleNormal(const Mesh& m, size_t t) {
    const Vec3& a = m.vertices[m.indices[t]].position;
    const Vec3& b = m.vertices[m.indices[t + 1]].position;
    const Vec3& c = m.vertices[m.indices[t + 2]].position;
    return cross(b - a, c - a);
}

bool near(const Vec3& a, const Vec3& b, float eps = 1e-5f) { return (a - b).length() <= eps; }

}  // namespace

TEST(MeshKit, BoxFacesFaceOutwardWithTheirOwnVertices) {
    Mesh box = makeBox(1, 1, 1);
    ASSERT_EQ(box.vertices.size(), 24u);
    ASSERT_EQ(box.indices.size(), 36u);
    for (const Vertex& v : box.vertices) {
        EXPECT_FLOAT_EQ(std::fabs(v.position.x), 0.5f);
        EXPECT_FLOAT_EQ(std::fabs(v.position.y), 0.5f);
        EXPECT_FLOAT_EQ(std::fabs(v.position.z), 0.5f);
    }
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f) {
        for (int k = 0; k < 4; ++k) {
            const Vertex& v = box.vertices[size_t(4 * f + k)];
            EXPECT_TRUE(near(v.normal, normals[f]));
            EXPECT_FLOAT_EQ(dot(v.position, normals[f]), 0.5f);  // on its own face
        }
        // Counter-clockwise seen from outside.
        EXPECT_GT(dot(triangleNormal(box, size_t(6 * f)), normals[f]), 0);
        EXPECT_GT(dot(triangleNormal(box, size_t(6 * f + 3)), normals[f]), 0);
    }
    Mesh slab = makeBox(20.4f, 1.6f, 0.3f);
    EXPECT_FLOAT_EQ(slab.vertices[0].position.x, 10.2f);
}

TEST(MeshKit, CylinderSidesCapsAndCones) {
    Mesh tube = makeCylinder(6, 1, false);
    EXPECT_EQ(tube.vertices.size(), 14u);
    EXPECT_EQ(tube.indices.size(), 36u);
    for (const Vertex& v : tube.vertices) EXPECT_NEAR(v.normal.y, 0, 1e-6f);  // a = 1: vertical sides
    EXPECT_TRUE(near(tube.vertices[12].position, tube.vertices[0].position));  // the seam repeats

    Mesh prism = makeCylinder(6, 1, true);
    EXPECT_EQ(prism.vertices.size(), 14u + 1 + 7);
    EXPECT_EQ(prism.indices.size(), 36u + 18);
    for (size_t t = 36; t < prism.indices.size(); t += 3) EXPECT_GT(triangleNormal(prism, t).y, 0);  // cap faces up

    Mesh cone = makeCylinder(6, 0, true);
    EXPECT_EQ(cone.vertices.size(), 14u);  // no cap on a point
    EXPECT_GT(cone.vertices[0].normal.y, 0.5f);  // tilted upwards
    for (size_t t = 0; t < tube.indices.size(); t += 3) {
        Vec3 n = triangleNormal(tube, t);
        if (n.length() < 1e-6f) continue;
        const Vec3& p = tube.vertices[tube.indices[t]].position;
        EXPECT_GT(dot(n, Vec3{p.x, 0, p.z}), 0) << "side faces outward";
    }
}

TEST(MeshKit, SphereTorusAndStrip) {
    Mesh s = makeSphere();
    EXPECT_EQ(s.vertices.size(), 13u * 19u);
    EXPECT_EQ(s.indices.size(), 12u * 18u * 6u);
    for (const Vertex& v : s.vertices) EXPECT_NEAR(v.position.length(), 1, 1e-5f);

    Mesh t = makeTorus();
    EXPECT_EQ(t.vertices.size(), 49u * 11u);
    EXPECT_EQ(t.indices.size(), 48u * 10u * 6u);
    for (const Vertex& v : t.vertices) {
        EXPECT_LE(std::fabs(v.position.z), 0.065f + 1e-6f);  // in the xy plane
        EXPECT_NEAR(std::hypot(v.position.x, v.position.y), 1, 0.066f);
    }

    Mesh one = makeStrip({{0, 0, 0}}, {{1, 0, 0}}, 1);
    EXPECT_EQ(one.vertices.size(), 2u);
    EXPECT_TRUE(one.indices.empty());
    Mesh road = makeStrip({{-9, 0, 0}, {-9, 0, -2}, {-9, 0, -4}}, {{9, 0, 0}, {9, 0, -2}, {9, 0, -4}}, 0.5f);
    ASSERT_EQ(road.indices.size(), 12u);
    for (const Vertex& v : road.vertices) EXPECT_TRUE(near(v.normal, {0, 1, 0}));  // A on the left faces up
    EXPECT_FLOAT_EQ(road.vertices[5].uv[0], 1);
    EXPECT_FLOAT_EQ(road.vertices[5].uv[1], 1.0f);
}

TEST(MeshKit, SmoothNormalsAndAppend) {
    Mesh m;
    m.addVertex({0, 0, 0}, {}, 0, 0);
    m.addVertex({1, 0, 0}, {}, 0, 0);
    m.addVertex({0, 0, -1}, {}, 0, 0);
    m.addVertex({5, 5, 5}, {1, 0, 0}, 0, 0);  // used by no triangle
    m.indices = {0, 1, 2};
    m.smoothNormals();
    EXPECT_TRUE(near(m.vertices[0].normal, {0, 1, 0}));
    EXPECT_TRUE(near(m.vertices[3].normal, {0, 1, 0}));

    // A mirroring matrix keeps the winding and the indices are offset.
    Mesh target = makeBox(1, 1, 1);
    Mat4 mirror = Mat4::fromTRS({10, 0, 0}, {}, {-2, 1, 1});
    target.append(m, mirror);
    ASSERT_EQ(target.vertices.size(), 28u);
    EXPECT_EQ(target.indices.back(), 26u);
    EXPECT_EQ(target.indices[target.indices.size() - 3], 24u);
    EXPECT_TRUE(near(target.vertices[25].position, {8, 0, 0}));
    Mesh zero;
    zero.addVertex({0, 0, 0}, {0, 1, 0}, 0, 0);
    Mat4 flat;
    flat.m[5] = 0;
    target.append(zero, flat);
    EXPECT_TRUE(near(target.vertices.back().normal, {0, 0, 0}));
}

TEST(MeshKit, LookAtFrameStretchesAUnitShape) {
    Mat4 f = lookAtFrame({1, 2, 3}, {1, 6, 3}, 0.5f);
    EXPECT_TRUE(near(f.transformPoint({0, 0, 0}), {1, 2, 3}));
    EXPECT_TRUE(near(f.transformPoint({0, 1, 0}), {1, 6, 3}));
    EXPECT_NEAR(f.transformDir({1, 0, 0}).length(), 0.5f, 1e-6f);
    EXPECT_NEAR(dot(f.transformDir({1, 0, 0}), f.transformDir({0, 1, 0})), 0, 1e-5f);
    Mat4 slanted = lookAtFrame({0, 0, 0}, {3, 0, 4}, 2);
    EXPECT_TRUE(near(slanted.transformPoint({0, 1, 0}), {3, 0, 4}));
    EXPECT_NEAR(dot(slanted.transformDir({0, 0, 1}), {3, 0, 4}), 0, 1e-4f);
    Mat4 collapsed = lookAtFrame({4, 5, 6}, {4, 5, 6}, 1);
    EXPECT_TRUE(near(collapsed.transformPoint({0.3f, 1, -2}), {4, 5, 6}));
}

TEST(MeshKit, CandyCaneTube) {
    Mesh cane;
    latheCandyCane(cane);
    const size_t rings = 93 + 72 + 12 + 8;
    ASSERT_EQ(cane.vertices.size(), rings * 41);
    EXPECT_EQ(cane.indices.size(), (rings - 1) * 40 * 6);
    float top = 0, right = 0;
    for (const Vertex& v : cane.vertices) {
        top = std::max(top, v.position.y);
        right = std::max(right, v.position.x);
    }
    EXPECT_NEAR(top, 4.6f + 0.85f + 0.27f, 1e-3f);
    EXPECT_NEAR(right, 1.7f + 0.27f, 1e-3f);
    // The shaft's rings sit at radius 0.27 with outward normals; the end closes to a tip.
    for (int i = 0; i < 41; ++i) {
        const Vertex& v = cane.vertices[size_t(41 * 10 + i)];
        EXPECT_NEAR(std::hypot(v.position.x, v.position.z), 0.27f, 1e-5f);
        EXPECT_GT(dot(v.normal, Vec3{v.position.x, 0, v.position.z}), 0);
    }
    for (int i = 0; i < 41; ++i) EXPECT_TRUE(near(cane.vertices[cane.vertices.size() - 1 - size_t(i)].position, {1.7f, 4.05f - 0.27f, 0}, 1e-4f));
    EXPECT_FLOAT_EQ(cane.vertices[41].uv[1], 0.05f);
    for (size_t t = 0; t < cane.indices.size(); t += 3) {
        Vec3 n = triangleNormal(cane, t);
        if (n.length() < 1e-7f) continue;
        EXPECT_GT(dot(n, cane.vertices[cane.indices[t]].normal), 0) << "triangle " << t / 3;
    }
}

TEST(MeshKit, TheCoarserCanesKeepTheShapeWithFewerRingsAndSegments) {
    Mesh fine;
    latheCandyCane(fine);
    struct Level {
        int detail;
        size_t segments, rings, capRings;
        float widest;  // the largest distance of a coarse vertex from the fine tube
    };
    // Shaft ends, every 4th (8th) hook point and the end's foot; 4 (2) of the 8 end rings.
    const Level levels[] = {{1, 12, 2 + 18 + 1, 4, 0.01f}, {2, 6, 2 + 9 + 1, 2, 0.03f}};
    for (const Level& l : levels) {
        Mesh cane;
        latheCandyCane(cane, l.detail);
        const size_t rings = l.rings + l.capRings;
        ASSERT_EQ(cane.vertices.size(), rings * (l.segments + 1)) << l.detail;
        EXPECT_EQ(cane.indices.size(), (rings - 1) * l.segments * 6) << l.detail;
        // Every vertex lies on the fine tube within a centimetre or three, and the stripes'
        // coordinate along the cane is the fine one's at the same place.
        float worst = 0;
        float vMax = 0;
        for (const Vertex& v : cane.vertices) {
            float best = 1e9f;
            for (const Vertex& f : fine.vertices) best = std::min(best, (f.position - v.position).length());
            worst = std::max(worst, best);
            vMax = std::max(vMax, v.uv[1]);
        }
        EXPECT_LT(worst, l.widest + 0.03f) << l.detail;
        EXPECT_FLOAT_EQ(vMax, fine.vertices.back().uv[1]) << l.detail;
        // The end still closes to the fine tip.
        EXPECT_TRUE(near(cane.vertices.back().position, fine.vertices.back().position, 1e-4f));
        for (size_t t = 0; t < cane.indices.size(); t += 3) {
            Vec3 n = triangleNormal(cane, t);
            if (n.length() < 1e-7f) continue;
            EXPECT_GT(dot(n, cane.vertices[cane.indices[t]].normal), 0) << "triangle " << t / 3;
        }
    }
}

TEST(MeshKit, SubdivideRoundsATopAndKeepsTheBase) {
    // A pyramid lump: a square base on the ground, its apex 1 m up, split along a seam (the
    // apex twice, as two vertices).
    Mesh lump;
    int a = lump.addVertex({-1, 0, -1}, {0, 1, 0}, 0, 0), b = lump.addVertex({1, 0, -1}, {0, 1, 0}, 1, 0);
    int c = lump.addVertex({1, 0, 1}, {0, 1, 0}, 1, 1), d = lump.addVertex({-1, 0, 1}, {0, 1, 0}, 0, 1);
    int top1 = lump.addVertex({0, 1, 0}, {0, 1, 0}, 0.5f, 0.5f), top2 = lump.addVertex({0, 1, 0}, {0, 1, 0}, 0.5f, 0.5f);
    lump.indices = {uint32_t(a), uint32_t(top1), uint32_t(b), uint32_t(b), uint32_t(top1), uint32_t(c),
                    uint32_t(c), uint32_t(top2), uint32_t(d), uint32_t(d), uint32_t(top2), uint32_t(a)};
    subdivide(lump);
    EXPECT_EQ(lump.indices.size(), 4u * 3 * 16);
    float peak = 0;
    for (const Vertex& v : lump.vertices) {
        EXPECT_GE(v.position.y, 0);
        if (v.position.y <= 0) {
            EXPECT_TRUE(std::fabs(v.position.x) <= 1 && std::fabs(v.position.z) <= 1);
        }
        peak = std::max(peak, v.position.y);
        EXPECT_GE(v.normal.y, -0.5f);
    }
    EXPECT_LT(peak, 1.0f);  // the point is rounded off
    EXPECT_GT(peak, 0.3f);
    // Base corners stay exactly where they were.
    EXPECT_TRUE(near(lump.vertices[size_t(a)].position, {-1, 0, -1}, 0));
    EXPECT_TRUE(near(lump.vertices[size_t(c)].position, {1, 0, 1}, 0));
    // The two apex copies and every seam midpoint end up identical.
    EXPECT_TRUE(near(lump.vertices[size_t(top1)].position, lump.vertices[size_t(top2)].position, 0));
    EXPECT_TRUE(near(lump.vertices[size_t(top1)].normal, lump.vertices[size_t(top2)].normal, 0));
    for (size_t i = 0; i < lump.vertices.size(); ++i)
        for (size_t j = i + 1; j < lump.vertices.size(); ++j)
            if (near(lump.vertices[i].position, lump.vertices[j].position, 1e-3f)) {
                EXPECT_TRUE(near(lump.vertices[i].position, lump.vertices[j].position, 0));
                EXPECT_TRUE(near(lump.vertices[i].normal, lump.vertices[j].normal, 0));
            }
}

TEST(MeshKit, TheCoarserSnowShapesTakeTheirCornersFromTheSmoothedOne) {
    Mesh lump;
    int a = lump.addVertex({-1, 0, -1}, {0, 1, 0}, 0, 0), b = lump.addVertex({1, 0, -1}, {0, 1, 0}, 1, 0);
    int c = lump.addVertex({1, 0, 1}, {0, 1, 0}, 1, 1), d = lump.addVertex({-1, 0, 1}, {0, 1, 0}, 0, 1);
    int top = lump.addVertex({0, 1, 0}, {0, 1, 0}, 0.5f, 0.5f);
    lump.indices = {uint32_t(a), uint32_t(top), uint32_t(b), uint32_t(b), uint32_t(top), uint32_t(c),
                    uint32_t(c), uint32_t(top), uint32_t(d), uint32_t(d), uint32_t(top), uint32_t(a)};
    Mesh plain = lump;
    subdivide(plain);
    std::vector<Mesh> coarser;
    subdivide(lump, &coarser);
    // The full shape is the one subdivide makes without the coarser copies.
    ASSERT_EQ(lump.vertices.size(), plain.vertices.size());
    EXPECT_EQ(lump.indices, plain.indices);
    for (size_t i = 0; i < lump.vertices.size(); ++i) EXPECT_TRUE(near(lump.vertices[i].position, plain.vertices[i].position, 0));
    ASSERT_EQ(coarser.size(), 2u);
    EXPECT_EQ(coarser[0].indices.size(), 4u * 3 * 4);  // one midpoint pass
    EXPECT_EQ(coarser[1].indices.size(), 4u * 3);      // the lump's own triangles
    EXPECT_EQ(coarser[1].vertices.size(), 5u);         // only the corners it uses
    // Every corner of a coarse copy is a vertex of the smoothed shape, normal and all.
    for (const Mesh& m : coarser)
        for (const Vertex& v : m.vertices) {
            bool found = false;
            for (const Vertex& f : lump.vertices)
                found = found || (near(f.position, v.position, 0) && near(f.normal, v.normal, 0));
            EXPECT_TRUE(found);
        }
    EXPECT_TRUE(near(coarser[1].vertices[0].position, {-1, 0, -1}, 0));
}

namespace {

// A box of side 1 round the origin with every face cut into n x n quads of its own vertices,
// coloured by face: red on +x, blue elsewhere.
Mesh finelyCutBox(int n) {
    Mesh m;
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& nrm : normals) {
        const Vec3 u = std::fabs(nrm.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        const Vec3 w = cross(nrm, u);
        const int first = int(m.vertices.size());
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                const Vec3 p = nrm * 0.5f + u * (float(i) / float(n) - 0.5f) + w * (float(j) / float(n) - 0.5f);
                const int v = m.addVertex(p, nrm, 0, 0);
                const bool red = nrm.x > 0.5f;
                m.vertices[size_t(v)].weights[0] = red ? 1.0f : 0.0f;
                m.vertices[size_t(v)].weights[2] = red ? 0.0f : 1.0f;
            }
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const int a = first + j * (n + 1) + i;
                m.addQuad(a, a + 1, a + n + 2, a + n + 1);
            }
    }
    return m;
}

float largestAxis(const Vec3& p) { return std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}); }

}  // namespace

TEST(MeshKit, ClusteringKeepsCornersFlatSidesEdgesAndColours) {
    const Mesh box = finelyCutBox(10);
    const Mesh coarse = clusteredMesh(box, 0.3f);
    ASSERT_FALSE(coarse.indices.empty());
    EXPECT_LT(coarse.indices.size() * 4, box.indices.size());
    for (const Vertex& v : coarse.vertices) {
        // On the box's own sides: the planes of its faces hold each merged point there.
        EXPECT_NEAR(largestAxis(v.position), 0.5f, 1e-4f);
        // Each side keeps its own normal and colour: no vertex stands for two faces.
        EXPECT_NEAR(largestAxis(v.normal), 1.0f, 1e-5f);
        EXPECT_NEAR(v.normal.length(), 1.0f, 1e-5f);
        const bool red = v.normal.x > 0.5f;
        EXPECT_FLOAT_EQ(v.weights[0], red ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(v.weights[2], red ? 0.0f : 1.0f);
    }
    // Every corner of the box is still there.
    for (float x : {-0.5f, 0.5f})
        for (float y : {-0.5f, 0.5f})
            for (float z : {-0.5f, 0.5f}) {
                bool found = false;
                for (const Vertex& v : coarse.vertices) found = found || near(v.position, {x, y, z}, 1e-4f);
                EXPECT_TRUE(found) << x << " " << y << " " << z;
            }
    // Triangles keep facing outwards and none is drawn twice.
    for (size_t t = 0; t < coarse.indices.size(); t += 3) {
        const Vec3 n = triangleNormal(coarse, t);
        EXPECT_GT(dot(n, coarse.vertices[coarse.indices[t]].normal), 0) << t / 3;
    }
    // Merged whatever its normals and colours, a cube becomes one point.
    const Mesh shape = clusteredMesh(box, 0.3f, MergeKind::ShapeOnly);
    EXPECT_LT(shape.vertices.size(), coarse.vertices.size());
    for (const Vertex& v : shape.vertices) EXPECT_NEAR(largestAxis(v.position), 0.5f, 1e-4f);
    // Skinned, the upper half moved by joint 1 and the lower by joint 2: no merged vertex
    // stands for both, so each follows its own joint as the ones it merges do.
    Mesh skinned = box;
    for (Vertex& v : skinned.vertices) {
        v.joints[0] = v.position.y > 0 ? 1 : 2;
        v.weights[0] = 1;
        v.weights[2] = 0;
    }
    const Mesh posed = clusteredMesh(skinned, 0.3f, MergeKind::Skinned);
    ASSERT_FALSE(posed.indices.empty());
    for (const Vertex& v : posed.vertices) {
        EXPECT_FLOAT_EQ(v.weights[0], 1);
        if (v.joints[0] == 1) {
            EXPECT_GE(v.position.y, 0);
        } else {
            EXPECT_LE(v.position.y, 1e-4f);
        }
    }
}

TEST(MeshKit, CoarserCopiesThinOutStepByStepAndKeepTheirReach) {
    const Mesh sphere = makeSphere();
    const std::vector<Mesh> copies = coarserCopies(sphere, 4);
    ASSERT_GE(copies.size(), 2u);
    const Mesh* finer = &sphere;
    for (const Mesh& c : copies) {
        EXPECT_LE(10 * c.indices.size(), 7 * finer->indices.size());
        EXPECT_GE(c.indices.size(), 12u);
        // A copy is drawn once the finer mesh's triangles shrink under a pixel: by then it
        // strays from the surface by little more than that.
        const float pixel = meshTriangleSize(finer->vertices, finer->indices);
        finer = &c;
        float reach[3] = {0, 0, 0};
        for (const Vertex& v : c.vertices) {
            EXPECT_LE(largestAxis(v.position), 1.0f);  // inside the sphere's box
            EXPECT_NEAR(v.position.length(), 1.0f, 1.5f * pixel);
            reach[0] = std::max(reach[0], std::fabs(v.position.x));
            reach[1] = std::max(reach[1], std::fabs(v.position.y));
            reach[2] = std::max(reach[2], std::fabs(v.position.z));
        }
        for (float r : reach) EXPECT_GE(r, 0.8f);
    }
    // Too few triangles to save any, or a single triangle: no copies.
    EXPECT_TRUE(coarserCopies(makeBox(1, 1, 1), 4).empty());
    Mesh one;
    one.addVertex({0, 0, 0}, {0, 0, 1}, 0, 0);
    one.addVertex({1, 0, 0}, {0, 0, 1}, 0, 0);
    one.addVertex({0, 1, 0}, {0, 0, 1}, 0, 0);
    one.indices = {0, 1, 2};
    EXPECT_TRUE(coarserCopies(one, 4).empty());
    EXPECT_TRUE(clusteredMesh(Mesh{}, 1).indices.empty());
}
