// The 3-D frame: timing ring, dynamic resolution, per-frame buffers and the passes in their
// fixed order (shadow, pre, rt, zpre, shade, cloud, sky, trans, ssr, bloom, tone; the timing
// sections keep their names and count each pass's own span).
#include <algorithm>
#include <chrono>
#include <utility>

#include "gfx/frame_passes.h"
#include "gfx/frame_stats.h"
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
};

FrameHistory& history() {
    static FrameHistory h;
    return h;
}

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// A structured buffer that grows with slack and never shrinks.
void growStorage(uint32_t& buffer, size_t& capacity, size_t count, size_t slack, size_t stride) {
    if (count <= capacity && buffer) return;
    if (buffer) glDeleteBuffers(1, &buffer);
    capacity = count + slack;
    glCreateBuffers(1, &buffer);
    glNamedBufferStorage(buffer, GLsizeiptr(capacity * stride), nullptr, GL_DYNAMIC_STORAGE_BIT);
}

// GPU section times of the frame that last used the slot, eight frames back. Never waits:
// a stamp not yet available leaves the text and averages as they were. GL has no disjoint
// query, so a slot counts as used once its mask is set.
void readGpuTimes(Gfx& g, int slot) {
    uint32_t mask = g.sectionMasks[slot];
    if (!g.disjointQueries[slot] || !(mask & 1u)) return;
    uint64_t stamps[12] = {};
    for (int k = 0; k < 12; ++k) {
        if (!(mask & (1u << k))) continue;
        GLint avail = 0;
        glGetQueryObjectiv(g.timestampQueries[slot][k], GL_QUERY_RESULT_AVAILABLE, &avail);
        if (!avail) return;
        GLuint64 v = 0;
        glGetQueryObjectui64v(g.timestampQueries[slot][k], GL_QUERY_RESULT, &v);
        stamps[k] = v;
    }
    g.gpuText = gpuStatsText(g.gpuSectionMs, stamps, mask, g.renderW, g.renderH, g.dynScale);
}

}  // namespace

void drawDepthOnly(Gfx& g, const FrameScene& s, bool cutItemsOnly) {
    applyBlend(g.bsOpaque);
    // Into a framebuffer that has colour too (the one the shading then draws into, so that
    // software GL keeps both in one scene), only the depth.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    applyDepth(g.dsWrite);
    glUseProgramStages(g.pipeline, GL_FRAGMENT_SHADER_BIT, 0);
    g.boundPS = 0;
    g.pickShadowPS = 1;
    g.cutFilter = cutItemsOnly ? 1 : 0;
    for (const std::vector<DrawItem>* l : {s.staticItems, s.batchItems, s.frameItems})
        g.drawList(*l, false, -1, 0, s.planes, 5);
    g.cutFilter = 0;
    g.pickShadowPS = 0;
}

void drawShaded(Gfx& g, const FrameScene& s, bool afterPrepass, uint32_t ps, uint32_t plainPs, bool tagMoving) {
    applyBlend(g.bsOpaque);
    glUseProgramStages(g.pipeline, GL_FRAGMENT_SHADER_BIT, ps);
    g.boundPS = ps;
    g.shadePS = ps;
    g.plainPS = plainPs;
    auto lists = [&] {
        g.drawList(*s.staticItems, false, -1, 0, s.planes, 5);
        g.drawList(*s.batchItems, false, -1, 0, s.planes, 5);
        if (tagMoving) g.extraFlags = F_MOVING;
        g.drawList(*s.frameItems, false, -1, 0, s.planes, 5);
        g.extraFlags = 0;
    };
    // The nearest surface of a pixel is shaded either way: equal to the depth laid down, or
    // nearer than or as near as everything drawn before it.
    if (afterPrepass) {
        applyDepth(g.dsEqual);
        lists();
    } else {
        applyDepth(g.dsWrite);
        g.cutFilter = 2;
        lists();
        applyDepth(g.dsEqual);
        g.cutFilter = 1;
        lists();
        g.cutFilter = 0;
    }
    g.shadePS = g.plainPS = 0;
}

