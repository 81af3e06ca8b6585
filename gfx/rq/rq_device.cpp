// The ray-query layer's device: what the context must offer, committed resources (the
// structure memory among them), fences, timestamp queries and the debug output.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "gfx/rq/rq_device.h"
#include "platform/sdl/gl.h"

namespace {

// The unit of structure memory: sizes round up to it, and byte 0 up to this value is held back so
// that no structure gets address 0. It must stay a power of two, because create() masks the memory
// limit with it.
constexpr uint64_t kStructureAlign = 256;
constexpr uint64_t kFirstMemory = 16ull << 20;
// Bindings the tracer's root signatures and the layer's kernels reach: storage blocks up to
// 30, texture units up to 32.
constexpr GLint kStorageBindingsNeeded = 31, kTextureUnitsNeeded = 33;

// Rounds up by division, so the step need not be a power of two: alignUp(400, 256) is 655 / 256 *
// 256 = 512.
uint64_t alignUp(uint64_t v, uint64_t a) { return (v + a - 1) / a * a; }

// GL errors stay set until read and several can be pending, hence the loop. Call it before a step
// whose glGetError result matters, or an older error would be blamed on that step.
void clearErrors() {
    while (glGetError() != GL_NO_ERROR) {
    }
}

// A query the driver refuses leaves the 0 in place, which then fails the at-least checks in
// rqMissingCapability.
GLint64 limit(GLenum which) {
    GLint64 v = 0;
    glGetInteger64v(which, &v);
    return v;
}

// Maps GL severities to levels 1 (high) to 4 (notifications). A length that is not positive makes
// the text be read up to its terminator.
void GLAPIENTRY onDebugMessage(GLenum, GLenum, GLuint, GLenum severity, GLsizei length, const GLchar* message,
                              const void* user) {
    auto* device = static_cast<RqDevice*>(const_cast<void*>(user));
    int level = severity == GL_DEBUG_SEVERITY_HIGH     ? 1
                : severity == GL_DEBUG_SEVERITY_MEDIUM ? 2
                : severity == GL_DEBUG_SEVERITY_LOW    ? 3
                                                       : 4;
    device->note(level, length > 0 ? std::string(message, size_t(length)) : std::string(message));
}

// Sums the whole mip chain for the memory budget, each side halving but never dropping below 1. A
// 4x2 texture with 3 levels and 4-byte texels has 8 + 2 + 1 = 11 texels, so 44 bytes.
uint64_t textureBytes(int w, int h, int mips, uint32_t format) {
    uint64_t texel = format == GL_RGBA16F ? 8 : 4;
    uint64_t total = 0;
    for (int l = 0; l < mips; ++l) total += uint64_t(std::max(1, w >> l)) * uint64_t(std::max(1, h >> l)) * texel;
    return total;
}

}  // namespace

int rqConstantBufferBinding(uint32_t reg) { return 8 + int(reg); }
// Read-only registers start at binding 8 and writable ones at 24, so a read-only register must
// stay below 16 or it lands on a writable binding. Binding 30, the last one the device is checked
// for, is writable register 6.
int rqBufferBinding(bool uav, uint32_t reg) { return (uav ? 24 : 8) + int(reg); }
// Registers of space 0 start at unit 16 and those of other spaces at unit 32, so a space 0
// register must stay below 16. The 33 units asked of the context reach only register 0 of the
// second range.
int rqTextureUnit(uint32_t reg, uint32_t space) { return (space == 0 ? 16 : 32) + int(reg); }
int rqImageUnit(uint32_t reg) { return int(reg); }
int rqStructureLocation(uint32_t reg) { return 16 + int(reg); }

// Textures are taken to be in register space 0 here. A view of kind None yields -1, which is not a
// usable binding.
int rqViewBinding(RqView kind, uint32_t reg) {
    switch (kind) {
    case RqView::Structure: return rqStructureLocation(reg);
    case RqView::RawBuffer:
    case RqView::StructuredBuffer: return rqBufferBinding(false, reg);
    case RqView::RawBufferUav: return rqBufferBinding(true, reg);
    case RqView::Texture: return rqTextureUnit(reg, 0);
    case RqView::TextureUav: return rqImageUnit(reg);
    case RqView::None: break;
    }
    return -1;
}

