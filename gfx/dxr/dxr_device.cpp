// The ray tracer's device objects: start-up, buffers, fence waits, the debug log, the shared
// and private targets, shutdown.
#include <cstdio>

#include "gfx/dxr/dxr.h"
#include "platform/sdl/gl.h"

namespace {

// Shared by CSTrace and CSShadow, which therefore see the same frame constants, slot table and
// textures; CSSkin has a smaller signature without textures or sampler.
void traceSignatureOf(RqRootSignature& s) {
    s.params.clear();
    RqParameter frame;
    frame.kind = RqParam::ConstantBuffer;
    frame.reg = 0;
    RqParameter table;
    table.kind = RqParam::Table;
    table.ranges = dxrTableRanges(kDxrTraceTable);
    RqParameter textures;
    textures.kind = RqParam::Table;
    textures.ranges = {{false, kRqUnbounded, 0, 1}};
    s.params = {frame, table, textures};
    s.staticSampler = true;
}

void skinSignatureOf(RqRootSignature& s) {
    RqParameter constants;
    constants.kind = RqParam::Constants;
    constants.reg = 0;
    constants.constants = 4;
    RqParameter table;
    table.kind = RqParam::Table;
    table.ranges = dxrTableRanges(kDxrSkinTable);
    s.params = {constants, table};
    s.staticSampler = false;
}

// The number of groups to dispatch depends on the group size the shader declares, so init refuses
// a pipeline with another size instead of covering too much or too little of the work.
bool groupIs(const RqPipeline& p, int x, int y, int z) {
    return p.groupSize[0] == x && p.groupSize[1] == y && p.groupSize[2] == z;
}

}  // namespace

// Each failing step returns with its message in error and leaves what was made so far in place for
// shutdown to release. ready turns true only at the end, once all three pipelines exist.
bool Dxr::init(void* adapter, const char* shaderSource, std::string& error, bool debugLayer) {
    debug = debugLayer;
    std::string why;
    if (!device.create(adapter, debug, why)) {
        // The reason the context cannot trace, where the driver lacks something, after the
        // message a device without ray tracing gives.
        error = why == "no device" ? "no Direct3D 12 device" : "GPU or driver lacks DXR 1.1 (" + why + ")";
        return false;
    }
    queue.device = &device;
    list.device = &device;
    // The fence starts at 0, which waitFence takes as nothing to wait for, so signals that are to
    // be waited on must be larger.
    fence = device.createFence(0);
    fenceHandle = device.shareFence(fence);
    if (!fenceHandle) {
        error = "shared fence";
        return false;
    }
    traceSignatureOf(traceSignature);
    skinSignatureOf(skinSignature);
    if (!device.createRootSignature(traceSignature) || !device.createRootSignature(skinSignature)) {
        error = "root signatures";
        return false;
    }
    std::string log, defines = dxrSlotDefines();
    if (!device.createPipeline(tracePipeline, traceSignature, defines, shaderSource, "CSTrace", log) ||
        !groupIs(tracePipeline, 8, 8, 1)) {
        device.note(1, log);
        error = "trace pipeline";
        return false;
    }
    if (!device.createPipeline(shadowPipeline, traceSignature, defines, shaderSource, "CSShadow", log) ||
        !groupIs(shadowPipeline, 8, 8, 1)) {
        device.note(1, log);
        error = "shadow pipeline";
        return false;
    }
    if (!device.createPipeline(skinPipeline, skinSignature, defines, shaderSource, "CSSkin", log) ||
        !groupIs(skinPipeline, 64, 1, 1)) {
        device.note(1, log);
        error = "skin pipeline";
        return false;
    }
    device.createDescriptorHeap(heap, 2048);
    descriptorIncrement = 1;
    queryHeap = device.createQueryHeap(8);
    timestampFrequency = queue.timestampFrequency();
    createBuffer(readback, 256, RqHeap::Readback, 0, RqState::CopyDest);
    createBuffer(placeholder, 256, RqHeap::Default, kRqAllowUnorderedAccess, RqState::NonPixelShaderResource);
    status = dxrAdapterStatus(device.description);
    ready = true;
    return true;
}

// Overwrites out without releasing it, so a buffer it still holds must be released or moved
// elsewhere first. On failure out stays empty with size 0; on success size is the rounded figure,
// so a request for 300 bytes records 512.
bool Dxr::createBuffer(DxrBuffer& out, uint64_t size, RqHeap heapType, uint32_t flags, RqState state) {
    out = DxrBuffer{};
    uint64_t bytes = dxrBufferSize(size);
    RqResource* r = device.createBuffer(bytes, heapType, flags, state);
    if (!r) return false;
    out.resource = r;
    out.size = bytes;
    out.mapped = r->mapped;
    return true;
}

