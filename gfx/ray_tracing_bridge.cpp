// The renderer's side of the hardware ray tracing: the tracer started when first wanted, four
// textures shared with it (the depth bits and normals it reads, the occlusion and reflections
// it writes), the fence values that order the two sides, and the give-up for the rest of the
// run on any failure, after which the screen-space lighting serves every frame. The tracer
// runs on the renderer's own GL context, so the shared textures are plain textures and their
// GL names are the handles it opens them by.
#include <algorithm>
#include <cstdio>
#include <iterator>

#include "gfx/dxr/dxr.h"
#include "gfx/frame_passes.h"
#include "platform/sdl/gl.h"

namespace {

// Starts the tracer on demand, keeps the shared textures at the size of the render targets, and
// runs one trace between two fence values. ensureRayTracing has to succeed before
// traceHardwareFrame, which fills the inputs, traces, and hands the results to the lighting.
// rtGaveUp latches a failed setup, so later calls return at once, while rtSharedSize records the
// size of a complete set and is zero otherwise. stopRayTracing ends the tracer before the textures
// it opened are deleted.
struct SharedFormat {
    GLenum format;
    bool half;
};
// The order is fixed by index: 0 depth bits, 1 normals, 2 occlusion at half size, 3 reflections.
const SharedFormat kShared[4] = {{GL_RGBA8, false}, {GL_RGBA16F, false}, {GL_RGBA8, true}, {GL_RGBA16F, false}};

// GL keeps errors until they are read, so stale ones are drained first; otherwise the first
// texture check would blame the new texture for an earlier call.
void clearErrors() {
    while (glGetError() != GL_NO_ERROR) {
    }
}

std::string formatted(const char* fmt, unsigned long a, unsigned long b = 0) {
    char text[64];
    std::snprintf(text, sizeof text, fmt, a, b);
    return text;
}

}  // namespace