// Threads draw indices from one shared counter, so uneven items balance out, but calls to fn
// overlap and finish in no fixed order. The calling thread works too, and all threads are joined
// before the return, so context may live on the caller's stack.
void rqParallelFor(size_t n, int threads, void (*fn)(size_t, void*), void* context) {
    if (n == 0) return;
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of one thread.
    size_t t = threads > 0 ? size_t(threads) : std::max<size_t>(1, std::thread::hardware_concurrency());
    t = std::min(t, n);
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < n; i = next++) fn(i, context);
    };
    std::vector<std::thread> pool;
    for (size_t k = 1; k < t; ++k) pool.emplace_back(work);
    work();
    for (std::thread& th : pool) th.join();
}

// ---- Fence ----

uint64_t RqFence::completedValue() {
    while (!pending.empty()) {
        GLsync s = static_cast<GLsync>(pending.front().second);
        GLint status = GL_UNSIGNALED;
        glGetSynciv(s, GL_SYNC_STATUS, 1, nullptr, &status);
        if (status != GL_SIGNALED) break;
        completed = std::max(completed, pending.front().first);
        glDeleteSync(s);
        pending.pop_front();
    }
    return completed;
}

void RqFence::signal(uint64_t value) {
    // Sweeps out finished syncs when the queue gets long, so it does not keep growing if nobody
    // polls the fence.
    if (pending.size() > 32) completedValue();
    GLsync s = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (s) pending.emplace_back(value, s);
    else completed = std::max(completed, value);  // nothing to wait for without a sync
}

// Waits on the first queued sync whose value reaches the one asked for; with 5 and 8 queued, a
// wait for 6 blocks on 8. Returns false on a timeout or a failed wait.
bool RqFence::waitCpu(uint64_t value, uint32_t ms) {
    if (completedValue() >= value) return true;
    for (const auto& [v, s] : pending) {
        if (v < value) continue;
        // The flush bit matters: without it the sync could sit in an unsubmitted command queue and
        // the wait would run into its timeout. GL takes nanoseconds, hence the factor of a
        // million.
        GLenum r = glClientWaitSync(static_cast<GLsync>(s), GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64(ms) * 1000000ull);
        // This pops entries from the deque being iterated, so the loop must return right after it
        // and not touch v or s again.
        completedValue();
        return r == GL_ALREADY_SIGNALED || r == GL_CONDITION_SATISFIED;
    }
    return false;  // never signalled: on one context nothing else will
}

// Queues the wait on the GL server instead of blocking the CPU. If no queued sync reaches the
// value, it returns without any wait.
void RqFence::waitGpu(uint64_t value) {
    if (completedValue() >= value) return;
    for (const auto& [v, s] : pending) {
        if (v < value) continue;
        glWaitSync(static_cast<GLsync>(s), 0, GL_TIMEOUT_IGNORED);
        return;
    }
}

void RqFence::destroy() {
    for (auto& [v, s] : pending) glDeleteSync(static_cast<GLsync>(s));
    pending.clear();
}

// ---- Device ----

std::string rqMissingCapability(const RqLimits& l) {
    struct Need {
        bool met;
        const char* missing;
    };
    // Versions count as major times ten plus minor, so 45 is 4.5. The last row exists because the
    // structure memory is also read as a texture buffer of 16-byte RGBA32UI texels: a 64 MiB block
    // needs 4194304 of them, or its end would be out of reach.
    const Need needs[] = {
        {l.version >= 45, "no OpenGL 4.5"},
        {l.computeShaders, "no compute shaders"},
        {l.storageBindings >= kStorageBindingsNeeded, "fewer than 31 storage-buffer bindings"},
        {l.computeStorageBlocks >= 8, "fewer than 8 storage buffers in a compute shader"},
        {l.textureUnits >= kTextureUnitsNeeded, "fewer than 33 texture units"},
        {l.computeTextureUnits >= 4, "fewer than 4 textures in a compute shader"},
        {l.computeImages >= 2, "fewer than 2 images in a compute shader"},
        {l.arrayLayers >= 2048, "fewer than 2048 array texture layers"},
        {l.storageOffsetAlignment <= 64, "storage-buffer offsets aligned to more than 64 bytes"},
        {l.storageBlockSize >= (64ll << 20), "storage blocks under 64 MiB"},
        {l.textureBufferTexels * 16 >= l.storageBlockSize, "texture buffers smaller than storage blocks"},
    };
    for (const Need& n : needs)
        if (!n.met) return n.missing;
    return "";
}