void shadowPass(Gfx& g, const FrameScene& s) {
    glViewport(0, 0, g.shadowSize, g.shadowSize);
    glDepthRangef(0.0f, 1.0f);
    applyBlend(g.bsOpaque);
    g.drawingPass = kPassShadow;
    for (int c = 0; c < 4; ++c) {
        if (!g.cascades[c].redraw) continue;  // the slice keeps what it last drew
        // Bound before it is cleared: software GL then clears and draws it in one go.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.shadowSlices[c]);
        clearDepth(g.shadowSlices[c], 1.0f);
        applyDepth(g.dsShadow);
        setPass(g, g.cascades[c].fitted, true);
        glUseProgramStages(g.pipeline, GL_FRAGMENT_SHADER_BIT, 0);
        g.pickShadowPS = 1;
        g.boundPS = 0;
        for (const std::vector<DrawItem>* l : {s.staticItems, &s.cascadeBatchItems[c], s.frameItems})
            g.drawList(*l, true, c, 0, nullptr, 0);
        g.pickShadowPS = 0;
    }
    g.gpuStamp(1);
}

void cullFrameBatches(Gfx& g, const std::vector<DrawItem>& banded, bool shadowPassRuns, FrameScene& s,
                      std::vector<DrawItem>& viewItems) {
    g.frameRows.clear();
    g.cullBatchRows(banded, false, -1, s.planes, 5, viewItems);
    s.batchItems = &viewItems;
    if (shadowPassRuns) g.updateShadowFloor();
    for (int c = 0; c < 4; ++c)
        if (shadowPassRuns && g.cascades[c].redraw) g.cullBatchRows(banded, true, c, nullptr, 0, s.cascadeBatchItems[c]);
    g.uploadFrameRows();
}

