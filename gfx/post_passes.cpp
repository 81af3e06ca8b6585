// Particles over the HDR scene, then the chain that makes the displayed image: bloom
// pyramid, tone map and FXAA.
#include <cstdlib>

#include "gfx/frame_passes.h"
#include "platform/sdl/gl.h"

// Draws each particle as six vertices generated without vertex buffers, then runs the fullscreen
// steps from scene image to back buffer. postProcessing sets the depth and raster state and binds
// the Post block once, and bloomPasses relies on that. Every fullscreen draw needs its own setPost
// first, because the shaders share one block. Bloom ends up in bloomChain[0], and the returned
// flag tells the tone map whether it may read it.
void particlePass(Gfx& g) {
    if (g.particles.empty() || !g.partBuffer) return;
    applyBlend(g.bsPremul);
    applyDepth(g.dsReadBlend);
    applyRaster(g.rsTwoSided);
    glBindVertexArray(g.emptyLayout);
    if (g.settings.rt) bindTex(8, g.gDepth.texture);  // soft edges against the pre-pass depth
    g.bindStages(g.VSPart, g.PSPart);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, GLsizei(g.particles.size()));
}

namespace {

// Going down, each level is filled from the one before; coming back, each is added onto the next
// larger. False means the chain may be empty, so its first level must not be touched.
bool bloomPasses(Gfx& g, uint32_t sceneImage) {
    if (!g.settings.bloom || g.bloomChain.empty()) return false;
    applyBlend(g.bsOpaque);
    uint32_t src = sceneImage;
    float tx = 1.0f / float(g.allocW), ty = 1.0f / float(g.allocH);
    for (size_t i = 0; i < g.bloomChain.size(); ++i) {
        const Target& level = g.bloomChain[i];
        // The texel size is that of the source, not of the level written. The threshold applies
        // only to the first step; later levels hold light already cut.
        g.setPost(tx, ty, i == 0 ? 1.4f : 0.0f, 1, 0, 0, 0, 0);
        bindTex(0, src);
        g.fullscreen(g.PSDown, level.view, level.width, level.height);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        bindNone(0);
        src = level.texture;
        tx = 1.0f / float(level.width);
        ty = 1.0f / float(level.height);
    }
    applyBlend(g.bsAdd);
    // Three levels give 2 into 1, then 1 into 0; a single level skips the loop. An empty chain
    // would wrap the unsigned index, hence the early return above.
    for (size_t i = g.bloomChain.size() - 1; i >= 1; --i) {
        const Target& level = g.bloomChain[i];
        const Target& larger = g.bloomChain[i - 1];
        g.setPost(1.0f / float(level.width), 1.0f / float(level.height), 0, 0.85f, 0, 0, 0, 0);
        bindTex(0, level.texture);
        g.fullscreen(g.PSUp, larger.view, larger.width, larger.height);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        bindNone(0);
    }
    g.gpuStamp(kStampBloom);
    return true;
}

}  // namespace

void postProcessing(Gfx& g, uint32_t sceneImage) {
    glBindBufferBase(GL_UNIFORM_BUFFER, 3, g.Post);
    applyDepth(g.dsOff);
    applyRaster(g.rsFullscreen);
    bool bloomRan = bloomPasses(g, sceneImage);

    applyBlend(g.bsOpaque);
    float exposure = (g.showcase ? 1.09f : g.exposure) * g.exposureGrade;
    float vignette = g.showcase ? 0.86f : 0.51f;
    float bloomStrength = bloomRan ? (g.showcase ? 0.088f : 0.043f) : 0.0f;
    // KV_NOSHARP counts as set whatever its value, even an empty one.
    float sharpen = (g.settings.fxaa && !g.showcase && !std::getenv("KV_NOSHARP")) ? 0.32f : 0.0f;
    // Here the first two slots carry motion blur and sharpening instead of a texel size.
    g.setPost(g.motionBlur, sharpen, 0, 0, exposure, vignette, g.time * 60.0f, bloomStrength);
    bindTex(0, sceneImage);
    bindTex(1, bloomRan ? g.bloomChain[0].texture : sceneImage);
    if (g.settings.rt) {
        bindTex(8, g.gDepth.texture);
        bindNone(9);
        bindTex(10, g.gSpec.texture);
    }
    bool toFxaa = g.settings.fxaa && g.fxaaTarget.view && !g.showcase;
    // The final targets are sRGB and encode on write.
    glEnable(GL_FRAMEBUFFER_SRGB);
    g.fullscreen(g.tonePixelShader(), toFxaa ? g.fxaaTarget.view : g.backBufferView, g.clientW, g.clientH);
    clearUnits(0, 1);
    clearUnits(8, 10);
    if (toFxaa) {
        // The tone-mapped target is released before it is sampled, since reading a texture while
        // drawing to it is undefined in GL.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        g.setPost(1.0f / float(g.clientW), 1.0f / float(g.clientH), 0, 0, 0, 0, 0, 0);
        bindTex(0, g.fxaaTarget.texture);
        g.fullscreen(g.PSFxaa, g.backBufferView, g.clientW, g.clientH);
        bindNone(0);
    }
    glDisable(GL_FRAMEBUFFER_SRGB);
}
