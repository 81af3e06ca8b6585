// Clouds at half resolution and the sky behind everything drawn.
#include "gfx/frame_passes.h"
#include "platform/sdl/gl.h"

bool cloudPass(Gfx& g) {
    if (!g.settings.clouds || !g.cloudVolume || !g.cloudTarget.view) return false;
    bindSceneViews(g);
    // With the pre-pass depth the march skips blocks that geometry covers.
    if (g.settings.rt) bindTex(8, g.gDepth.texture);
    applyRaster(g.rsFullscreen);
    applyDepth(g.dsOff);
    applyBlend(g.bsOpaque);
    g.fullscreen(g.cloudPixelShader(), g.cloudTarget.view, (g.renderW + 1) / 2, (g.renderH + 1) / 2);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    bindNone(8);
    geometryStages(g);
    g.gpuStamp(4);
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
    g.gpuStamp(7);
}
