// The one mesh vertex of the renderer's vertex buffers, the model loader and the mesh kit:
// 52 bytes, read by the mesh input layout as position, normal, uv, joints, weights. On a
// mesh without a skin the first three weights carry the vertex colour.
#pragma once
#include <cstddef>
#include <cstdint>

#include "app/math.h"

struct Vertex {
    Vec3 position;
    Vec3 normal;
    float uv[2] = {0, 0};
    uint8_t joints[4] = {0, 0, 0, 0};
    float weights[4] = {0, 0, 0, 0};
};

static_assert(sizeof(Vertex) == 52, "Vertex is uploaded byte for byte");
static_assert(offsetof(Vertex, position) == 0 && offsetof(Vertex, normal) == 12 && offsetof(Vertex, uv) == 24 &&
              offsetof(Vertex, joints) == 32 && offsetof(Vertex, weights) == 36);
