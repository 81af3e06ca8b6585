// The ray-query layer: the Direct3D 12 objects the tracer uses (committed buffers and
// textures, a queue with a fence, command lists, a descriptor heap, root signatures, compute
// pipelines, timestamp queries, acceleration structures) on the renderer's OpenGL 4.5
// context, with inline ray queries as GLSL functions (gfx/shaders/ray_query.glsl).
//
// What stands for what:
// - Device memory: GL buffers and textures. Acceleration structures live in one storage
//   buffer, the structure memory, that every ray query reads; a structure's GPU address is its
//   byte offset there (0 is no structure).
// - Queue and command lists: commands are recorded into the allocator and run in order on the
//   GL context when the list is executed. Builds of bottom and top levels run on the CPU
//   (builds recorded with no barrier between them run together on worker threads) and are
//   uploaded; updates (refits) and the boxes of a top level are computed by compute kernels.
//   A top level built again over the same bottom levels keeps its tree and is refitted.
//   Every GL dispatch costs the calling thread a fixed time on software GL, so dispatches of
//   one pipeline with only root constants between them run as one, and so do the refits of
//   one run of builds.
// - Fence: values with a GL sync object each; the renderer and the tracer share the one GL
//   context, so a queue-side wait only keeps the order the context keeps anyway.
// - Root signatures: how registers become GL bindings (rqBinding*), checked against the
//   driver's limits; descriptor tables become the bindings of one dispatch. An unbounded range
//   of textures becomes one array texture of 256 x 256 layers, a long texture cut into several
//   (rqTexturePieces), with a table that shaders find each texture's layers in.
// - The debug layer: GL debug output, its messages stored until the tracer writes them out.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "gfx/rq/rq_bvh.h"

enum class RqHeap : uint8_t { Default, Upload, Readback };
enum class RqState : uint8_t {
    Common,
    GenericRead,
    CopySource,
    CopyDest,
    UnorderedAccess,
    NonPixelShaderResource,
    AccelerationStructure
};
inline constexpr uint32_t kRqAllowUnorderedAccess = 1;

// Direct3D 12's build flags, by their values.
inline constexpr uint32_t kRqBuildAllowUpdate = 0x1, kRqBuildPreferFastTrace = 0x4, kRqBuildPreferFastBuild = 0x8,
                          kRqBuildPerformUpdate = 0x20;
inline constexpr uint32_t kRqInstanceCullDisable = 0x1;

// A committed buffer or texture.
struct RqResource {
    bool texture = false;
    RqHeap heap = RqHeap::Default;
    uint32_t flags = 0;
    uint64_t size = 0;          // bytes of a buffer
    uint32_t name = 0;          // GL buffer or texture; 0 for a buffer in the structure memory
    uint64_t address = 0;       // offset in the structure memory of an acceleration-structure buffer
    uint8_t* mapped = nullptr;  // upload and readback buffers stay mapped for their whole life
    std::vector<uint8_t> shadow;  // what the CPU knows a default buffer holds (for the CPU builds)
    bool shadowValid = false;
    int width = 0, height = 0, mips = 1;
    uint32_t format = 0;  // GL internal format of a texture
    bool opened = false;  // a renderer texture opened by handle: not deleted here
    uint64_t charged = 0;  // bytes counted against the budget
    // Which resource this is (never reused, unlike its address or GL name) and how often the
    // layer's commands wrote a texture: together they tell whether a copy made of it is stale.
    uint64_t serial = 0;
    uint64_t writes = 0;
};

// Direct3D 12's 64-byte instance description.
struct RqInstanceDesc {
    float transform[12];
    uint32_t idAndMask;             // id in the low 24 bits, mask in the high 8
    uint32_t contributionAndFlags;  // hit-group contribution in the low 24 bits, flags in the high 8
    uint64_t structure;             // the bottom level's GPU address
};
static_assert(sizeof(RqInstanceDesc) == 64);

struct RqGeometryDesc {
    RqResource* vertexBuffer = nullptr;
    uint64_t vertexOffset = 0;
    uint32_t vertexStride = 12;
    uint32_t vertexCount = 0;
    RqResource* indexBuffer = nullptr;
    uint64_t indexOffset = 0;
    uint32_t indexCount = 0;
    RqResource* transformBuffer = nullptr;  // 3 x 4 row-major floats, or none
    uint64_t transformOffset = 0;
};

struct RqBuildInputs {
    bool topLevel = false;
    uint32_t flags = 0;
    const RqGeometryDesc* geometries = nullptr;
    uint32_t geometryCount = 0;
    RqResource* instances = nullptr;  // RqInstanceDesc records
    uint64_t instancesOffset = 0;
    uint32_t instanceCount = 0;
};

