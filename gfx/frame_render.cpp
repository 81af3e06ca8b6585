// The 3-D frame: timing ring, dynamic resolution, per-frame buffers and the passes in their
// fixed order (shadow, pre, rt, cloud, zpre, shade, sky, trans, ssr, bloom, tone).
#include <chrono>
#include <cstdlib>
#include <utility>

#include "gfx/frame_stats.h"
#include "gfx/gfx.h"
#include "platform/sdl/gl.h"

namespace {

using Clock = std::chrono::steady_clock;

// What the frame keeps from one call to the next.
struct FrameHistory {
    bool started = false;
    Mat4 prevViewProj;
    Vec3 prevEye;
    Clock::time_point prevCall;
    int prevShadowSize = 0;
    Clock::time_point frameStart;
    double cpuStamps[12] = {};
    float cpuSmoothed[11] = {};
    float frameIndex = 0;
    // Stand-ins for "no texture" on the units whose samplers are not 2-D.
    uint32_t noShadowMap = 0, noVolume = 0;
    // Framebuffers that pair targets made separately (colour with depth).
    uint32_t preFbo = 0, sceneFbo = 0;
    uint32_t preKey[3] = {}, sceneKey[2] = {};
};

FrameHistory& history() {
    static FrameHistory h;
    return h;
}

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

void makeStandIns(FrameHistory& h) {
    if (h.noShadowMap) return;
    const float depth = 0;
    glCreateTextures(GL_TEXTURE_2D_ARRAY, 1, &h.noShadowMap);
    glTextureStorage3D(h.noShadowMap, 1, GL_DEPTH_COMPONENT32F, 1, 1, 1);
    glTextureSubImage3D(h.noShadowMap, 0, 0, 0, 0, 1, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    const uint8_t zero[4] = {0, 0, 0, 0};
    glCreateTextures(GL_TEXTURE_3D, 1, &h.noVolume);
    glTextureStorage3D(h.noVolume, 1, GL_RGBA8, 1, 1, 1);
    glTextureSubImage3D(h.noVolume, 0, 0, 0, 0, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, zero);
}

// The pre-pass targets (normal, reflection weight, depth) as one framebuffer, remade when
// the targets were reallocated.
uint32_t preFramebuffer(const Gfx& g, FrameHistory& h) {
    uint32_t key[3] = {g.gNorm.texture, g.gSpec.texture, g.gDepth.texture};
    if (h.preFbo && key[0] == h.preKey[0] && key[1] == h.preKey[1] && key[2] == h.preKey[2]) return h.preFbo;
    if (h.preFbo) glDeleteFramebuffers(1, &h.preFbo);
    glCreateFramebuffers(1, &h.preFbo);
    glNamedFramebufferTexture(h.preFbo, GL_COLOR_ATTACHMENT0, key[0], 0);
    glNamedFramebufferTexture(h.preFbo, GL_COLOR_ATTACHMENT1, key[1], 0);
    glNamedFramebufferTexture(h.preFbo, GL_DEPTH_ATTACHMENT, key[2], 0);
    const GLenum bufs[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    glNamedFramebufferDrawBuffers(h.preFbo, 2, bufs);
    for (int i = 0; i < 3; ++i) h.preKey[i] = key[i];
    return h.preFbo;
}

// The scene colour (multisampled or not) with the scene depth.
uint32_t sceneFramebuffer(const Gfx& g, FrameHistory& h) {
    uint32_t colour = g.msaa > 1 ? g.msaaColor : g.hdrColor;
    if (h.sceneFbo && colour == h.sceneKey[0] && g.sceneDepth == h.sceneKey[1]) return h.sceneFbo;
    if (h.sceneFbo) glDeleteFramebuffers(1, &h.sceneFbo);
    glCreateFramebuffers(1, &h.sceneFbo);
    glNamedFramebufferTexture(h.sceneFbo, GL_COLOR_ATTACHMENT0, colour, 0);
    glNamedFramebufferTexture(h.sceneFbo, GL_DEPTH_ATTACHMENT, g.sceneDepth, 0);
    h.sceneKey[0] = colour;
    h.sceneKey[1] = g.sceneDepth;
    return h.sceneFbo;
}

// "No texture" on a unit: all zeros (alpha 0), of the kind the unit's sampler expects.
void bindNone(int unit) {
    FrameHistory& h = history();
    glBindTextureUnit(GLuint(unit), 0);
    if (unit == 4)
        glBindTextureUnit(4, h.noShadowMap);
    else if (unit == 5)
        glBindTextureUnit(5, h.noVolume);
}

void bindTex(int unit, uint32_t tex) {
    if (!tex) {
        bindNone(unit);
        return;
    }
    glBindTextureUnit(GLuint(unit), tex);
}

void clearUnits(int from, int to) {
    for (int u = from; u <= to; ++u) bindNone(u);
}

// Clears obey the write masks and the scissor: open them first.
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

void setPass(const Gfx& g, const Mat4& vp) {
    PassConstants p;
    p.passVP = vp;
    p.passInfo = {float(g.shadowSize), 0, 0, 0};
    glNamedBufferSubData(g.PassCB, 0, sizeof p, &p);
}

// A structured buffer that grows with slack and never shrinks.
void growStorage(uint32_t& buffer, size_t& capacity, size_t count, size_t slack, size_t stride) {
    if (count <= capacity && buffer) return;
    if (buffer) glDeleteBuffers(1, &buffer);
    capacity = count + slack;
    glCreateBuffers(1, &buffer);
    glNamedBufferStorage(buffer, GLsizeiptr(capacity * stride), nullptr, GL_DYNAMIC_STORAGE_BIT);
}

void geometryStages(Gfx& g) {
    glBindVertexArray(g.meshLayout);
    g.bindStages(g.VSMain, 0);
    g.boundPS = 0;
}

}  // namespace

void Gfx::gpuStamp(int k) {
    if (k < 0 || k > 11) return;
    FrameHistory& h = history();
    h.cpuStamps[k] = msSince(h.frameStart);
    int s = int(frameCounter % 8);
    uint32_t& q = timestampQueries[s][k];
    if (!q) glCreateQueries(GL_TIMESTAMP, 1, &q);
    glQueryCounter(q, GL_TIMESTAMP);
    sectionMasks[s] |= 1u << k;
}

void Gfx::fullscreen(uint32_t ps, uint32_t target, int w, int h) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    glViewport(0, 0, w, h);
    glDepthRangef(0.0f, 1.0f);
    glBindVertexArray(emptyLayout);
    bindStages(VSFull, ps);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

void Gfx::render() {
    if (!context) return;
    FrameHistory& h = history();
    Clock::time_point start = Clock::now();
    int slot = int(frameCounter % 8);
    makeStandIns(h);

    // GPU times of the frame that last used this slot, eight frames back; never waits.
    // GL has no disjoint query: a slot is "used" once its mask is set.
    if (disjointQueries[slot] && sectionMasks[slot]) {
        uint64_t stamps[12] = {};
        bool ready = true;
        for (int k = 0; k < 12 && ready; ++k) {
            if (!(sectionMasks[slot] & (1u << k))) continue;
            GLint avail = 0;
            glGetQueryObjectiv(timestampQueries[slot][k], GL_QUERY_RESULT_AVAILABLE, &avail);
            if (!avail) {
                ready = false;
                break;
            }
            GLuint64 v = 0;
            glGetQueryObjectui64v(timestampQueries[slot][k], GL_QUERY_RESULT, &v);
            stamps[k] = v;
        }
        if (ready && (sectionMasks[slot] & 1u))
            gpuText = gpuStatsText(gpuSectionMs, stamps, sectionMasks[slot], renderW, renderH, dynScale);
    }
    disjointQueries[slot] = 1;
    sectionMasks[slot] = 0;
    h.frameStart = start;
    for (double& t : h.cpuStamps) t = -1;
    gpuStamp(0);

    trisText = trisStatsText(trisMain, trisShadow, trisLeaf, trisSway, trisTree, trisFan, trisOther);
    trisMain = trisShadow = trisLeaf = trisSway = trisTree = trisFan = trisOther = 0;

    // No hardware ray tracer on this platform: the screen-space lighting serves every frame.
    hwRtActive = 0;

    float gpuSum = 0;
    for (float v : gpuSectionMs) gpuSum += v;
    dynScale = (dynfps > 0 && !hwRtActive && !showcase && gpuSum > 0) ? nextDynScale(dynScale, dynfps, gpuSum) : 1.0f;
    renderW = renderedSize(allocW, dynScale);
    renderH = renderedSize(allocH, dynScale);

    Mat4 viewProj = proj.mul(view);
    fitCascades();
    decideCascadeRedraws(shadowSize != h.prevShadowSize);
    h.prevShadowSize = shadowSize;

    // Motion-blur history.
    if (!h.started) {
        h.prevViewProj = viewProj;
        h.prevEye = eye;
        h.prevCall = start;
        h.started = true;
    }
    double dt = std::chrono::duration<double>(start - h.prevCall).count();
    h.prevCall = start;
    bool reset = motionBlurReset((eye - h.prevEye).lengthSq(), dt, showcase != 0);
    Mat4 prevVP = reset ? viewProj : h.prevViewProj;
    motionBlur = motionBlurStrength(mblur && rt, reset, dt);
    h.prevViewProj = viewProj;
    h.prevEye = eye;

    h.frameIndex += 1.0f;
    FrameConstants fc;
    fillFrame(fc, viewProj, prevVP, h.frameIndex);
    glInvalidateBufferData(Frame);
    glNamedBufferSubData(Frame, 0, sizeof fc, &fc);

    if (!bones.empty()) {
        growStorage(boneBuffer, boneCapacity, bones.size(), 256, sizeof(Row3));
        std::vector<Row3> rows(bones.size());
        for (size_t i = 0; i < bones.size(); ++i) rows[i] = boneRows(bones[i]);
        glInvalidateBufferData(boneBuffer);
        glNamedBufferSubData(boneBuffer, 0, GLsizeiptr(rows.size() * sizeof(Row3)), rows.data());
    }
    if (!particles.empty()) {
        sortParticlesFarToNear(particles, eye);
        growStorage(partBuffer, partCapacity, particles.size(), 1024, sizeof(Part));
        glInvalidateBufferData(partBuffer);
        glNamedBufferSubData(partBuffer, 0, GLsizeiptr(particles.size() * sizeof(Part)), particles.data());
    }

    // The menu scene shows only the frame's items.
    std::vector<DrawItem> asideStatic;
    if (showcase) std::swap(asideStatic, staticItems);

    static std::vector<DrawItem> batchItems;
    batchItems.clear();
    if (!showcase) {
        for (size_t b = 0; b < batches.size(); ++b) {
            const InstanceBatch& ib = batches[b];
            float d = (ib.reference - eye).length();
            if (ib.farDistance > 0 && (d < vegDistance * ib.nearDistance || d >= vegDistance * ib.farDistance)) continue;
            DrawItem it;
            it.mesh = ib.mesh;
            it.material = ib.material;
            it.boneOffset = -1;
            it.batch = int(b);
            it.castsShadow = ib.castsShadow;
            it.centre = ib.centre;
            it.radius = ib.radius;
            batchItems.push_back(it);
        }
    }
    const std::vector<DrawItem>* lists[3] = {&staticItems, &batchItems, &frameItems};
    auto drawAll = [&](bool shadow, int cascade, uint8_t translucent, const Vec4* planes, int planeCount) {
        for (const std::vector<DrawItem>* l : lists) drawList(*l, shadow, cascade, translucent, planes, planeCount);
    };

    // Shared bindings of the geometry passes. GL samplers belong to texture units: each unit
    // gets the filtering its texture is read with.
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, Frame);
    glBindBufferBase(GL_UNIFORM_BUFFER, 1, Draw);
    glBindBufferBase(GL_UNIFORM_BUFFER, 2, PassCB);
    glBindBufferBase(GL_UNIFORM_BUFFER, 3, Post);
    for (int u = 0; u <= 13; ++u) glBindSampler(GLuint(u), (u == 2 || u == 3 || u == 5) ? sLin : u == 4 ? sShadow : sClamp);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, boneBuffer);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, instBuffer);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 6, partBuffer);
    glDisable(GL_FRAMEBUFFER_SRGB);
    geometryStages(*this);
    clearUnits(0, 13);

    // shadow
    if (shadows && !hwRtActive && shadowMap) {
        glViewport(0, 0, shadowSize, shadowSize);
        glDepthRangef(0.0f, 1.0f);
        applyBlend(bsOpaque);
        for (int c = 0; c < 4; ++c) {
            if (!cascades[c].redraw) continue;
            clearDepth(shadowSlices[c], 1.0f);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadowSlices[c]);
            applyDepth(dsShadow);
            setPass(*this, cascades[c].fitted);
            glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, 0);
            pickShadowPS = 1;
            boundPS = 0;
            drawAll(true, c, 0, nullptr, 0);
            pickShadowPS = 0;
        }
        gpuStamp(1);
    }

    Vec4 planes[5];
    frustumPlanes(viewProj, planes);
    auto bindSceneViews = [&] {
        bindTex(3, skyView);
        bindTex(4, shadows ? shadowMap : 0);
        bindTex(5, cloudView);
    };
    auto depthOnly = [&] {
        applyBlend(bsOpaque);
        applyDepth(dsWrite);
        glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, 0);
        boundPS = 0;
        pickShadowPS = 1;
        drawAll(false, -1, 0, planes, 5);
        pickShadowPS = 0;
    };

    // pre: depth, normals and reflection weights for the screen-space passes.
    if (rt) {
        uint32_t fbo = preFramebuffer(*this, h);
        clearColour(fbo, 0, 0, 0, 0, 0);
        clearColour(fbo, 1, 0, 0, 0, 0);
        clearDepth(gDepth.view, 0.0f);
        glViewport(0, 0, renderW, renderH);
        glDepthRangef(0.0f, 1.0f);
        bindSceneViews();
        setPass(*this, viewProj);
        geometryStages(*this);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gDepth.view);
        depthOnly();
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        applyDepth(dsEqual);
        glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, PSPre);
        drawList(staticItems, false, -1, 0, planes, 5);
        drawList(batchItems, false, -1, 0, planes, 5);
        extraFlags = F_MOVING;
        drawList(frameItems, false, -1, 0, planes, 5);
        extraFlags = 0;
        gpuStamp(2);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        applyRaster(rsFullscreen);
        applyDepth(dsOff);
        applyBlend(bsOpaque);
        bindTex(8, gDepth.texture);
        bindTex(9, gNorm.texture);
        bindTex(10, gSpec.texture);

        // rt, screen space: half-resolution occlusion and contact shadows, then the blur.
        fullscreen(PSRT, rtHalf.view, (renderW + 1) / 2, (renderH + 1) / 2);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        bindTex(7, rtHalf.texture);
        fullscreen(PSRTBlur, rtFull.view, renderW, renderH);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        clearUnits(0, 10);
        geometryStages(*this);
    }
    gpuStamp(3);

    // cloud
    bool cloudRan = false;
    if (clouds && cloudVolume && cloudTarget.view) {
        bindSceneViews();
        if (rt) bindTex(8, gDepth.texture);
        applyRaster(rsFullscreen);
        applyDepth(dsOff);
        applyBlend(bsOpaque);
        fullscreen(PSCloud, cloudTarget.view, (renderW + 1) / 2, (renderH + 1) / 2);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        bindNone(8);
        geometryStages(*this);
        cloudRan = true;
        gpuStamp(4);
    }

    // zpre
    uint32_t scene = sceneFramebuffer(*this, h);
    clearColour(scene, 0, 0, 0, 0, 0);
    clearDepth(scene, 0.0f);
    glViewport(0, 0, renderW, renderH);
    glDepthRangef(0.0f, 1.0f);
    bindSceneViews();
    if (rt) bindTex(7, rtFull.texture);
    setPass(*this, viewProj);
    geometryStages(*this);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, depthView);
    depthOnly();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scene);
    gpuStamp(5);

    // shade
    applyDepth(dsEqual);
    glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, PSMain);
    drawAll(false, -1, 0, planes, 5);
    gpuStamp(6);

    // sky: the full-screen triangle at depth 0 passes only where nothing was drawn.
    applyDepth(dsRead);
    applyRaster(rsTwoSided);
    glBindVertexArray(emptyLayout);
    bindStages(VSFull, PSSky);
    if (cloudRan) bindTex(13, cloudTarget.texture);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    bindNone(13);
    gpuStamp(7);

    // trans
    static std::vector<DrawItem> translucent;
    translucent.clear();
    for (const std::vector<DrawItem>* l : {&staticItems, &frameItems})
        for (const DrawItem& it : *l)
            if (it.material.translucent) translucent.push_back(it);
    sortItemsFarToNear(translucent, eye);
    geometryStages(*this);
    glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, PSMain);
    applyBlend(bsAlpha);
    applyDepth(dsReadBlend);
    drawList(translucent, false, -1, 1, planes, 5);

    if (!particles.empty() && partBuffer) {
        applyBlend(bsPremul);
        applyDepth(dsReadBlend);
        applyRaster(rsTwoSided);
        glBindVertexArray(emptyLayout);
        if (rt) bindTex(8, gDepth.texture);
        bindStages(VSPart, PSPart);
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, GLsizei(particles.size()));
    }

    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    clearUnits(0, 8);
    if (msaa > 1 && msaaView && hdrView)
        glBlitNamedFramebuffer(msaaView, hdrView, 0, 0, renderW, renderH, 0, 0, renderW, renderH, GL_COLOR_BUFFER_BIT,
                               GL_NEAREST);
    uint32_t sceneImage = hdrSrv;
    gpuStamp(8);

    // ssr
    if (rt && sceneMip.texture && ssrTarget.view) {
        glCopyImageSubData(hdrColor, GL_TEXTURE_2D, 0, 0, 0, 0, sceneMip.texture, GL_TEXTURE_2D, 0, 0, 0, 0, allocW, allocH,
                           1);
        glGenerateTextureMipmap(sceneMip.texture);
        bindTex(3, skyView);
        bindTex(7, rtFull.texture);
        bindTex(8, gDepth.texture);
        bindTex(9, gNorm.texture);
        bindTex(10, gSpec.texture);
        bindTex(11, sceneMip.texture);
        bindTex(12, hwRtActive ? reflMip.texture : 0);
        applyRaster(rsFullscreen);
        applyDepth(dsOff);
        applyBlend(bsOpaque);
        fullscreen(PSSSR, ssrTarget.view, renderW, renderH);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        clearUnits(0, 12);
        sceneImage = ssrTarget.texture;
        gpuStamp(9);
    }

    // Post set-up.
    glBindBufferBase(GL_UNIFORM_BUFFER, 3, Post);
    applyDepth(dsOff);
    applyRaster(rsFullscreen);

    // bloom
    bool bloomRan = false;
    if (bloom && !bloomChain.empty()) {
        applyBlend(bsOpaque);
        uint32_t src = sceneImage;
        float tx = 1.0f / float(allocW), ty = 1.0f / float(allocH);
        for (size_t i = 0; i < bloomChain.size(); ++i) {
            const Target& lv = bloomChain[i];
            setPost(tx, ty, i == 0 ? 1.4f : 0.0f, 1, 0, 0, 0, 0);
            bindTex(0, src);
            fullscreen(PSDown, lv.view, lv.width, lv.height);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            bindNone(0);
            src = lv.texture;
            tx = 1.0f / float(lv.width);
            ty = 1.0f / float(lv.height);
        }
        applyBlend(bsAdd);
        for (size_t i = bloomChain.size() - 1; i >= 1; --i) {
            const Target& lv = bloomChain[i];
            const Target& up = bloomChain[i - 1];
            setPost(1.0f / float(lv.width), 1.0f / float(lv.height), 0, 0.85f, 0, 0, 0, 0);
            bindTex(0, lv.texture);
            fullscreen(PSUp, up.view, up.width, up.height);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            bindNone(0);
        }
        bloomRan = true;
        gpuStamp(10);
    }

    // tone
    applyBlend(bsOpaque);
    float exposureNow = (showcase ? 1.09f : exposure) * exposureGrade;
    float vignette = showcase ? 0.86f : 0.51f;
    float bloomStrength = bloomRan ? (showcase ? 0.088f : 0.043f) : 0.0f;
    float sharpen = (fxaa && !showcase && !std::getenv("KV_NOSHARP")) ? 0.32f : 0.0f;
    setPost(motionBlur, sharpen, 0, 0, exposureNow, vignette, time * 60.0f, bloomStrength);
    bindTex(0, sceneImage);
    bindTex(1, bloomRan ? bloomChain[0].texture : sceneImage);
    if (rt) {
        bindTex(8, gDepth.texture);
        bindNone(9);
        bindTex(10, gSpec.texture);
    }
    bool toFxaa = fxaa && fxaaTarget.view && !showcase;
    // The final targets are sRGB: encode on write.
    glEnable(GL_FRAMEBUFFER_SRGB);
    fullscreen(PSTone, toFxaa ? fxaaTarget.view : backBufferView, clientW, clientH);
    clearUnits(0, 1);
    clearUnits(8, 10);
    if (toFxaa) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        setPost(1.0f / float(clientW), 1.0f / float(clientH), 0, 0, 0, 0, 0, 0);
        bindTex(0, fxaaTarget.texture);
        fullscreen(PSFxaa, backBufferView, clientW, clientH);
        bindNone(0);
    }
    glDisable(GL_FRAMEBUFFER_SRGB);
    gpuStamp(11);

    ++frameCounter;

    // A section whose stamp was not issued this frame is empty.
    for (int k = 1; k < 12; ++k)
        if (h.cpuStamps[k] < 0) h.cpuStamps[k] = h.cpuStamps[k - 1];
    cpuText = cpuStatsText(h.cpuSmoothed, h.cpuStamps);

    if (showcase) std::swap(asideStatic, staticItems);
    cpuFrameMs = float(msSince(start));
}
