// The renderer's ray tracer: ray-traced ambient occlusion, contact shadows towards the sun and
// reflections, computed with inline ray queries by three compute entry points of the shader
// source (CSShadow, CSTrace, CSSkin) on the ray-query layer (gfx/rq/rq_device.h), which
// stands in for a Direct3D 12 device on the renderer's GL context. The renderer's side
// (gfx/ray_tracing_bridge.cpp) hands it the scene and the frame (gfx/dxr/dxr_input.h) and the
// pre-pass depth and normals in shared textures, and gets occlusion and reflections back in
// two more. Its scene is its own copy of the renderer's, built from the CPU copies of meshes
// and textures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/dxr/dxr_input.h"
#include "gfx/dxr/dxr_slots.h"
#include "gfx/rq/rq_device.h"
#include "gfx/records/scene_types.h"

// One committed buffer.
struct DxrBuffer {
    RqResource* resource = nullptr;
    uint64_t size = 0;  // 0 when creation failed
    uint8_t* mapped = nullptr;
};

// The structure of one skinned draw item of the frame.
struct SkinnedBlas {
    int32_t mesh = -1;
    int32_t boneOffset = 0;
    uint32_t outFirst = 0;  // first vertex in the skinned output buffer
    uint32_t outCount = 0;
    DxrBuffer blas, scratch;
    bool built = false;
};

// What the shaders know of a surface they hit (64 bytes, a structured buffer's element).
struct RtMaterial {
    float base[4] = {1, 1, 1, 1};
    float emissive[3] = {0, 0, 0};
    float uvScale = 0;
    float metalness = 0;
    float roughness = 0;
    int32_t texture = 0;
    int32_t flags = 0;
    int32_t firstVertex = 0;
    int32_t indexOffset = 0;
    int32_t skinned = 0;
    int32_t pad = 0;
};
static_assert(sizeof(RtMaterial) == 64);

// The trace shaders' constants (76 floats at byte 0 of a frame slot's upload buffer).
struct DxrConstants {
    float invViewProj[16];
    float eye[3];
    float frameCount;
    float sunDir[3];
    float sunIntensity;
    float sunColor[3];
    float sunCone;  // 0.02 with soft shadows, else 0.006
    float sh[9][4];
    float fogDensity;
    float envIntensity;
    float zero0[2];
    float wet;
    float one;
    float lampScale;
    float zero1;
    float width, height;
    float zero2[2];
};
static_assert(sizeof(DxrConstants) == 76 * 4);

// Static objects merged into one bottom level while the static top level is built.
struct MergedGroup {
    std::vector<int> meshes;
    uint32_t firstMaterial = 0;
    uint32_t mask = 3;
};

// The first three rows of a column-major matrix, as instance transforms and bone rows hold them.
void dxrRows(const Mat4& m, float out[12]);
inline constexpr float kDxrIdentityRows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
// A top-level instance record: material index `id`, ray mask, no face culling.
RqInstanceDesc dxrInstance(const float rows[12], uint32_t id, uint32_t mask, uint64_t structure);
// The inputs of a bottom level over `count` geometries, and of a top level (fast to trace)
// over `count` instance records at `offset` of `instances`.
RqBuildInputs dxrBottomLevel(const RqGeometryDesc* geometries, uint32_t count, uint32_t flags);
RqBuildInputs dxrTopLevel(RqResource* instances, uint64_t offset, uint32_t count);

// ---- Sizes and keys, free of any device (tested as they are) ----

// A buffer's size: raised to a multiple of 256, at least 256.
uint64_t dxrBufferSize(uint64_t size);
// The key whose change rebuilds the static top level (wrapping arithmetic).
uint64_t dxrStaticKey(size_t batches, size_t staticItems, size_t instRows, uint32_t meshCount, uint32_t sceneVersion);
// Where a frame slot's upload buffer holds the frame materials and instances, and its size.
struct DxrFrameLayout {
    uint64_t materialsAt = 0, instancesAt = 0, needed = 0;
};
DxrFrameLayout dxrFrameLayout(size_t bones, size_t instances);
// The frame top level's capacity once it no longer holds `instances` + 1.
uint32_t dxrFrameCapacity(uint32_t instances);
// The static upload buffer: materials from 0, transform rows, instance records, total size.
struct DxrStaticLayout {
    uint64_t transformOffset = 0, instancesAt = 0, size = 0;
};
DxrStaticLayout dxrStaticLayout(uint32_t materials, uint32_t instances);
// Whether an instance batch becomes one top-level instance per row.
bool dxrInstancePerRow(uint32_t materialFlags, int rows, uint32_t triangles);
// Thread groups of CSShadow (half size) and CSTrace (full size) for a render size.
void dxrShadowGroups(int width, int height, uint32_t& x, uint32_t& y);
void dxrTraceGroups(int width, int height, uint32_t& x, uint32_t& y);
// A texture's mip chain down to 1 x 1, each level the rounded mean of 2 x 2 bytes of the one
// above (edges clamped).
struct DxrMipLevel {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};
std::vector<DxrMipLevel> dxrMipChain(const std::vector<uint8_t>& pixels, int width, int height);
// The statistics line that follows the adapter text.
std::string dxrStatistics(const std::string& status, uint32_t staticMaterials, uint32_t staticInstances,
                          uint32_t moving, size_t skinned, float buildMs, float traceMs);