struct RqPrebuildInfo {
    uint64_t resultSize = 0, scratchSize = 0, updateScratchSize = 0;
};

struct RqBuildDesc {
    RqBuildInputs inputs;
    RqResource* dest = nullptr;
    RqResource* source = nullptr;  // the structure an update starts from
    RqResource* scratch = nullptr;
};

// Texture footprints in an upload buffer: rows 256-byte aligned, levels 512-byte aligned.
struct RqFootprint {
    uint64_t offset = 0;
    uint32_t rowPitch = 0;
    int width = 0, height = 0;
};

struct RqMessage {
    int severity = 0;  // 0 corruption, 1 error, 2 warning, 3 info, 4 message
    std::string text;
};

struct RqFence {
    uint64_t completed = 0;
    std::deque<std::pair<uint64_t, void*>> pending;  // signalled values with their GL syncs
    // The highest value whose signal the GPU has passed.
    uint64_t completedValue();
    // Signals `value` behind everything issued on the context so far.
    void signal(uint64_t value);
    // Blocks the CPU until the value is reached or ms have passed; true when reached.
    bool waitCpu(uint64_t value, uint32_t ms);
    // Makes what is issued next wait on the GPU for the value.
    void waitGpu(uint64_t value);
    void destroy();
};

struct RqQueryHeap {
    std::vector<uint32_t> queries;  // GL timestamp queries
};

enum class RqView : uint8_t { None, Structure, RawBuffer, StructuredBuffer, Texture, TextureUav, RawBufferUav };

struct RqDescriptor {
    RqView kind = RqView::None;
    RqResource* resource = nullptr;
    uint64_t first = 0;  // first element
    uint64_t count = 0;  // elements
    uint32_t stride = 4;
};

struct RqDescriptorHeap {
    std::vector<RqDescriptor> entries;
    // The array texture made of an unbounded texture range, with the serial and write count of
    // each texture it was made from; made again only when one of them differs.
    uint32_t textureArray = 0;
    uint32_t arrayBase = 0;
    std::vector<std::pair<uint64_t, uint64_t>> arraySources;
    uint64_t arrayBuilds = 0;  // how often it was made
    // Where each texture lies in it: first layer, pieces, the axis it is cut along (0 across
    // its width), 0; a storage buffer the shaders look textures up in.
    uint32_t layerTable = 0;
    std::vector<uint32_t> layers;
};

inline constexpr uint32_t kRqUnbounded = 0xFFFFFFFFu;

// Registers baseRegister on of one space, the descriptors taken one after another from the
// table's start.
struct RqRange {
    bool uav = false;
    uint32_t count = 1;  // kRqUnbounded: every texture view from here on
    uint32_t baseRegister = 0;
    uint32_t space = 0;
};

enum class RqParam : uint8_t { ConstantBuffer, Constants, Table };

struct RqParameter {
    RqParam kind = RqParam::Table;
    uint32_t reg = 0;
    uint32_t constants = 0;
    std::vector<RqRange> ranges;
};

struct RqRootSignature {
    std::vector<RqParameter> params;
    bool staticSampler = false;  // s0: linear, wrap, over the unbounded texture range
    uint32_t sampler = 0;
};

struct RqPipeline {
    uint32_t program = 0;
    const RqRootSignature* signature = nullptr;
    int groupSize[3] = {1, 1, 1};
    uint64_t activeLocations = 0;  // bit l: uniform location l is in use
    // The entry built to run a row of dispatches as one (gfx/shaders/ray_query.glsl), for a
    // signature with root constants; 0 for the others.
    uint32_t rowProgram = 0;
    uint64_t rowLocations = 0;
};

// One recorded command.
struct RqOp {
    enum Kind : uint8_t {
        Barrier,
        CopyBuffer,
        CopyToTexture,
        CopyTexture,
        SetHeap,
        SetSignature,
        SetPipeline,
        SetConstantBuffer,
        SetConstants,
        SetTable,
        Dispatch,
        Build,
        EndQuery,
        ResolveQueries
    };
    Kind kind = Barrier;
    RqResource* a = nullptr;
    RqResource* b = nullptr;
    const void* p = nullptr;
    uint64_t x = 0, y = 0, z = 0;
    uint32_t i = 0, j = 0, k = 0;
};

// Where a list's commands and their arguments live until the list is recorded again.
struct RqCommandAllocator {
    std::vector<RqOp> ops;
    std::vector<RqBuildDesc> builds;
    std::vector<RqGeometryDesc> geometries;
    std::vector<uint32_t> constants;
    std::vector<RqFootprint> footprints;
    void reset();
};

struct RqDevice;

