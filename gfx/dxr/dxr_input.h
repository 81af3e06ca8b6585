// What the ray tracer reads of the renderer's scene and frame. The renderer's side
// (gfx/ray_tracing_bridge.cpp) fills it for every traced frame; the lists are the renderer's
// own, read in place during the call that takes the record.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "app/math.h"
#include "gfx/records/scene_types.h"
#include "gfx/records/shader_interface.h"

struct DxrInput {
    // The scene: how many meshes and textures the renderer holds, its level's version, and
    // the static lists the static top level is made of.
    size_t meshCount = 0, textureCount = 0;
    uint32_t sceneVersion = 0;
    std::span<const DrawItem> staticItems;
    std::span<const InstanceBatch> batches;
    std::span<const Inst> instRows;
    // What mesh m and texture t hold (empty for a damaged mesh, no pixels for a texture the
    // renderer could not take), read through the renderer, `owner`.
    const void* owner = nullptr;
    void (*readMesh)(const void* owner, size_t m, std::vector<Vertex>& vertices,
                     std::vector<uint32_t>& indices) = nullptr;
    CpuTexture (*readTexture)(const void* owner, size_t t) = nullptr;
    // The frame: its moving items and their bones, the camera, the sun, the sky's light and
    // the surface switches.
    std::span<const DrawItem> frameItems;
    std::span<const Mat4> bones;
    Mat4 proj, view;
    Vec3 eye;
    Vec3 sunDir, sunColor;
    float sunIntensity = 0;
    Vec3 sh[9];
    float fogDensity = 0, envIntensity = 0, lampScale = 0;
    bool wet = false;   // the settings' wet look or the level's
    bool soft = false;  // soft shadows: a wider sun cone
};
