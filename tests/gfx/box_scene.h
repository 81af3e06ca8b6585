// Scenes made of boxes for the drawing tests and the frame benchmark: meshes built on the CPU,
// handed to the renderer the way world building hands over its own.
#pragma once
#include <cstdint>
#include <vector>

#include "gfx/gfx.h"

// A row of an instance: uniform scale s, translation t, white.
inline Inst scaledRow(float s, const Vec3& t) {
    Inst r;
    r.r0 = {s, 0, 0, t.x};
    r.r1 = {0, s, 0, t.y};
    r.r2 = {0, 0, s, t.z};
    r.color = {1, 1, 1, 1};
    return r;
}

struct BoxMesh {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
};

// An axis-aligned box, each face a grid of cells x cells quads with outward normals,
// counter-clockwise seen from outside. Vertices below the centre follow joint `joint`, those
// above it joint `joint` + 1 when `twoJoints` is set (a body that bends in the middle).
inline void appendBox(BoxMesh& m, const Vec3& centre, const Vec3& half, uint8_t joint = 0, int cells = 1,
                      bool twoJoints = false) {
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const uint32_t row = uint32_t(cells + 1);
    for (int a = 0; a < 3; ++a) {
        for (float side : {1.0f, -1.0f}) {
            Vec3 n = axes[a] * side;
            Vec3 u = axes[(a + 1) % 3] * side, v = axes[(a + 2) % 3];
            uint32_t first = uint32_t(m.vertices.size());
            for (int j = 0; j <= cells; ++j)
                for (int i = 0; i <= cells; ++i) {
                    float cu = 2.0f * float(i) / float(cells) - 1, cv = 2.0f * float(j) / float(cells) - 1;
                    Vertex vx;
                    Vec3 p = n + u * cu + v * cv;
                    vx.position = {centre.x + p.x * half.x, centre.y + p.y * half.y, centre.z + p.z * half.z};
                    vx.normal = n;
                    vx.uv[0] = 0.5f + 0.5f * cu;
                    vx.uv[1] = 0.5f + 0.5f * cv;
                    vx.joints[0] = uint8_t(joint + (twoJoints && p.y > 0 ? 1 : 0));
                    vx.weights[0] = 1;
                    m.vertices.push_back(vx);
                }
            for (uint32_t j = 0; j < uint32_t(cells); ++j)
                for (uint32_t i = 0; i < uint32_t(cells); ++i) {
                    uint32_t q = first + j * row + i;
                    for (uint32_t k : {q, q + 1, q + row + 1, q, q + row + 1, q + row}) m.indices.push_back(k);
                }
        }
    }
}

// A flat square of ground at height 0, cells x cells quads, facing up.
inline BoxMesh groundMesh(float half, int cells) {
    BoxMesh m;
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x) {
            Vertex v;
            v.position = {-half + 2 * half * float(x) / float(cells), 0, -half + 2 * half * float(z) / float(cells)};
            v.normal = {0, 1, 0};
            v.uv[0] = float(x);
            v.uv[1] = float(z);
            m.vertices.push_back(v);
        }
    const uint32_t row = uint32_t(cells + 1);
    for (uint32_t z = 0; z < uint32_t(cells); ++z)
        for (uint32_t x = 0; x < uint32_t(cells); ++x) {
            uint32_t a = z * row + x, b = a + 1, c = a + row, d = c + 1;
            for (uint32_t i : {a, c, d, a, d, b}) m.indices.push_back(i);
        }
    return m;
}

// A draw item of a mesh just added, with its bounding sphere from the renderer's record.
inline DrawItem itemOf(const Gfx& g, int mesh, const Material& material) {
    DrawItem it;
    it.mesh = mesh;
    it.material = material;
    it.centre = g.meshes[size_t(mesh)].centre;
    it.radius = g.meshes[size_t(mesh)].radius;
    return it;
}

// A fresh level of white ground, a square of half width groundHalf, with one white box
// standing on it, both static.
inline void resetToBoxOnGround(Gfx& g, float groundHalf, int groundCells, const Vec3& boxCentre, const Vec3& boxHalf) {
    g.resetLevel();
    g.staticItems.clear();
    g.frameItems.clear();
    Material white;
    white.base = {0.8f, 0.8f, 0.8f, 1};
    BoxMesh ground = groundMesh(groundHalf, groundCells);
    g.staticItems.push_back(itemOf(g, g.addMesh(ground.vertices, ground.indices), white));
    BoxMesh box;
    appendBox(box, boxCentre, boxHalf);
    g.staticItems.push_back(itemOf(g, g.addMesh(box.vertices, box.indices), white));
}

// The pixel of the client-sized frame that shows a world point (row 0 at the top); false
// when it falls outside the frame, x and y set either way.
inline bool clientPixelOf(const Gfx& g, const Vec3& p, int& x, int& y) {
    Mat4 vp = g.proj.mul(g.view);
    float cx = vp.at(0, 0) * p.x + vp.at(0, 1) * p.y + vp.at(0, 2) * p.z + vp.at(0, 3);
    float cy = vp.at(1, 0) * p.x + vp.at(1, 1) * p.y + vp.at(1, 2) * p.z + vp.at(1, 3);
    float cw = vp.at(3, 0) * p.x + vp.at(3, 1) * p.y + vp.at(3, 2) * p.z + vp.at(3, 3);
    x = int((cx / cw * 0.5f + 0.5f) * float(g.clientW));
    y = int((0.5f - cy / cw * 0.5f) * float(g.clientH));
    return x >= 0 && x < g.clientW && y >= 0 && y < g.clientH;
}