struct RqCommandList {
    RqDevice* device = nullptr;
    RqCommandAllocator* allocator = nullptr;
    bool open = false;
    uint32_t error = 0;  // E_INVALIDARG once a command was recorded with arguments it cannot run
    // The first check a command failed ("copyTexture: the destination and source differ in
    // size"), noted as the device's message as a validation layer would; empty while none has.
    std::string failedCheck;

    void reset(RqCommandAllocator& a);
    // 0 when the list can be executed, else the error (and the list holds nothing).
    uint32_t close();
    // Transitions and unordered-access barriers: everything before is visible after.
    void barrier();
    // An unordered-access barrier on one resource: it orders the GPU's work on it, and does not
    // keep the CPU builds on either side from running together unless one of them writes it.
    void uavBarrier(RqResource* r);
    void copyBufferRegion(RqResource* dst, uint64_t dstOffset, RqResource* src, uint64_t srcOffset, uint64_t bytes);
    void copyBufferToTexture(RqResource* dst, int mip, RqResource* src, const RqFootprint& f);
    void copyTexture(RqResource* dst, RqResource* src);
    void setDescriptorHeap(RqDescriptorHeap* heap);
    void setRootSignature(const RqRootSignature* s);
    void setPipeline(const RqPipeline* p);
    void setRootConstantBuffer(uint32_t param, RqResource* buffer, uint64_t offset);
    void setRootConstants(uint32_t param, const uint32_t* values, uint32_t count);
    void setRootTable(uint32_t param, uint32_t heapIndex);
    void dispatch(uint32_t x, uint32_t y, uint32_t z);
    void buildStructure(const RqBuildDesc& d);
    void endQuery(RqQueryHeap* heap, uint32_t index);
    void resolveQueries(RqQueryHeap* heap, uint32_t first, uint32_t count, RqResource* dst, uint64_t offset);

  private:
    RqOp& push(RqOp::Kind k);
    void fail(const char* check);
};

struct RqQueue {
    RqDevice* device = nullptr;
    void wait(RqFence& fence, uint64_t value);
    void execute(RqCommandList& list);
    void signal(RqFence& fence, uint64_t value);
    uint64_t timestampFrequency() const { return 1000000000ull; }  // GL timestamps are in ns
};

struct RqDevice {
    bool created = false;
    std::string description;  // the GL renderer's name
    uint64_t memoryBudget = ~0ull;  // the bytes the tracer may hold; tests lower it
    uint64_t memoryUsed = 0;
    // Structure memory, and the buffer texture the ray queries read it through.
    uint32_t memory = 0;
    uint32_t memoryTexels = 0;
    uint64_t memorySize = 0, memoryLimit = 0;
    std::vector<std::pair<uint64_t, uint64_t>> freeRanges;  // offset, bytes; sorted by offset
    // What the CPU knows of every structure in memory, by address, from its last CPU build.
    struct StructureInfo {
        RqBox bounds;
        uint32_t nodes = 0, leaves = 0;
        // A top level's instances as its tree holds them: the input place of each, the
        // bottom level each input named, where they start, and the builds since its tree was
        // made that only refitted it.
        std::vector<uint32_t> order, inputs;
        uint32_t primsAt = 0;
        uint32_t refits = 0;
    };
    std::unordered_map<uint64_t, StructureInfo> structures;
    // Debug output.
    bool debug = false;
    std::vector<RqMessage> messages;
    // The layer's own kernels, and what they bind.
    uint32_t refitBottom = 0, refitTop = 0, fillLayers = 0;
    // The table of the row being dispatched, and the refits' visit counts.
    uint32_t rowTable = 0, refitVisits = 0;
    uint64_t refitVisitsSize = 0;
    int workers = 0;  // threads for the CPU builds; 0 = one per hardware thread
    std::vector<RqFence*> sharedFences;
    uint64_t lastSerial = 0;

    // Checks the context for what ray queries need and compiles the layer's kernels. False
    // with `why`: "no device" (no context), else what the context lacks.
    bool create(void* glContext, bool debugOutput, std::string& why);
    void destroy();

    // Committed resources; null when the budget, the structure memory or the driver refuses.
    RqResource* createBuffer(uint64_t size, RqHeap heap, uint32_t flags, RqState initial);
    RqResource* createTexture(int width, int height, int mips, uint32_t glFormat, uint32_t flags);
    // A texture of the renderer by its GL name (the shared handle).
    RqResource* openSharedTexture(uint32_t handle);
    void release(RqResource*& r);

    RqFence* createFence(uint64_t initial);
    // A handle other users of the context open the fence by (0 on failure).
    uint64_t shareFence(RqFence* f);
    RqFence* openSharedFence(uint64_t handle) const;
    void destroyFence(RqFence*& f);

    RqQueryHeap* createQueryHeap(int count);
    void destroyQueryHeap(RqQueryHeap*& q);

