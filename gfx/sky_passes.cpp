// Clouds at half resolution where the sky shows, and the sky behind everything drawn.
#include "gfx/frame_passes.h"
#include "platform/sdl/gl.h"

bool cloudPass(Gfx& g) {
    if (!g.settings.clouds || !g.cloudVolume || !g.cloudTarget.view) return false;
    bindSceneViews(g);
    // The march skips what the opaque scene covers, by the pre-pass depth or, with one sample,
    // the scene's own; a multisampled depth cannot be read so.
    uint32_t depth = g.settings.rt ? g.gDepth.texture : g.settings.msaa <= 1 ? g.sceneDepth : 0;
    bindTex(8, depth);
    g.setPost(depth ? 1.0f : 0.0f, 0, 0, 0, 0, 0, 0, 0);
    applyRaster(g.rsFullscreen);
    applyDepth(g.dsOff);
    applyBlend(g.bsOpaque);
    g.fullscreen(g.cloudPixelShader(), g.cloudTarget.view, (g.renderW + 1) / 2, (g.renderH + 1) / 2);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    bindNone(8);
    geometryStages(g);
    g.gpuStamp(kStampCloud);
    return true;
}

void skyPass(Gfx& g, bool cloudRan) {
    // The full-screen triangle lies at depth 0: it passes only where nothing was drawn.
    applyDepth(g.dsRead);
    applyRaster(g.rsTwoSided);
    glBindVertexArray(g.emptyLayout);
    g.bindStages(g.VSFull, g.skyPixelShader());
    if (cloudRan) bindTex(13, g.cloudTarget.texture);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    bindNone(13);
    g.gpuStamp(kStampSky);
}