// Cheap to call every frame: with a ready tracer and an unchanged size it returns before any GL
// work. Each later step runs only while detail is empty, so the first failure is the one reported.
bool Gfx::ensureRayTracing() {
    if (rtGaveUp) return false;
    if (!dxr) {
        Dxr* tracer = new Dxr;
        std::string error;
        bool ok = tracer->init(context, kShaderSource, error, dxrDebug != 0);
        // The fence comes from the tracer's device, so it is opened only after a good init and
        // never deleted here on its own.
        if (ok) sharedFence = tracer->device.openSharedFence(tracer->fenceHandle);
        if (ok && sharedFence) {
            dxr = tracer;
            rtStatus = tracer->status;
        } else {
            // An init that succeeds without yielding a fence leaves error empty, and the message
            // then names the fence.
            rtStatus = "Hardware ray tracing unavailable: " + (error.empty() ? std::string("shared fence") : error);
            tracer->dumpDebugLog();
            tracer->shutdown();
            delete tracer;
            sharedFence = nullptr;
            rtGaveUp = 1;
            return false;
        }
    }
    // A tracer that started well can stop later. It stays allocated until stopRayTracing, but is
    // not used again.
    if (!dxr->ready) {
        rtStatus = "Hardware ray tracing stopped: " + dxr->status;
        rtGaveUp = 1;
        return false;
    }
    // A change from 1280 x 720 to 1600 x 900 fails this test and rebuilds all the textures; a
    // released set has size 0 x 0 and fails it too.
    if (rtSharedSize[0] == allocW && rtSharedSize[1] == allocH) return true;

    releaseShared();
    std::string detail;
    clearErrors();
    for (int i = 0; i < 4 && detail.empty(); ++i) {
        int w = kShared[i].half ? halfSize(allocW) : allocW, h = kShared[i].half ? halfSize(allocH) : allocH;
        glCreateTextures(GL_TEXTURE_2D, 1, &rtShared[i]);
        glTextureStorage2D(rtShared[i], 1, kShared[i].format, w, h);
        if (GLenum e = glGetError(); e != GL_NO_ERROR || !rtShared[i]) detail = formatted("texture %d hr %08lx", (unsigned long)i, e);
    }
    if (detail.empty()) {
        glCreateFramebuffers(1, &rtDepthTarget);
        glNamedFramebufferTexture(rtDepthTarget, GL_COLOR_ATTACHMENT0, rtShared[0], 0);
        GLenum e = glGetError();
        // An incomplete framebuffer need not raise a GL error, so a substitute code is reported
        // for that case.
        if (e != GL_NO_ERROR || glCheckNamedFramebufferStatus(rtDepthTarget, GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            detail = formatted("rtv hr %08lx", e != GL_NO_ERROR ? e : GL_INVALID_FRAMEBUFFER_OPERATION);
    }
    if (detail.empty()) {
        // glTextureView needs a name that has no texture object yet, which glGenTextures gives and
        // glCreateTextures would not. The view also requires the immutable storage allocated
        // above.
        glGenTextures(1, &rtAoView);
        glTextureView(rtAoView, GL_TEXTURE_2D, rtShared[2], GL_RGBA8, 0, 1, 0, 1);
        if (GLenum e = glGetError(); e != GL_NO_ERROR) detail = formatted("srv hr %08lx", e);
    }
    if (detail.empty() && !dxr->openTargets(allocW, allocH, rtShared)) detail = dxr->status;
    if (detail.empty()) {
        // The size is stored last, so a half-built set can never pass the early return.
        rtSharedSize[0] = allocW;
        rtSharedSize[1] = allocH;
        return true;
    }
    rtStatus = "Hardware ray tracing: shared textures failed (" + detail + ")";
    releaseShared();
    rtGaveUp = 1;
    return false;
}

// False leaves the occlusion binding and the reflection texture as they were.
bool Gfx::traceHardwareFrame() {
    if (!dxr || !sharedFence) return false;
    fullscreen(PSCopyZ, rtDepthTarget, allocW, allocH);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glCopyImageSubData(gNorm.texture, GL_TEXTURE_2D, 0, 0, 0, 0, rtShared[1], GL_TEXTURE_2D, 0, 0, 0, 0, allocW, allocH, 1);
    // With fenceValue at 10, the inputs are signalled as 11 and the trace is given 11 and 12; on
    // success the counter moves to 12 and the renderer waits for that before using the results.
    fenceValue += 1;
    sharedFence->signal(fenceValue);
    // Pushes the copies and the signal out to the GPU before the tracer is asked to depend on
    // them.
    glFlush();
    if (!dxr->trace(rayTracingInput(), fenceValue, fenceValue + 1)) return false;
    fenceValue += 1;
    sharedFence->waitGpu(fenceValue);
    rtStatus = dxr->status;
    bindTex(7, rtAoView);
    glCopyImageSubData(rtShared[3], GL_TEXTURE_2D, 0, 0, 0, 0, reflMip.texture, GL_TEXTURE_2D, 0, 0, 0, 0, allocW,
                       allocH, 1);
    // The copy fills only level 0, so the smaller levels are rebuilt from it each frame.
    glGenerateTextureMipmap(reflMip.texture);
    return true;
}

DxrInput Gfx::rayTracingInput() const {
    DxrInput in;
    in.meshCount = meshes.size();
    in.textureCount = textures.size();
    in.sceneVersion = sceneVersion;
    in.staticItems = staticItems;
    in.batches = batches;
    in.instRows = instRows;
    in.owner = this;
    // The callbacks capture nothing and reach the renderer through the untyped pointer, so owner
    // must be a Gfx.
    in.readMesh = [](const void* g, size_t m, std::vector<Vertex>& vertices, std::vector<uint32_t>& indices) {
        static_cast<const Gfx*>(g)->readMesh(m, vertices, indices);
    };
    in.readTexture = [](const void* g, size_t t) { return static_cast<const Gfx*>(g)->readTexture(t); };
    in.frameItems = frameItems;
    in.bones = bones;
    in.proj = proj;
    in.view = view;
    in.eye = eye;
    in.sunDir = sunDir;
    in.sunColor = sunColor;
    in.sunIntensity = sunIntensity;
    std::copy(std::begin(sh), std::end(sh), in.sh);
    in.fogDensity = fogDensity;
    in.envIntensity = envIntensity;
    in.lampScale = lampScale;
    in.wet = settings.wet || wetOverride;
    in.soft = settings.soft != 0;
    return in;
}

// Works on a partly built set, since names still 0 are skipped, and may be called twice because
// everything is zeroed.
void Gfx::releaseShared() {
    if (rtDepthTarget) glDeleteFramebuffers(1, &rtDepthTarget);
    if (rtAoView) glDeleteTextures(1, &rtAoView);
    rtDepthTarget = rtAoView = 0;
    for (uint32_t& t : rtShared) {
        if (t) glDeleteTextures(1, &t);
        t = 0;
    }
    rtSharedSize[0] = rtSharedSize[1] = 0;
}

void Gfx::stopRayTracing() {
    if (dxr) {
        dxr->shutdown();
        delete dxr;
        dxr = nullptr;
        sharedFence = nullptr;
    }
    // Deleting GL objects needs a context; without one the names are left alone.
    if (context) releaseShared();
    releaseFrameFence();
}