void Dxr::releaseBuffer(DxrBuffer& b) {
    device.release(b.resource);
    b = DxrBuffer{};
}

void Dxr::waitFence(uint64_t value) {
    // A frame slot not yet submitted has fence value 0 and passes at once.
    if (value == 0 || !fence) return;
    if (fence->completedValue() < value) fence->waitCpu(value, 5000);  // a timeout carries on
}

void Dxr::waitIdle() { waitFence(lastSignal); }

bool Dxr::closeList() {
    // Zero is success. A failure is only written to status: ready stays as it was, and the caller
    // decides whether the tracer stops.
    uint32_t hr = list.close();
    if (!hr) return true;
    char text[64];
    std::snprintf(text, sizeof text, "command list close failed %08lx", static_cast<unsigned long>(hr));
    status = text;
    if (!list.failedCheck.empty()) status += " (" + list.failedCheck + ")";
    return false;
}

bool Dxr::fail(const std::string& why) {
    status = why;
    ready = false;
    return false;
}

bool Dxr::flush() {
    if (!closeList()) return false;
    queue.execute(list);
    // A fence of its own keeps this wait apart from the shared fence, whose values and lastSignal
    // serve the frames. The CPU waits here because callers release their temporary uploads and
    // scratch once the list has run.
    RqFence* done = device.createFence(0);
    queue.signal(*done, 1);
    done->waitCpu(1, 20000);
    device.destroyFence(done);
    return true;
}

void Dxr::dumpDebugLog() {
    if (!debug || !device.created || device.messages.empty()) return;
    if (FILE* f = std::fopen("dxr_debug.log", "ab")) {
        for (const RqMessage& m : device.messages) std::fprintf(f, "[%d] %s\n", m.severity, m.text.c_str());
        std::fclose(f);
    }
    // Cleared after a dump so that the next one appends only new messages to the log.
    device.messages.clear();
}

bool Dxr::createTarget(uint32_t glFormat, RqResource*& out, int w, int h) {
    out = device.createTexture(w, h, 1, glFormat, kRqAllowUnorderedAccess);
    return out != nullptr;
}

bool Dxr::openTargets(int w, int h, const uint32_t handles[4]) {
    // Frames in flight may still use the old textures, so they have to finish before the releases
    // below.
    waitIdle();
    for (RqResource*& s : shared) device.release(s);
    device.release(occlusion);
    device.release(reflection);
    width = w;
    height = h;
    for (int i = 0; i < 4; ++i) {
        shared[i] = device.openSharedTexture(handles[i]);
        if (!shared[i]) {
            // Textures opened before the failing one stay in shared; the next openTargets or
            // shutdown releases them.
            char text[32];
            std::snprintf(text, sizeof text, "open shared texture %d", i);
            status = text;
            ready = false;
            return false;
        }
    }
    // Occlusion is half size rounded up, so an odd last column or row is still covered: 1921 x
    // 1081 gives 961 x 541.
    if (!createTarget(GL_RGBA8, occlusion, (w + 1) / 2, (h + 1) / 2) || !createTarget(GL_RGBA16F, reflection, w, h)) {
        status = "trace targets";
        ready = false;
        return false;
    }
    return true;
}

void Dxr::writeSlot(int frameSlot, DxrSlot s, RqResource* r, uint64_t first, uint64_t count, uint32_t stride) {
    RqDescriptor d;
    // The view kind follows from the slot, so a caller supplies only the resource and its range in
    // elements.
    d.kind = dxrSlotView(s);
    d.resource = r;
    d.first = first;
    d.count = count;
    d.stride = stride;
    device.writeDescriptor(heap, dxrSlotIndex(frameSlot, s), d);
}

void Dxr::shutdown() {
    if (!device.created) return;
    // Submitted frames still use these objects, so the wait comes before any release. The device
    // goes last because the releases before it are made through it.
    if (fence) waitIdle();
    releaseScene();
    releaseBuffers(mergedBlas);
    releaseBuffer(placeholder);
    releaseBuffer(frameTlas);
    releaseBuffer(frameScratch);
    for (DxrBuffer& b : frameUpload) releaseBuffer(b);
    releaseBuffer(readback);
    device.destroyQueryHeap(queryHeap);
    for (RqResource*& s : shared) device.release(s);
    device.release(occlusion);
    device.release(reflection);
    device.destroyDescriptorHeap(heap);
    device.destroyPipeline(tracePipeline);
    device.destroyPipeline(shadowPipeline);
    device.destroyPipeline(skinPipeline);
    device.destroyRootSignature(traceSignature);
    device.destroyRootSignature(skinSignature);
    for (RqCommandAllocator& a : allocators) a.reset();
    device.destroyFence(fence);
    device.destroy();
    fenceHandle = 0;
    ready = false;
}