    bool createRootSignature(RqRootSignature& s);
    void destroyRootSignature(RqRootSignature& s);
    // Compiles `entry` of `source` (after `defines` and the ray-query functions) as the
    // compute pipeline of signature `s`; false with the compiler's log.
    bool createPipeline(RqPipeline& p, const RqRootSignature& s, const std::string& defines, const std::string& source,
                        const char* entry, std::string& log);
    void destroyPipeline(RqPipeline& p);

    void createDescriptorHeap(RqDescriptorHeap& h, int count);
    void destroyDescriptorHeap(RqDescriptorHeap& h);
    void writeDescriptor(RqDescriptorHeap& h, uint32_t index, const RqDescriptor& d);

    RqPrebuildInfo prebuildInfo(const RqBuildInputs& in) const;
    // Footprints of a texture's levels in an upload buffer; returns the total size.
    uint64_t footprints(int width, int height, int mips, std::vector<RqFootprint>& out) const;
    // Non-zero once the context was lost (its reset status).
    uint32_t removedReason() const;

    // Internal to the layer: structure memory ranges and debug messages.
    bool allocateStructure(uint64_t size, uint64_t& address);
    void freeStructure(uint64_t address, uint64_t size);
    void note(int severity, const std::string& text);
    // No resource, with the reason noted.
    RqResource* refuse(const char* why);
};

// What a context offers that ray queries need.
struct RqLimits {
    int version = 0;  // major * 10 + minor
    bool computeShaders = false;
    int64_t storageBindings = 0, computeStorageBlocks = 0, textureUnits = 0, computeTextureUnits = 0, computeImages = 0,
            arrayLayers = 0, storageOffsetAlignment = 0, storageBlockSize = 0, textureBufferTexels = 0;
};
// The first thing the limits fall short of, in words ("no compute shaders"); empty when
// nothing is missing.
std::string rqMissingCapability(const RqLimits& l);

// Register to GL binding, by the view kind of the register.
int rqBufferBinding(bool uav, uint32_t reg);   // storage block
int rqTextureUnit(uint32_t reg, uint32_t space);
int rqImageUnit(uint32_t reg);
int rqStructureLocation(uint32_t reg);         // uniform location of a structure's address
int rqConstantBufferBinding(uint32_t reg);     // uniform block
// The binding a view of this kind takes at register reg of space 0, in a range of its side
// (unordered access for TextureUav and RawBufferUav); -1 for no view.
int rqViewBinding(RqView kind, uint32_t reg);
inline constexpr int kRqMemoryBinding = 7;     // the structure memory's storage block (refits)
inline constexpr int kRqRowBinding = 29;       // the table of a row of dispatches run as one
inline constexpr int kRqRowLengthLocation = 63;
inline constexpr uint32_t kRqMaxRowGroups = 65535;  // the workgroups GL lets one dispatch have
// A top level built again over instances of the same bottom levels keeps its tree and has its
// boxes refitted, up to this many times in a row; then its tree is made anew.
inline constexpr uint32_t kRqTopRefits = 15;
inline constexpr int kRqMemoryUnit = 40;       // its buffer texture (ray queries)

// Compiles a compute entry point: `defines`, the ray-query functions, then `source`; 0 with
// the compiler's log appended on failure.
uint32_t rqCompileCompute(const std::string& defines, const std::string& source, const char* entry,
                          std::string& log);
// The array texture of the unbounded texture range at `base` of a heap, remade only when the
// range names other textures or one of them was written since: each view's texture in as
// many 256 x 256 layers as rqTexturePieces gives it (heap.layers says where).
uint32_t rqTextureArray(RqDevice& d, RqDescriptorHeap& heap, uint32_t base);
inline constexpr int kRqLayerSize = 256;
inline constexpr int kRqMaxPieces = 16;
inline constexpr int kRqLayerTableBinding = 30;

// How a texture goes into the array's layers: from which of its levels, cut along its longer
// side into how many pieces, a layer each, so that every texel of that level is kept (a piece
// also holds an eighth of each neighbour, gfx/shaders/ray_query.glsl). The level is the largest
// whose shorter side fits a layer and whose longer one fits kRqMaxPieces of them.
struct RqTexturePieces {
    int level = 0, pieces = 1;
    int axis = 0;  // 0: cut across its width, 1: across its height
};
RqTexturePieces rqTexturePieces(int width, int height, int mips);

// Runs fn(i) for i in [0, n) on up to `threads` threads (0 = one per hardware thread).
void rqParallelFor(size_t n, int threads, void (*fn)(size_t, void*), void* context);

// The GLSL of the ray queries, embedded at build time.
extern const char* const kRayQuerySource;
