// The hardware ray-tracing bridge. These machines have no ray-tracing GPU or driver, so no
// tracer can start: the first frame that asks for one gives up for the run with the reason in
// rtStatus, and the frame's screen-space lighting serves every frame. A platform with a tracer
// would start it in ensureRayTracing and make the shared textures of the render size after it.
#include "gfx/gfx.h"

namespace {

const char* const kNoTracer = "GPU or driver lacks DXR 1.1";

}  // namespace

bool rayTracerCanStart() { return false; }

bool Gfx::ensureRayTracing() {
    if (rtGaveUp) return false;
    rtStatus = std::string("Hardware ray tracing unavailable: ") + kNoTracer;
    rtGaveUp = 1;
    return false;
}

void Gfx::releaseShared() {
    // Nothing is shared without a tracer.
    rtSharedSize[0] = rtSharedSize[1] = 0;
}

void Gfx::stopRayTracing() {
    releaseShared();
    releaseFrameFence();
}
