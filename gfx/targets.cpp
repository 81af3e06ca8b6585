// Size-dependent render targets: everything that follows the client size, the render scale,
// the sample count or the shadow-map size.
#include <algorithm>
#include <cmath>

#include "gfx/gfx.h"
#include "platform/sdl/gl.h"

// Truncates the scaled size: 1366 at 0.75 is 1024.5 and gives 1024. The range test comes before
// the cast because converting a NaN or an out-of-range float to int is undefined; those inputs,
// like zero and negative ones, end up as 1, so a texture can still be created.
int allocatedSize(int client, float scale) {
    float v = float(client) * scale;
    int n = v >= 1.0f && v < 1e9f ? int(v) : 0;
    return std::max(1, n);
}

// Halves from half the allocated size down, at most six levels and none with a side under 4. 1920
// x 1080 gives 960x540, 480x270, 240x135, 120x67, 60x33 and 30x16; 16 x 8 gives only 8x4, and a
// side below 8 gives an empty list.
std::vector<std::pair<int, int>> bloomSizes(int allocW, int allocH) {
    std::vector<std::pair<int, int>> out;
    int w = allocW / 2, h = allocH / 2;
    while (w >= 4 && h >= 4 && out.size() < 6) {
        out.push_back({w, h});
        w /= 2;
        h /= 2;
    }
    return out;
}

// Halves the wish until the list holds it: 8 with only 4 and 2 supported becomes 4. It ends at 1
// without looking 1 up, so an empty list means no multisampling.
int pickSampleCount(int want, const std::vector<int>& supported) {
    while (want > 1 && std::find(supported.begin(), supported.end(), want) == supported.end()) want /= 2;
    return want < 1 ? 1 : want;
}

namespace {

// One level for the full size and one per halving of the longer side: 1920 takes ten halvings to
// reach 1, so 11 levels.
int fullMipCount(int w, int h) {
    int n = 1;
    for (int s = std::max(w, h); s > 1; s /= 2) ++n;
    return n;
}

// The storage is immutable, so a new size means a new texture, which is why resize releases and
// rebuilds instead of resizing. The view is a framebuffer on level 0 only; further levels are
// allocated but not filled here.
Target makeColorTarget(int w, int h, GLenum format, int mips = 1) {
    Target t;
    t.width = w;
    t.height = h;
    t.mips = mips;
    glCreateTextures(GL_TEXTURE_2D, 1, &t.texture);
    glTextureStorage2D(t.texture, mips, format, w, h);
    glCreateFramebuffers(1, &t.view);
    glNamedFramebufferTexture(t.view, GL_COLOR_ATTACHMENT0, t.texture, 0);
    return t;
}

// GL ignores the name 0, so releasing a target that was never made, or was released already, does
// nothing.
void releaseTarget(Target& t) {
    glDeleteFramebuffers(1, &t.view);
    glDeleteTextures(1, &t.texture);
    t = Target{};
}

void releaseName(uint32_t& tex) {
    glDeleteTextures(1, &tex);
    tex = 0;
}

void releaseFbo(uint32_t& fbo) {
    glDeleteFramebuffers(1, &fbo);
    fbo = 0;
}

std::vector<int> supportedSamples(GLenum format) {
    GLint n = 0;
    glGetInternalformativ(GL_TEXTURE_2D_MULTISAMPLE, format, GL_NUM_SAMPLE_COUNTS, 1, &n);
    std::vector<int> counts(n > 0 ? size_t(n) : 0);
    if (n > 0) glGetInternalformativ(GL_TEXTURE_2D_MULTISAMPLE, format, GL_SAMPLES, n, counts.data());
    return counts;
}

}  // namespace

// After a resize msaa holds the count in use, which can be lower than the one asked for.
GraphicsSettings Gfx::graphicsSettings() const { return settings; }

void Gfx::applySettings(const GraphicsSettings& s) {
    bool sizeChange = s.msaa != settings.msaa || s.scale != settings.scale || s.shadowRes != settings.shadowRes;
    settings = s;
    // The new settings are stored first because resize reads them. Without a context they are only
    // kept, for the resize that comes later.
    if (sizeChange && context) resize();
}

void Gfx::releaseTargets() {
    releaseFbo(backBufferView);
    releaseFbo(hdrView);
    releaseName(hdrColor);
    // Another name for hdrColor's texture, which is already deleted, so it is only cleared.
    hdrSrv = 0;
    releaseFbo(msaaView);
    releaseName(msaaColor);
    releaseName(sceneDepth);
    for (Target* t : {&gNorm, &gSpec, &rtHalf, &fxaaTarget, &cloudTarget, &rtFull, &ssrTarget, &gDepth}) releaseTarget(*t);
    releaseTarget(sceneMip);
    releaseTarget(reflMip);
    for (Target& t : bloomChain) releaseTarget(t);
    bloomChain.clear();
    releaseFbo(sceneFbo);
    releaseFbo(preFbo);
    for (uint32_t& f : shadowSlices) releaseFbo(f);
    releaseName(shadowMap);
}