void Gfx::uploadFrameRows() {
    if (frameRows.empty() || !context) return;
    growStorage(frameRowBuffer, frameRowCapacity, frameRows.size(), frameRows.size() / 4 + 256, sizeof(Inst));
    glInvalidateBufferData(frameRowBuffer);
    glNamedBufferSubData(frameRowBuffer, 0, GLsizeiptr(frameRows.size() * sizeof(Inst)), frameRows.data());
}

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
    ensureStandIns(*this);

    readGpuTimes(*this, slot);
    disjointQueries[slot] = 1;
    sectionMasks[slot] = 0;
    h.frameStart = start;
    for (double& t : h.cpuStamps) t = -1;
    gpuStamp(0);

    trisText = trisStatsText(trisMain, trisShadow, trisLeaf, trisSway, trisTree, trisFan, trisOther);
    trisMain = trisShadow = trisLeaf = trisSway = trisTree = trisFan = trisOther = 0;
    passText = passStatsText(passCounts);
    lastShadedVertices = passCounts[kPassShade].vertices;
    for (PassCounts& pc : passCounts) pc = {};

    // Asked for only while wanted; while the options are off the tracer is left alone.
    hwRtActive = (!showcase && settings.rt && settings.hwrt && ensureRayTracing()) ? 1 : 0;

    float gpuSum = 0;
    for (float v : gpuSectionMs) gpuSum += v;
    dynScale = (settings.dynfps > 0 && !hwRtActive && !showcase && gpuSum > 0)
                   ? nextDynScale(dynScale, settings.dynfps, gpuSum)
                   : 1.0f;
    renderW = renderedSize(allocW, dynScale);
    renderH = renderedSize(allocH, dynScale);

    // The batches in their bands (none in the menu scene, which shows only the frame's items).
    static std::vector<DrawItem> batchItems;
    batchItems.clear();
    if (!showcase) {
        for (size_t b = 0; b < batches.size(); ++b) {
            const InstanceBatch& ib = batches[b];
            if (!batchInBand(ib)) continue;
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

    // Slices of the shadow map beyond everything in view are left as they are (the menu
    // scene's room ends within the first).
    Mat4 viewProj = proj.mul(view);
    Vec4 planes[5];
    frustumPlanes(viewProj, planes);
    std::vector<const std::vector<DrawItem>*> shown{&frameItems};
    if (!showcase) shown.insert(shown.end(), {&staticItems, &batchItems});
    fitCascades();
    decideCascadeRedraws(shadowSize != h.prevShadowSize, viewReach(shown, planes, splits[2] + 1.0f));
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
    motionBlur = motionBlurStrength(settings.mblur && settings.rt, reset, dt);
    h.prevViewProj = viewProj;
    h.prevEye = eye;

    h.frameIndex += 1.0f;
    FrameConstants fc;
    fillFrame(fc, viewProj, prevVP, h.frameIndex);
    glInvalidateBufferData(Frame);
    glNamedBufferSubData(Frame, 0, sizeof fc, &fc);

    if (!bones.empty()) {
        growStorage(boneBuffer, boneCapacity, bones.size(), 256, sizeof(Row3));
        static std::vector<Row3> rows;
        rows.resize(bones.size());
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

    // Without a depth pre-pass the nearer static items go first, so that what they hide is
    // tested away before it is shaded.
    const bool prepass = usesDepthPrepass();
    static std::vector<DrawItem> nearFirst;
    if (!prepass) {
        nearFirst = staticItems;
        sortItemsNearToFar(nearFirst, eye);
    }
    FrameScene scene;
    scene.staticItems = prepass ? &staticItems : &nearFirst;
    scene.batchItems = &batchItems;
    scene.frameItems = &frameItems;
    scene.viewProj = viewProj;
    std::copy(planes, planes + 5, scene.planes);
    static std::vector<DrawItem> viewBatchItems;
    cullFrameBatches(*this, batchItems, settings.shadows && !hwRtActive && shadowMap, scene, viewBatchItems);

    // Shared bindings.
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, Frame);
    glBindBufferBase(GL_UNIFORM_BUFFER, 1, Draw);
    glBindBufferBase(GL_UNIFORM_BUFFER, 2, PassCB);
    glBindBufferBase(GL_UNIFORM_BUFFER, 3, Post);
    bindFrameSamplers(*this);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, boneBuffer);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, instBuffer);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 6, partBuffer);
    glDisable(GL_FRAMEBUFFER_SRGB);
    geometryStages(*this);
    clearUnits(0, 13);

    if (settings.shadows && !hwRtActive && shadowMap) shadowPass(*this, scene);
    if (settings.rt) screenSpaceLightingPasses(*this, scene, prepass);
    gpuStamp(3);

    // zpre: depth first, so that shading runs once per pixel at equal depth; without the full
    // pre-pass only the alpha-cut items' depth, and the others lay theirs down as they shade.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, sceneFbo);
    clearColour(sceneFbo, 0, 0, 0, 0, 0);
    clearDepth(sceneFbo, 0.0f);
    glViewport(0, 0, renderW, renderH);
    glDepthRangef(0.0f, 1.0f);
    bindSceneViews(*this);
    if (settings.rt) bindTex(7, rtFull.texture);
    setPass(*this, viewProj);
    geometryStages(*this);
    // With one sample the screen-space lighting's pre-pass has laid the whole depth down in a
    // target like the scene's own already.
    const bool preDepth = settings.rt && settings.msaa <= 1 && gDepth.texture && sceneDepth;
    if (preDepth) {
        glCopyImageSubData(gDepth.texture, GL_TEXTURE_2D, 0, 0, 0, 0, sceneDepth, GL_TEXTURE_2D, 0, 0, 0, 0, renderW,
                           renderH, 1);
    } else {
        drawingPass = kPassZpre;
        drawDepthOnly(*this, scene, !prepass);
    }
    gpuStamp(5);

    // shade
    drawingPass = kPassShade;
    drawShaded(*this, scene, prepass || preDepth, mainPixelShader(), plainPixelShader(), false);
    gpuStamp(6);

    // cloud, after the shading: by then the depth says where the sky shows.
    bool cloudRan = cloudPass(*this);
    if (cloudRan) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, sceneFbo);
        glViewport(0, 0, renderW, renderH);
    }
    skyPass(*this, cloudRan);

    // trans: batches are never translucent.
    static std::vector<DrawItem> translucent;
    translucent.clear();
    for (const std::vector<DrawItem>* l : {&staticItems, &frameItems})
        for (const DrawItem& it : *l)
            if (it.material.translucent) translucent.push_back(it);
    sortItemsFarToNear(translucent, eye);
    geometryStages(*this);
    glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, mainPixelShader());
    boundPS = shadePS = mainPixelShader();
    plainPS = plainPixelShader();
    applyBlend(bsAlpha);
    applyDepth(dsReadBlend);
    drawingPass = kPassTrans;
    drawList(translucent, false, -1, 1, scene.planes, 5);
    shadePS = plainPS = 0;
    particlePass(*this);

    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    clearUnits(0, 8);
    if (settings.msaa > 1 && msaaView && hdrView)
        glBlitNamedFramebuffer(msaaView, hdrView, 0, 0, renderW, renderH, 0, 0, renderW, renderH, GL_COLOR_BUFFER_BIT,
                               GL_NEAREST);
    uint32_t sceneImage = hdrSrv;
    gpuStamp(8);

    if (settings.rt) sceneImage = reflectionPass(*this, sceneImage);
    postProcessing(*this, sceneImage);
    gpuStamp(11);

    ++frameCounter;

    cpuText = cpuStatsText(h.cpuSmoothed, h.cpuStamps);

    if (showcase) std::swap(asideStatic, staticItems);
    cpuFrameMs = float(msSince(start));
}
