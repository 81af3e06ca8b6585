// The descriptors of the tracer's tables, named once for the C++ side and the shader source.
// A frame slot's block of the heap holds the trace table (CSTrace, CSShadow) and the skinning
// table (CSSkin) one after the other; each descriptor's register is its place in its table's
// range, its GL binding follows from the ray-query layer's rule (rqViewBinding), and the
// compute entry points are compiled with a #define of every binding (dxrSlotDefines), so that
// the shader source declares `layout(binding = DXR_MERGED_VERTICES)` where the table holds the
// merged vertices.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/rq/rq_device.h"

// A descriptor's place in a frame slot's block: the trace table's shader resources (t0-t9)
// and unordered-access views (u0, u1), then the skinning table's (t0, t1; u0).
enum DxrSlot : uint32_t {
    kSlotStaticScene,
    kSlotMergedVertices,
    kSlotMergedIndices,
    kSlotSkinnedVertices,
    kSlotStaticMaterials,
    kSlotDepthBits,
    kSlotNormalRough,
    kSlotMovingScene,
    kSlotFrameMaterials,
    kSlotTransformRows,
    kSlotOcclusion,
    kSlotReflection,
    kSlotSkinSource,
    kSlotSkinBones,
    kSlotSkinOutput,
    kDxrSlotCount
};
inline constexpr DxrSlot kDxrTraceTable = kSlotStaticScene, kDxrSkinTable = kSlotSkinSource;
inline constexpr uint32_t kDxrTableStride = 16;  // descriptors of a frame slot
inline constexpr uint32_t kDxrTextureBase = 64;  // the scene's textures, after both frame slots
static_assert(kDxrSlotCount <= kDxrTableStride && 2 * kDxrTableStride <= kDxrTextureBase);

// Frame slot f's descriptor s in the heap.
inline uint32_t dxrSlotIndex(int frameSlot, DxrSlot s) { return uint32_t(frameSlot) * kDxrTableStride + s; }

// The view a slot holds.
RqView dxrSlotView(DxrSlot s);
// The register ranges of the table that starts at kDxrTraceTable or kDxrSkinTable.
std::vector<RqRange> dxrTableRanges(DxrSlot table);

// A binding the compute entry points declare: its #define, the shader's name of the block,
// sampler, image or uniform, the view it holds (None for the constant buffer) and its GL
// binding. Every slot, the trace constants and the scene's textures.
struct DxrBinding {
    const char* define;
    const char* resource;
    RqView view;
    int binding;
};
std::vector<DxrBinding> dxrBindings();
// "#define DXR_STATIC_SCENE 16\n" and so on, one line a binding.
std::string dxrSlotDefines();
