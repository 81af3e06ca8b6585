// Screen-space lighting: the pre-pass (depth, normals, reflection weights), the half-
// resolution occlusion and contact shadows with their blur, and the reflections.
#include "gfx/frame_passes.h"
#include "platform/sdl/gl.h"

void screenSpaceLightingPasses(Gfx& g, const FrameScene& s, bool prepass) {
    uint32_t fbo = g.preFbo;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    clearColour(fbo, 0, 0, 0, 0, 0);
    clearColour(fbo, 1, 0, 0, 0, 0);
    clearDepth(fbo, 0.0f);
    glViewport(0, 0, g.renderW, g.renderH);
    glDepthRangef(0.0f, 1.0f);
    bindSceneViews(g);
    setPass(g, s.viewProj);
    geometryStages(g);
    g.drawingPass = kPassPre;
    drawDepthOnly(g, s, !prepass);

    // Normals and weights at the nearest depths, which every pass that reads the pre-pass
    // depth takes from here whichever way they were laid down; riders and bikes are tagged.
    drawShaded(g, s, prepass, g.PSPre, 0, true);
    g.gpuStamp(kStampPre);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    applyRaster(g.rsFullscreen);
    applyDepth(g.dsOff);
    applyBlend(g.bsOpaque);
    bindTex(8, g.gDepth.texture);
    bindTex(9, g.gNorm.texture);
    bindTex(10, g.gSpec.texture);

    // The hardware tracer's occlusion when it traced this frame, else one screen-space traced
    // pixel per 2 x 2 block; then the blur to full size.
    if (!g.hwRtActive || !g.traceHardwareFrame()) {
        g.hwRtActive = 0;
        g.fullscreen(g.PSRT, g.rtHalf.view, (g.renderW + 1) / 2, (g.renderH + 1) / 2);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        bindTex(7, g.rtHalf.texture);
    }
    g.fullscreen(g.PSRTBlur, g.rtFull.view, g.renderW, g.renderH);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    clearUnits(0, 10);
    geometryStages(g);
}

uint32_t reflectionPass(Gfx& g, uint32_t sceneImage) {
    if (!g.sceneMip.texture || !g.ssrTarget.view) return sceneImage;
    glCopyImageSubData(g.hdrColor, GL_TEXTURE_2D, 0, 0, 0, 0, g.sceneMip.texture, GL_TEXTURE_2D, 0, 0, 0, 0, g.allocW,
                       g.allocH, 1);
    glGenerateTextureMipmap(g.sceneMip.texture);
    bindTex(3, g.skyView);
    bindTex(7, g.rtFull.texture);
    bindTex(8, g.gDepth.texture);
    bindTex(9, g.gNorm.texture);
    bindTex(10, g.gSpec.texture);
    bindTex(11, g.sceneMip.texture);
    bindTex(12, g.hwRtActive ? g.reflMip.texture : 0);
    applyRaster(g.rsFullscreen);
    applyDepth(g.dsOff);
    applyBlend(g.bsOpaque);
    g.fullscreen(g.PSSSR, g.ssrTarget.view, g.renderW, g.renderH);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    clearUnits(0, 12);
    g.gpuStamp(kStampSsr);
    return g.ssrTarget.texture;
}
