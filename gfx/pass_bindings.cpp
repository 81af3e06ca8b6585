#include "gfx/frame_passes.h"
#include "platform/sdl/gl.h"

namespace {

uint32_t noFlat = 0, noShadowMap = 0, noVolume = 0;

}  // namespace

void ensureStandIns(const Gfx& g) {
    noFlat = g.noTexture;
    if (noShadowMap) return;
    const float depth = 0;
    glCreateTextures(GL_TEXTURE_2D_ARRAY, 1, &noShadowMap);
    glTextureStorage3D(noShadowMap, 1, GL_DEPTH_COMPONENT32F, 1, 1, 1);
    glTextureSubImage3D(noShadowMap, 0, 0, 0, 0, 1, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    const uint8_t zero[4] = {0, 0, 0, 0};
    glCreateTextures(GL_TEXTURE_3D, 1, &noVolume);
    glTextureStorage3D(noVolume, 1, GL_RGBA8, 1, 1, 1);
    glTextureSubImage3D(noVolume, 0, 0, 0, 0, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, zero);
}

void bindNone(int unit) {
    // Unbind every target of the unit first: a stale texture of another kind stays readable.
    glBindTextureUnit(GLuint(unit), 0);
    glBindTextureUnit(GLuint(unit), (unit == 4 || unit == 6) ? noShadowMap : unit == 5 ? noVolume : noFlat);
}

void bindTex(int unit, uint32_t tex) {
    if (tex)
        glBindTextureUnit(GLuint(unit), tex);
    else
        bindNone(unit);
}

void clearUnits(int from, int to) {
    for (int u = from; u <= to; ++u) bindNone(u);
}

void clearColour(uint32_t fbo, int drawBuffer, float r, float g, float b, float a) {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    const float c[4] = {r, g, b, a};
    glClearNamedFramebufferfv(fbo, GL_COLOR, drawBuffer, c);
}

void clearDepth(uint32_t fbo, float d) {
    glDepthMask(GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    glClearNamedFramebufferfv(fbo, GL_DEPTH, 0, &d);
}

void setPass(const Gfx& g, const Mat4& viewProj, bool shadowSlice) {
    PassConstants p;
    p.passVP = viewProj;
    p.passInfo = {float(g.shadowSize), shadowSlice ? 1.0f : 0.0f, 0, 0};
    glInvalidateBufferData(g.PassCB);
    glNamedBufferSubData(g.PassCB, 0, sizeof p, &p);
}

void geometryStages(Gfx& g) {
    glBindVertexArray(g.meshLayout);
    g.bindStages(g.VSMain, 0);
    g.boundPS = 0;
}

void bindSceneViews(const Gfx& g) {
    bindTex(3, g.skyView);
    bindTex(4, g.settings.shadows ? g.shadowMap : 0);
    // The same map for plain depth reads (the soft-shadow blocker search): GL lets no unit
    // serve a comparison sampler and a plain one in the same program.
    bindTex(6, g.settings.shadows ? g.shadowMap : 0);
    bindTex(5, g.cloudView);
}

void bindFrameSamplers(const Gfx& g) {
    // The material texture (unit 2) is read with gradients and keeps sLin's anisotropy; the
    // sky image and the cloud volume are read at explicit levels only; the shadow map
    // compares; the rest are screen-sized targets read clamped.
    for (int u = 0; u <= 13; ++u) {
        uint32_t s = u == 2 ? g.sLin : (u == 3 || u == 5) ? g.sLinLod : u == 4 ? g.sShadow : g.sClamp;
        glBindSampler(GLuint(u), s);
    }
}

namespace {

uint32_t either(uint32_t fixed, uint32_t generic) { return fixed ? fixed : generic; }

}  // namespace

// Each pick reads the same state that fills the uniform its copy fixes.
uint32_t Gfx::mainVertexShader(uint32_t drawFlags) const {
    bool inst = (drawFlags & F_INST) != 0, skin = (drawFlags & F_SKIN) != 0;
    if (inst && skin) return VSMain;
    if (drawFlags & F_CARD) return either(inst && !skin ? VSMainFixed[3] : 0, VSMain);
    return either(VSMainFixed[inst ? 1 : skin ? 2 : 0], VSMain);
}

uint32_t Gfx::depthVertexShader(uint32_t drawFlags) const {
    if (drawFlags & F_SKIN) return 0;
    return VSDepthFixed[(drawFlags & F_INST) ? 1 : 0];
}

uint32_t Gfx::mainPixelShader() const { return either(PSMainFixed[seasonMode() == 2][settings.soft != 0], PSMain); }
uint32_t Gfx::cardPixelShader(uint32_t passShader) const {
    for (int o = 0; o < 2; ++o)
        for (int s = 0; s < 2; ++s)
            if (passShader && passShader == PSMainFixed[o][s]) return PSMainCard[o][s];
    // The generic entries test for cards as they draw.
    return passShader && (passShader == PSMain || passShader == PSPre) ? passShader : 0;
}
uint32_t Gfx::plainPixelShader() const { return PSMainPlain[seasonMode() == 2][settings.soft != 0]; }
uint32_t Gfx::skyPixelShader() const { return either(PSSkyFixed[seasonMode() == 2], PSSky); }
uint32_t Gfx::cloudPixelShader() const { return either(PSCloudFixed[seasonMode() == 2], PSCloud); }
uint32_t Gfx::tonePixelShader() const { return either(PSToneFixed[motionBlur > 0], PSTone); }

bool Gfx::usesDepthPrepass() const {
    if (depthPrepassChoice >= 0) return depthPrepassChoice != 0;
    return !softwareGL || settings.msaa > 1 || lastShadedVertices < uint64_t(renderW) * uint64_t(renderH);
}