// Needs the GL context to be current. On failure, why holds the reason and created stays unset,
// which makes the create calls for buffers and textures return null.
bool RqDevice::create(void* glContext, bool debugOutput, std::string& why) {
    if (!glContext) {
        why = "no device";
        return false;
    }
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    description = r ? r : "";
    // A driver without compute shaders may still report their limits: only a shader object
    // of the kind tells.
    clearErrors();
    GLuint probe = glCreateShader(GL_COMPUTE_SHADER);
    RqLimits l;
    l.version = epoxy_gl_version();
    l.computeShaders = probe != 0 && glGetError() == GL_NO_ERROR;
    if (probe) glDeleteShader(probe);
    l.storageBindings = limit(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS);
    l.computeStorageBlocks = limit(GL_MAX_COMPUTE_SHADER_STORAGE_BLOCKS);
    l.textureUnits = limit(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    l.computeTextureUnits = limit(GL_MAX_COMPUTE_TEXTURE_IMAGE_UNITS);
    l.computeImages = limit(GL_MAX_COMPUTE_IMAGE_UNIFORMS);
    l.arrayLayers = limit(GL_MAX_ARRAY_TEXTURE_LAYERS);
    l.storageOffsetAlignment = limit(GL_SHADER_STORAGE_BUFFER_OFFSET_ALIGNMENT);
    l.storageBlockSize = limit(GL_MAX_SHADER_STORAGE_BLOCK_SIZE);
    l.textureBufferTexels = limit(GL_MAX_TEXTURE_BUFFER_SIZE);
    clearErrors();  // the limits of what the driver lacks may be refused
    why = rqMissingCapability(l);
    if (!why.empty()) return false;
    // The structure memory is one buffer that must fit in a single storage block, so the block
    // limit caps it, rounded down to whole alignment units.
    memoryLimit = uint64_t(limit(GL_MAX_SHADER_STORAGE_BLOCK_SIZE)) & ~(kStructureAlign - 1);
    // Must be set before the kernels compile, because note() drops messages while debug is off.
    debug = debugOutput;
    if (debug && epoxy_has_gl_extension("GL_KHR_debug")) {
        glEnable(GL_DEBUG_OUTPUT);
        // Synchronous output runs the callback inside the GL call that raised the message, on the
        // same thread, so note() can append to messages without a lock.
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        // The context keeps this pointer, so the device must not move or go away before destroy()
        // removes the callback.
        glDebugMessageCallback(onDebugMessage, this);
    }
    std::string log;
    refitBottom = rqCompileCompute("#define RQ_REFIT 1\n#define RQ_DISPATCH_ROW 1\n", "", "RQRefitBottom", log);
    refitTop = rqCompileCompute("#define RQ_REFIT 1\n#define RQ_DISPATCH_ROW 1\n", "", "RQRefitTop", log);
    fillLayers = rqCompileCompute("", "", "RQFillLayers", log);
    if (!refitBottom || !refitTop || !fillLayers) {
        note(1, "ray-query kernels: " + log);
        destroy();  // the messages stay for the debug log
        why = "the ray-query kernels do not compile";
        return false;
    }
    created = true;
    return true;
}

// Names are zeroed after deletion, so it can run on a half-built device, as create() does on
// failure, or run twice. Resources and fences handed out are not deleted here: their holders
// release them.
void RqDevice::destroy() {
    if (memory) glDeleteBuffers(1, &memory);
    if (memoryTexels) glDeleteTextures(1, &memoryTexels);
    memory = memoryTexels = 0;
    memorySize = 0;
    freeRanges.clear();
    structures.clear();
    if (refitBottom) glDeleteProgram(refitBottom);
    if (refitTop) glDeleteProgram(refitTop);
    if (fillLayers) glDeleteProgram(fillLayers);
    refitBottom = refitTop = fillLayers = 0;
    if (rowTable) glDeleteBuffers(1, &rowTable);
    if (refitVisits) glDeleteBuffers(1, &refitVisits);
    rowTable = refitVisits = 0;
    refitVisitsSize = 0;
    if (debug && epoxy_has_gl_extension("GL_KHR_debug")) {
        glDebugMessageCallback(nullptr, nullptr);
        glDisable(GL_DEBUG_OUTPUT);
    }
    sharedFences.clear();
    created = false;
}

void RqDevice::note(int severity, const std::string& text) {
    if (debug) messages.push_back({severity, text});
}

// Logs the reason and returns null, so a create function can give up in one statement. With debug
// off, the null is the only sign.
RqResource* RqDevice::refuse(const char* why) {
    note(1, why);
    return nullptr;
}

// Takes the first free range that is large enough, from its front, which keeps freeRanges sorted
// by address. The first request of 1000 bytes rounds to 1024, makes a 16 MiB buffer, gets address
// 256 and leaves a range starting at 1280.
bool RqDevice::allocateStructure(uint64_t size, uint64_t& address) {
    size = alignUp(std::max<uint64_t>(size, 1), kStructureAlign);
    for (;;) {
        for (size_t i = 0; i < freeRanges.size(); ++i) {
            auto& [at, bytes] = freeRanges[i];
            if (bytes < size) continue;
            address = at;
            at += size;
            bytes -= size;
            if (bytes == 0) freeRanges.erase(freeRanges.begin() + ptrdiff_t(i));
            return true;
        }
        // Grow: a bigger buffer with the old contents, every address kept.
        uint64_t tail = !freeRanges.empty() && freeRanges.back().first + freeRanges.back().second == memorySize
                            ? freeRanges.back().second
                            : 0;
        // Free space touching the end of the buffer counts towards the request. With 16 MiB in use
        // but for a 4 MiB tail, a 10 MiB request needs 22 MiB, and doubling to 32 MiB wins.
        uint64_t need = memorySize - tail + size;
        uint64_t grown = std::max({memorySize * 2, need, memorySize ? 0 : kFirstMemory});
        grown = std::min(alignUp(grown, kStructureAlign), memoryLimit);
        // Gives up when the limit cuts the new size below the need or leaves no growth. This also
        // ends the outer loop, since each further pass must have enlarged the buffer.
        if (grown < need || grown <= memorySize) return false;
        clearErrors();
        GLuint b = 0;
        glCreateBuffers(1, &b);
        glNamedBufferStorage(b, GLsizeiptr(grown), nullptr, GL_DYNAMIC_STORAGE_BIT);
        if (!b || glGetError() != GL_NO_ERROR) {
            if (b) glDeleteBuffers(1, &b);
            return false;
        }
        if (memory) {
            // Buffer storage is immutable, so growing means a new buffer and a copy on the GPU.
            // The buffer name changes; addresses, being offsets, do not.
            glCopyNamedBufferSubData(memory, b, 0, 0, GLsizeiptr(memorySize));
            glDeleteBuffers(1, &memory);
            // Handing the new space over as a freed block merges it with a free tail, so the
            // request can span the old end.
            freeStructure(memorySize, grown - memorySize);
        } else {
            freeRanges.push_back({kStructureAlign, grown - kStructureAlign});  // address 0 stays unused
        }
        memory = b;
        memorySize = grown;
        if (!memoryTexels) glCreateTextures(GL_TEXTURE_BUFFER, 1, &memoryTexels);
        // The texture name stays the same across growth, but it must be attached to the new
        // buffer, as the old one is deleted.
        glTextureBuffer(memoryTexels, GL_RGBA32UI, memory);
    }
}

// Rounds as allocateStructure does, so callers pass the size they asked for. With {256, 256} and
// {1024, 512} free, returning 512 bytes at 512 joins all three into {256, 1280}.
void RqDevice::freeStructure(uint64_t address, uint64_t size) {
    size = alignUp(std::max<uint64_t>(size, 1), kStructureAlign);
    auto it = std::lower_bound(freeRanges.begin(), freeRanges.end(), std::make_pair(address, uint64_t(0)));
    it = freeRanges.insert(it, {address, size});
    // The following range is merged first: erasing it leaves the iterator valid for the check
    // against the preceding one.
    if (it + 1 != freeRanges.end() && it->first + it->second == (it + 1)->first) {
        it->second += (it + 1)->second;
        freeRanges.erase(it + 1);
    }
    if (it != freeRanges.begin() && (it - 1)->first + (it - 1)->second == it->first) {
        (it - 1)->second += it->second;
        freeRanges.erase(it);
    }
}

// A default-heap buffer that starts as an acceleration structure is a range of the shared
// structure memory, with an address and no GL name. Other buffers get a GL buffer of their own,
// and upload and readback ones stay mapped for life.
RqResource* RqDevice::createBuffer(uint64_t size, RqHeap heap, uint32_t flags, RqState initial) {
    if (!created) return nullptr;
    if (size == 0) return refuse("createBuffer: a buffer of no bytes");
    // The second comparison catches a size so large that the sum wraps around.
    if (memoryUsed + size > memoryBudget || memoryUsed + size < memoryUsed)
        return refuse("createBuffer: past the memory budget");
    auto* r = new RqResource;
    r->heap = heap;
    r->flags = flags;
    r->size = size;
    if (heap == RqHeap::Default && initial == RqState::AccelerationStructure) {
        if (!allocateStructure(size, r->address)) {
            delete r;
            return refuse("createBuffer: the structure memory cannot grow to hold it");
        }
    } else {
        clearErrors();
        glCreateBuffers(1, &r->name);
        GLbitfield access = heap == RqHeap::Upload     ? GL_MAP_WRITE_BIT | GL_MAP_READ_BIT
                            : heap == RqHeap::Readback ? GL_MAP_READ_BIT
                                                       : 0;
        GLbitfield persistent = access ? GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT : 0;
        glNamedBufferStorage(r->name, GLsizeiptr(size), nullptr, access | persistent | GL_DYNAMIC_STORAGE_BIT);
        if (access && glGetError() == GL_NO_ERROR)
            r->mapped = static_cast<uint8_t*>(glMapNamedBufferRange(r->name, 0, GLsizeiptr(size), access | persistent));
        // If making the storage failed, the check above has already consumed the error and skipped
        // the mapping, so the null pointer is what reveals it. Unmapped buffers still have their
        // error pending here.
        if (glGetError() != GL_NO_ERROR || (access && !r->mapped)) {
            glDeleteBuffers(1, &r->name);
            delete r;
            return refuse("createBuffer: the context could not make or map the buffer");
        }
        // New storage without data has undefined contents, so it is cleared to match the
        // zero-filled shadow.
        if (heap == RqHeap::Default) {
            const uint32_t zero = 0;
            glClearNamedBufferData(r->name, GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, &zero);
            // What shaders cannot write, the CPU can follow: the builds read it from here.
            if (!(flags & kRqAllowUnorderedAccess)) {
                r->shadow.assign(size_t(size), 0);
                r->shadowValid = true;
            }
        }
    }
    // Records what was added to memoryUsed, so that release() gives back the same amount.
    r->charged = size;
    r->serial = ++lastSerial;
    memoryUsed += size;
    return r;
}

// Storage is allocated for all levels at once. Asking for more levels than the size allows, such
// as 5 for 8x8, which has 4, raises a GL error and is refused.
RqResource* RqDevice::createTexture(int width, int height, int mips, uint32_t glFormat, uint32_t flags) {
    if (!created) return nullptr;
    if (width < 1 || height < 1 || mips < 1) return refuse("createTexture: no texels or no levels");
    uint64_t bytes = textureBytes(width, height, mips, glFormat);
    if (memoryUsed + bytes > memoryBudget) return refuse("createTexture: past the memory budget");
    clearErrors();
    GLuint t = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &t);
    glTextureStorage2D(t, mips, glFormat, width, height);
    if (!t || glGetError() != GL_NO_ERROR) {
        if (t) glDeleteTextures(1, &t);
        return refuse("createTexture: the context could not make the texture");
    }
    auto* r = new RqResource;
    r->texture = true;
    r->flags = flags;
    r->name = t;
    r->width = width;
    r->height = height;
    r->mips = mips;
    r->format = glFormat;
    r->charged = bytes;
    r->serial = ++lastSerial;
    memoryUsed += bytes;
    return r;
}