// "DXR 1.1 on " + the adapter's description, the description cut to fit 128 bytes with its
// terminator, never inside a UTF-8 sequence.
std::string dxrAdapterStatus(const std::string& description);

// The tracer's record, in sections by concern, its member functions after the fields in the
// same order:
// - state: whether it runs, its status line and its debug switch;
// - device: the context's device, queue, lists, root signatures, pipelines and descriptors;
// - frames and timing: the fence and the two frame slots, and the timestamps of each slot;
// - static scene: the merged meshes, their structures and textures, the static top level;
// - moving scene: the skinned items, the frame top level and each slot's upload;
// - targets: the shared textures and the tracer's own;
// - lists: what the static top-level build and a frame gather, kept to spare allocations.
struct Dxr {
    // ---- State ----
    bool ready = false;
    std::string status;
    bool debug = false;

    // ---- Device ----
    RqDevice device;
    RqQueue queue;
    RqCommandAllocator allocators[2];
    RqCommandList list;
    RqRootSignature traceSignature, skinSignature;
    RqPipeline tracePipeline, shadowPipeline, skinPipeline;
    RqDescriptorHeap heap;
    uint32_t descriptorIncrement = 0;

    // ---- Frames and timing (the fence waits block in the fence itself: no event is needed) ----
    RqFence* fence = nullptr;
    uint64_t fenceHandle = 0;  // how the renderer opens the fence
    uint64_t slotFence[2] = {0, 0};
    uint64_t lastSignal = 0;
    int32_t frameCount = 0;
    RqQueryHeap* queryHeap = nullptr;
    DxrBuffer readback;
    uint64_t timestampFrequency = 1;
    float buildMs = 0, traceMs = 0;

    // ---- Static scene ----
    uint32_t meshCount = 0, textureCount = 0, sceneVersion = 0;
    std::vector<uint32_t> vertexOffset, indexOffset, vertexCount, indexCount;
    std::vector<DxrBuffer> meshBlas;
    DxrBuffer vertexBuffer, indexBuffer;
    std::vector<RqResource*> textures;
    std::vector<DxrBuffer> mergedBlas;
    DxrBuffer staticTlas, staticUpload;
    uint32_t staticMaterialCount = 0, staticInstanceCount = 0;
    uint64_t transformOffset = 0;
    uint64_t staticKey = 0;

    // ---- Moving scene ----
    std::vector<SkinnedBlas> skinned;
    DxrBuffer skinOutput, placeholder, frameTlas, frameScratch;
    uint32_t frameCapacity = 0;
    DxrBuffer frameUpload[2];
    bool skinOutputFresh = true;

    // ---- Targets: the four shared textures opened from their handles and the two private ones ----
    RqResource* shared[4] = {};
    int width = 0, height = 0;
    RqResource* occlusion = nullptr;
    RqResource* reflection = nullptr;

    // ---- Lists ----
    // Of the static top-level build.
    std::vector<RtMaterial> buildMaterials;
    std::vector<float> buildRows;
    std::vector<RqInstanceDesc> rowInstances;
    // Of the frame.
    std::vector<RtMaterial> frameMaterials;
    std::vector<RqInstanceDesc> frameInstances;
    std::vector<int> frameSkinnedItems;

    // ---- State and device: start-up, failures, shutdown ----
    // Device start-up, the compute entry points compiled from shaderSource; false with the
    // failing step's message in error.
    bool init(void* adapter, const char* shaderSource, std::string& error, bool debugLayer);
    // Stops the tracer with `why` as its status; false.
    bool fail(const std::string& why);
    // A build given up: the list closed unrun, the temporary buffers released; fail(why).
    bool abandon(std::vector<DxrBuffer>& temporary, const char* why);
    void dumpDebugLog();
    void shutdown();
    bool createBuffer(DxrBuffer& out, uint64_t size, RqHeap heap, uint32_t flags, RqState state);
    void releaseBuffer(DxrBuffer& b);
    void releaseBuffers(std::vector<DxrBuffer>& buffers);
    // Frame slot f's descriptor s: a view of r, elements [first, first + count) of stride bytes.
    void writeSlot(int frameSlot, DxrSlot s, RqResource* r, uint64_t first = 0, uint64_t count = 0,
                   uint32_t stride = 4);

    // ---- Frames: waits and runs ----
    void waitFence(uint64_t value);
    void waitIdle();
    // Runs the recorded list to its end (the synchronous scene builds); false when the list
    // cannot be closed (status says why).
    bool flush();
    // Closes the recorded list; false, with the reason in status, when it cannot run.
    bool closeList();

