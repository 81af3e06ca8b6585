// What the tests of the instance culling share, on a renderer without a GL context: a mesh
// the culling can draw, a camera straight down -z and the draw item of a batch.
#pragma once
#include <vector>

#include "gfx/gfx.h"

// A mesh the culling can draw: one triangle of legs `leg` in the xy plane (its sphere about
// the triangle's box), with its CPU copy.
inline int addDrawable(Gfx& g, float leg) {
    Vertex a, b, c;
    b.position = {leg, 0, 0};
    c.position = {0, leg, 0};
    GpuMesh m;
    m.indexCount = 3;
    m.centre = {leg / 2, leg / 2, 0};
    m.radius = leg * 0.7071068f;
    m.triangleSize = meshTriangleSize({a, b, c}, {0, 1, 2});
    g.meshes.push_back(m);
    g.cpuVertices.push_back({a, b, c});
    g.cpuIndices.push_back({0, 1, 2});
    return int(g.meshes.size()) - 1;
}

// The camera 2 m up at the origin looking along -z, 360 pixels high: a metre covers
// 180 / tan(0.5) = 329.5 pixels at 1 m.
inline void lookDownMinusZ(Gfx& g) {
    g.eye = {0, 2, 0};
    g.fov = 1.0f;
    g.aspect = 16.0f / 9.0f;
    g.nearZ = 0.1f;
    g.view = lookAt(g.eye, {0, 2, -1}, {0, 1, 0});
    g.proj = reversedPerspective(g.fov, g.aspect, g.nearZ);
    g.renderH = 360;
}

// The item the frame makes of a batch.
inline DrawItem itemOf(const Gfx& g, int batch) {
    const InstanceBatch& b = g.batches[size_t(batch)];
    DrawItem it;
    it.mesh = b.mesh;
    it.material = b.material;
    it.batch = batch;
    it.castsShadow = b.castsShadow;
    it.centre = b.centre;
    it.radius = b.radius;
    return it;
}