void Gfx::resize() {
    releaseTargets();

    // The back-buffer view: draws into the sRGB image and encodes on write.
    glCreateFramebuffers(1, &backBufferView);
    glNamedFramebufferTexture(backBufferView, GL_COLOR_ATTACHMENT0, swapChain.srgb, 0);

    allocW = allocatedSize(clientW, settings.scale);
    allocH = allocatedSize(clientH, settings.scale);

    // Asked of the driver once, on the first resize, and reused by later ones.
    static std::vector<int> counts = supportedSamples(GL_RGBA16F);
    settings.msaa = pickSampleCount(settings.msaa, counts);

    Target hdr = makeColorTarget(allocW, allocH, GL_RGBA16F);
    hdrColor = hdr.texture;
    hdrView = hdr.view;
    hdrSrv = hdr.texture;
    // The single-sample hdrColor exists in both cases. With multisampling the scene gets its own
    // colour and depth textures, whose sample count and fixed sample locations must agree, or
    // sceneFbo would be incomplete.
    if (settings.msaa > 1) {
        glCreateTextures(GL_TEXTURE_2D_MULTISAMPLE, 1, &msaaColor);
        glTextureStorage2DMultisample(msaaColor, settings.msaa, GL_RGBA16F, allocW, allocH, GL_TRUE);
        glCreateFramebuffers(1, &msaaView);
        glNamedFramebufferTexture(msaaView, GL_COLOR_ATTACHMENT0, msaaColor, 0);
        glCreateTextures(GL_TEXTURE_2D_MULTISAMPLE, 1, &sceneDepth);
        glTextureStorage2DMultisample(sceneDepth, settings.msaa, GL_DEPTH_COMPONENT32F, allocW, allocH, GL_TRUE);
    } else {
        glCreateTextures(GL_TEXTURE_2D, 1, &sceneDepth);
        glTextureStorage2D(sceneDepth, 1, GL_DEPTH_COMPONENT32F, allocW, allocH);
    }

    int halfW = halfSize(allocW), halfH = halfSize(allocH);
    gNorm = makeColorTarget(allocW, allocH, GL_RGBA16F);
    gSpec = makeColorTarget(allocW, allocH, GL_RGBA16F);
    rtHalf = makeColorTarget(halfW, halfH, GL_RG8);
    // Made at the client size, not the scaled one.
    fxaaTarget = makeColorTarget(clientW, clientH, GL_SRGB8_ALPHA8);
    cloudTarget = makeColorTarget(halfW, halfH, GL_RGBA16F);
    rtFull = makeColorTarget(allocW, allocH, GL_RG8);
    ssrTarget = makeColorTarget(allocW, allocH, GL_RGBA16F);

    // Pre-pass depth: a float depth texture is both the depth view and, sampled, the R32F view.
    gDepth.width = allocW;
    gDepth.height = allocH;
    glCreateTextures(GL_TEXTURE_2D, 1, &gDepth.texture);
    glTextureStorage2D(gDepth.texture, 1, GL_DEPTH_COMPONENT32F, allocW, allocH);
    glCreateFramebuffers(1, &gDepth.view);
    glNamedFramebufferTexture(gDepth.view, GL_DEPTH_ATTACHMENT, gDepth.texture, 0);
    glNamedFramebufferDrawBuffer(gDepth.view, GL_NONE);

    glCreateFramebuffers(1, &sceneFbo);
    glNamedFramebufferTexture(sceneFbo, GL_COLOR_ATTACHMENT0, settings.msaa > 1 ? msaaColor : hdrColor, 0);
    glNamedFramebufferTexture(sceneFbo, GL_DEPTH_ATTACHMENT, sceneDepth, 0);
    // Borrows the textures of gNorm, gSpec and gDepth to write them in one pass; those targets own
    // them, so releaseTargets deletes only the framebuffer here.
    glCreateFramebuffers(1, &preFbo);
    glNamedFramebufferTexture(preFbo, GL_COLOR_ATTACHMENT0, gNorm.texture, 0);
    glNamedFramebufferTexture(preFbo, GL_COLOR_ATTACHMENT1, gSpec.texture, 0);
    glNamedFramebufferTexture(preFbo, GL_DEPTH_ATTACHMENT, gDepth.texture, 0);
    const GLenum preBuffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    // A new framebuffer draws to attachment 0 alone; without this call nothing would reach gSpec.
    glNamedFramebufferDrawBuffers(preFbo, 2, preBuffers);

    sceneMip = makeColorTarget(allocW, allocH, GL_RGBA16F, fullMipCount(allocW, allocH));
    reflMip = makeColorTarget(allocW, allocH, GL_RGBA16F, fullMipCount(allocW, allocH));

    for (const auto& [w, h] : bloomSizes(allocW, allocH)) bloomChain.push_back(makeColorTarget(w, h, GL_R11F_G11F_B10F));

    shadowSize = settings.shadowRes;
    glCreateTextures(GL_TEXTURE_2D_ARRAY, 1, &shadowMap);
    glTextureStorage3D(shadowMap, 1, GL_DEPTH_COMPONENT32F, shadowSize, shadowSize, 4);
    // One framebuffer per layer of the array, so each of the four can be cleared and drawn on its
    // own.
    for (int i = 0; i < 4; ++i) {
        glCreateFramebuffers(1, &shadowSlices[i]);
        glNamedFramebufferTextureLayer(shadowSlices[i], GL_DEPTH_ATTACHMENT, shadowMap, 0, i);
        glNamedFramebufferDrawBuffer(shadowSlices[i], GL_NONE);
    }
}

void Gfx::onClientResize(int w, int h) {
    // An empty size, as a minimised window may report, keeps the existing targets, and a repeated
    // size does not rebuild them.
    if (!context || w <= 0 || h <= 0 || (w == clientW && h == clientH)) return;
    clientW = w;
    clientH = h;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // This framebuffer is attached to the swap chain's image, so it goes before that image is
    // replaced; resize makes a new one on the new image.
    releaseFbo(backBufferView);
    resizeSwapChainImage(swapChain, w, h);
    resize();
}