    // ---- Static scene ----
    // The scene build: meshes, their structures and the textures from the renderer's copies.
    bool buildStaticScene(const DxrInput& input);
    // Its steps: what the last build made let go; the meshes' vertices and indices merged
    // through an upload (recording starts); a structure a mesh with triangles; the textures
    // with their mip chains. Uploads and scratch go to `temporary`.
    void releaseScene();
    void releaseSkinned();
    bool uploadGeometry(const DxrInput& input, std::vector<DxrBuffer>& temporary);
    bool recordMeshStructures(std::vector<DxrBuffer>& temporary);
    bool uploadTextures(const DxrInput& input, std::vector<DxrBuffer>& temporary);
    // The static top level over the static items and instance batches.
    bool buildStaticTopLevel(const DxrInput& input, uint64_t key);
    // Its steps: the materials, rows and instance records of the static items and batches
    // (the groups to merge returned); the static upload; the merged groups' structures and
    // the instance records; the top level over them.
    std::vector<MergedGroup> gatherStaticInstances(const DxrInput& input);
    bool uploadStaticScene(uint32_t instances, DxrStaticLayout& layout);
    bool recordMergedStructures(const std::vector<MergedGroup>& groups, const DxrStaticLayout& layout,
                                std::vector<DxrBuffer>& temporary);
    bool recordStaticTopLevel(const DxrStaticLayout& layout, uint32_t instances, std::vector<DxrBuffer>& temporary);

    // ---- Structures, static and moving, and what enters them ----
    // The buffers a build of `in` needs: its result, made anew, and scratch for a build (and
    // for an update with forUpdate). A scratch buffer already large enough is kept; a smaller
    // one goes to `retired` (released once the list has run), or is released where none is
    // given. False when either could not be made.
    bool sizeStructure(const RqBuildInputs& in, DxrBuffer& result, DxrBuffer& scratch, bool forUpdate,
                       std::vector<DxrBuffer>* retired);
    // Records the build of `in` into result, a refit of what it holds with refit.
    void recordBuild(const RqBuildInputs& in, const DxrBuffer& result, const DxrBuffer& scratch, bool refit = false);
    // Whether a draw of this mesh and material enters the structures: a known mesh with
    // triangles and a built structure, not translucent.
    bool traces(int mesh, const Material& m) const;
    // The geometry of mesh m in the merged buffers.
    RqGeometryDesc meshGeometry(size_t m) const;
    RtMaterial instanceMaterial(const Material& m, const Vec4* rowColour, int mesh, bool skinnedFlag,
                                uint32_t firstVertex) const;
    void addTlasInstance(const float rows[12], uint32_t mask, int mesh, const RtMaterial& material);

    // ---- Moving scene: the frame ----
    // One frame's work; true when shared textures 2 and 3 hold it once the fence reaches
    // signalValue.
    bool trace(const DxrInput& input, uint64_t waitValue, uint64_t signalValue);
    // Its steps, in the order they run:
    // - the scene built again when the renderer's meshes, textures or level changed;
    bool keepSceneInStep(const DxrInput& input);
    // - this frame's slot of the two, once its last use is done, and that use's timings;
    int beginFrameSlot();
    // - the static top level built again when its key changed;
    bool keepStaticTopLevel(const DxrInput& input);
    // - the skinned items of the frame, their structures made again when the set changed;
    bool matchSkinnedItems(const DxrInput& input);
    bool remakeSkinned(const DxrInput& input);
    // - the frame's moving objects: their materials and instance records;
    void gatherFrameInstances(const DxrInput& input);
    // - the slot's upload and the frame top level grown to hold them;
    bool ensureFrameBuffers(int slot, const DxrFrameLayout& layout, uint32_t moving);
    // - the constants, bone rows, materials and instances into the slot's upload;
    void uploadFrame(int slot, const DxrInput& input, const DxrFrameLayout& layout);
    // - the slot's table of descriptors;
    void writeSlotTable(int slot, const DxrFrameLayout& layout, uint32_t moving, size_t bones);
    // - recorded, between the slot's timestamps: the skinning dispatches, the skinned
    //   structures' refits, the frame top level, the shadow and trace dispatches, and then the
    //   copies into the shared textures;
    void beginRecording(int slot);
    void stampTime(int slot, uint32_t stamp);
    void resolveTimes(int slot);
    void recordSkinning(int slot);
    void recordSkinnedRefits();
    void recordFrameTopLevel(int slot, const DxrFrameLayout& layout, uint32_t moving);
    void recordTraces(int slot);
    void recordSharedCopies();
    // - run behind the renderer's signal, with a signal of its own.
    bool submit(int slot, uint64_t waitValue, uint64_t signalValue);
    // Whether a draw item enters the structures (traces of its mesh and material).
    bool tracesItem(const DrawItem& it) const;

    // ---- Targets ----
    // The shared textures opened by their handles and the private targets made at w x h.
    bool openTargets(int w, int h, const uint32_t handles[4]);
    bool createTarget(uint32_t glFormat, RqResource*& out, int w, int h);
};
