/*
 * Turns each state record into GL calls, switching capabilities explicitly on or off so that
 * nothing enabled by an earlier pass lingers. The three functions touch separate state, so they
 * can run in any order.
 */
#include "gfx/gl_states.h"

#include "platform/sdl/gl.h"

void applyRaster(const RasterState& s) {
    if (s.cullBack) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    } else {
        glDisable(GL_CULL_FACE);
    }
    glFrontFace(GL_CCW);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (s.depthClip) glDisable(GL_DEPTH_CLAMP); else glEnable(GL_DEPTH_CLAMP);
    if (s.multisample) glEnable(GL_MULTISAMPLE); else glDisable(GL_MULTISAMPLE);
    glDisable(GL_SCISSOR_TEST);
    if (s.depthBias != 0 || s.slopeBias != 0) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Without GL 4.6 or the extension, the bias still applies but biasClamp is ignored.
        if (epoxy_has_gl_extension("GL_ARB_polygon_offset_clamp") || epoxy_gl_version() >= 46)
            glPolygonOffsetClamp(s.slopeBias, s.depthBias, s.biasClamp);
        else
            glPolygonOffset(s.slopeBias, s.depthBias);
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
}

void applyDepth(const DepthState& s) {
    // GL writes no depth while the test is disabled, so write without test keeps it enabled and
    // passes every fragment with GL_ALWAYS.
    if (s.test || s.write) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(s.test ? s.func : GL_ALWAYS);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(s.write ? GL_TRUE : GL_FALSE);
    glDisable(GL_STENCIL_TEST);
}

void applyBlend(const BlendState& s) {
    // Comes before the early return because the mask also governs unblended passes.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (!s.enable) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFuncSeparate(s.srcColor, s.dstColor, s.srcAlpha, s.dstAlpha);
}