// The handle is a GL texture name that this context can see. Size and format are read back from
// level 0.
RqResource* RqDevice::openSharedTexture(uint32_t handle) {
    if (!created) return nullptr;
    if (!handle || !glIsTexture(handle)) return refuse("openSharedTexture: the handle names no texture");
    GLint w = 0, h = 0, format = 0;
    glGetTextureLevelParameteriv(handle, 0, GL_TEXTURE_WIDTH, &w);
    glGetTextureLevelParameteriv(handle, 0, GL_TEXTURE_HEIGHT, &h);
    glGetTextureLevelParameteriv(handle, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    if (w < 1 || h < 1) return refuse("openSharedTexture: the texture has no level 0");
    auto* r = new RqResource;
    r->texture = true;
    r->name = handle;
    r->width = w;
    r->height = h;
    r->format = uint32_t(format);
    // Marks the texture as borrowed, so release() drops the wrapper but leaves the GL texture
    // alone.
    r->opened = true;
    r->serial = ++lastSerial;
    return r;
}

// Takes the pointer by reference and nulls it. A null pointer is ignored.
void RqDevice::release(RqResource*& r) {
    if (!r) return;
    // Neither a texture nor a GL name means a range of the structure memory. Its entry in
    // structures must go as well, because the next allocation may get the same address.
    if (!r->texture && !r->name) {
        freeStructure(r->address, r->size);
        structures.erase(r->address);
    } else if (r->texture) {
        if (!r->opened) glDeleteTextures(1, &r->name);
    } else {
        if (r->mapped) glUnmapNamedBuffer(r->name);
        glDeleteBuffers(1, &r->name);
    }
    // Clamped so that the unsigned total cannot wrap below zero.
    memoryUsed -= std::min(memoryUsed, r->charged);
    delete r;
    r = nullptr;
}

// Waits for values up to initial return at once, without any signal.
RqFence* RqDevice::createFence(uint64_t initial) {
    auto* f = new RqFence;
    f->completed = initial;
    return f;
}

// The handle is the position in sharedFences plus one, which leaves 0 to mean no fence.
uint64_t RqDevice::shareFence(RqFence* f) {
    if (!f) return 0;
    sharedFences.push_back(f);
    return uint64_t(sharedFences.size());
}

RqFence* RqDevice::openSharedFence(uint64_t handle) const {
    return handle >= 1 && handle <= sharedFences.size() ? sharedFences[size_t(handle - 1)] : nullptr;
}

void RqDevice::destroyFence(RqFence*& f) {
    if (!f) return;
    // Slots are emptied, not erased, so the handles of other fences keep their positions and this
    // one opens as null from now on.
    for (RqFence*& s : sharedFences)
        if (s == f) s = nullptr;
    f->destroy();
    delete f;
    f = nullptr;
}

RqQueryHeap* RqDevice::createQueryHeap(int count) {
    auto* q = new RqQueryHeap;
    q->queries.resize(size_t(count));
    glCreateQueries(GL_TIMESTAMP, count, q->queries.data());
    return q;
}

void RqDevice::destroyQueryHeap(RqQueryHeap*& q) {
    if (!q) return;
    glDeleteQueries(GLsizei(q->queries.size()), q->queries.data());
    delete q;
    q = nullptr;
}

// Sizes come from the primitive count: instances for a top level, whole index triples for a bottom
// level. Scratch is 4 bytes per primitive, rounded up, so 100 triangles take 400 and get 512.
RqPrebuildInfo RqDevice::prebuildInfo(const RqBuildInputs& in) const {
    RqPrebuildInfo info;
    uint64_t prims = 0;
    if (in.topLevel) {
        prims = in.instanceCount;
        info.resultSize = rqTopSize(prims);
    } else {
        for (uint32_t g = 0; g < in.geometryCount; ++g) prims += in.geometries[g].indexCount / 3;
        info.resultSize = rqBottomSize(prims, in.topLevel || (in.flags & kRqBuildAllowUpdate));
    }
    // Scratch as a refit of this many nodes would need; the layer's refits keep their counts
    // per node in a buffer of their own.
    info.scratchSize = alignUp(4 * std::max<uint64_t>(prims, 1), kStructureAlign);
    info.updateScratchSize = info.scratchSize;
    return info;
}

// Lays the levels out in one linear buffer at 4 bytes per texel, rows padded to 256 bytes and
// levels starting at multiples of 512. For 100x50 with 2 levels, level 0 has a pitch of 512 and
// ends at 25600; level 1 starts there with a pitch of 256 and ends at 32000, the value returned.
uint64_t RqDevice::footprints(int width, int height, int mips, std::vector<RqFootprint>& out) const {
    out.clear();
    uint64_t at = 0;
    for (int l = 0; l < mips; ++l) {
        RqFootprint f;
        f.width = std::max(1, width >> l);
        f.height = std::max(1, height >> l);
        f.rowPitch = uint32_t(alignUp(uint64_t(f.width) * 4, 256));
        f.offset = alignUp(at, 512);
        at = f.offset + uint64_t(f.rowPitch) * uint64_t(f.height);
        out.push_back(f);
    }
    return at;
}

// GL reports 0 while no reset has happened, the same value given before create() succeeds, when GL
// is not asked.
uint32_t RqDevice::removedReason() const { return created ? uint32_t(glGetGraphicsResetStatus()) : 0; }
