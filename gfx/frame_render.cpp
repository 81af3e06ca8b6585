// The 3-D frame: timing ring, dynamic resolution, per-frame buffers and the passes in their
// fixed order (shadow, pre, rt, zpre, shade, cloud, sky, trans, ssr, bloom, tone; the timing
// sections keep their names and count each pass's own span).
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
    double cpuStamps[kFrameStamps] = {};
    float cpuSmoothed[kFrameSections] = {};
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

// GPU section times of the frame that last used the slot, a ring's length back. Never waits:
// a stamp not yet available leaves the text and averages as they were. GL has no disjoint
// query, so a slot counts as used once its mask is set.
void readGpuTimes(Gfx& g, int slot) {
    uint32_t mask = g.sectionMasks[slot];
    if (!g.disjointQueries[slot] || !(mask & stampBit(kStampStart))) return;
    uint64_t stamps[kFrameStamps] = {};
    for (int k = 0; k < kFrameStamps; ++k) {
        if (!(mask & stampBit(k))) continue;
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
    g.gpuStamp(kStampShadow);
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

void Gfx::gpuStamp(FrameStamp k) {
    if (k < kStampStart || k >= kFrameStamps) return;
    FrameHistory& h = history();
    h.cpuStamps[k] = msSince(h.frameStart);
    int s = int(frameCounter % kTimingRing);
    uint32_t& q = timestampQueries[s][k];
    if (!q) glCreateQueries(GL_TIMESTAMP, 1, &q);
    glQueryCounter(q, GL_TIMESTAMP);
    sectionMasks[s] |= stampBit(k);
}

void Gfx::fullscreen(uint32_t ps, uint32_t target, int w, int h) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    glViewport(0, 0, w, h);
    glDepthRangef(0.0f, 1.0f);
    glBindVertexArray(emptyLayout);
    bindStages(VSFull, ps);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

namespace {

// Lists the frame makes again on every call, kept to spare their allocations.
struct FrameLists {
    std::vector<DrawItem> bandedBatches;  // one item for each batch in its band
    std::vector<DrawItem> nearFirst;      // the static items nearest first, without a full pre-pass
    std::vector<DrawItem> viewBatches;    // the banded batches cut to the instances in view
    std::vector<DrawItem> translucent;
    std::vector<Row3> boneRows;
};

FrameLists& frameLists() {
    static FrameLists l;
    return l;
}

// Takes over this frame's ring slot: the times its last frame left there read back, its
// stamps emptied, and the start stamped.
void startFrameTiming(Gfx& g, Clock::time_point start) {
    FrameHistory& h = history();
    int slot = int(g.frameCounter % kTimingRing);
    readGpuTimes(g, slot);
    g.disjointQueries[slot] = 1;
    g.sectionMasks[slot] = 0;
    h.frameStart = start;
    for (double& t : h.cpuStamps) t = -1;
    g.gpuStamp(kStampStart);
}

// The last frame's triangle and pass lines; the counters start again for this one.
void takeLastFrameCounts(Gfx& g) {
    g.trisText = trisStatsText(g.trisMain, g.trisShadow, g.trisLeaf, g.trisSway, g.trisTree, g.trisFan, g.trisOther);
    g.trisMain = g.trisShadow = g.trisLeaf = g.trisSway = g.trisTree = g.trisFan = g.trisOther = 0;
    g.passText = passStatsText(g.passCounts);
    g.lastShadedVertices = g.passCounts[kPassShade].vertices;
    for (PassCounts& pc : g.passCounts) pc = {};
}

// Asked for only while wanted; while the options are off the tracer is left alone.
void chooseHardwareTracing(Gfx& g) {
    g.hwRtActive = (!g.showcase && g.settings.rt && g.settings.hwrt && g.ensureRayTracing()) ? 1 : 0;
}

// The dynamic-resolution scale from the smoothed GPU time, and the part of the targets drawn.
void chooseRenderSize(Gfx& g) {
    float gpuSum = 0;
    for (float v : g.gpuSectionMs) gpuSum += v;
    g.dynScale = (g.settings.dynfps > 0 && !g.hwRtActive && !g.showcase && gpuSum > 0)
                     ? nextDynScale(g.dynScale, g.settings.dynfps, gpuSum)
                     : 1.0f;
    g.renderW = renderedSize(g.allocW, g.dynScale);
    g.renderH = renderedSize(g.allocH, g.dynScale);
}

// The batches in their bands (none in the menu scene, which shows only the frame's items).
void gatherBandedBatches(const Gfx& g, std::vector<DrawItem>& out) {
    out.clear();
    if (g.showcase) return;
    for (size_t b = 0; b < g.batches.size(); ++b) {
        const InstanceBatch& ib = g.batches[b];
        if (!g.batchInBand(ib)) continue;
        DrawItem it;
        it.mesh = ib.mesh;
        it.material = ib.material;
        it.boneOffset = -1;
        it.batch = int(b);
        it.castsShadow = ib.castsShadow;
        it.centre = ib.centre;
        it.radius = ib.radius;
        out.push_back(it);
    }
}

// The camera's view-projection and frustum planes; the lists come once they are made.
FrameScene cameraScene(const Gfx& g) {
    FrameScene s;
    s.viewProj = g.proj.mul(g.view);
    frustumPlanes(s.viewProj, s.planes);
    return s;
}

// The cascades fitted to the view and those due this frame. Slices of the shadow map beyond
// everything in view are left as they are (the menu scene's room ends within the first).
void planShadowCascades(Gfx& g, const FrameScene& s, const std::vector<DrawItem>& bandedBatches) {
    FrameHistory& h = history();
    std::vector<const std::vector<DrawItem>*> shown{&g.frameItems};
    if (!g.showcase) shown.insert(shown.end(), {&g.staticItems, &bandedBatches});
    g.fitCascades();
    g.decideCascadeRedraws(g.shadowSize != h.prevShadowSize, g.viewReach(shown, s.planes, g.splits[2] + 1.0f));
    h.prevShadowSize = g.shadowSize;
}

// Motion-blur history: this frame's blur strength, and the view-projection the blur reaches
// back to (this frame's own after a cut).
Mat4 advanceMotionHistory(Gfx& g, const Mat4& viewProj, Clock::time_point start) {
    FrameHistory& h = history();
    if (!h.started) {
        h.prevViewProj = viewProj;
        h.prevEye = g.eye;
        h.prevCall = start;
        h.started = true;
    }
    double dt = std::chrono::duration<double>(start - h.prevCall).count();
    h.prevCall = start;
    bool reset = motionBlurReset((g.eye - h.prevEye).lengthSq(), dt, g.showcase != 0);
    Mat4 prevVP = reset ? viewProj : h.prevViewProj;
    g.motionBlur = motionBlurStrength(g.settings.mblur && g.settings.rt, reset, dt);
    h.prevViewProj = viewProj;
    h.prevEye = g.eye;
    return prevVP;
}

void uploadFrameBlock(Gfx& g, const Mat4& viewProj, const Mat4& prevViewProj) {
    FrameHistory& h = history();
    h.frameIndex += 1.0f;
    FrameConstants fc;
    g.fillFrame(fc, viewProj, prevViewProj, h.frameIndex);
    glInvalidateBufferData(g.Frame);
    glNamedBufferSubData(g.Frame, 0, sizeof fc, &fc);
}

void uploadBones(Gfx& g, std::vector<Row3>& rows) {
    if (g.bones.empty()) return;
    growStorage(g.boneBuffer, g.boneCapacity, g.bones.size(), 256, sizeof(Row3));
    rows.resize(g.bones.size());
    for (size_t i = 0; i < g.bones.size(); ++i) rows[i] = boneRows(g.bones[i]);
    glInvalidateBufferData(g.boneBuffer);
    glNamedBufferSubData(g.boneBuffer, 0, GLsizeiptr(rows.size() * sizeof(Row3)), rows.data());
}

// Sorted far to near first, for the blend.
void uploadParticles(Gfx& g) {
    if (g.particles.empty()) return;
    sortParticlesFarToNear(g.particles, g.eye);
    growStorage(g.partBuffer, g.partCapacity, g.particles.size(), 1024, sizeof(Part));
    glInvalidateBufferData(g.partBuffer);
    glNamedBufferSubData(g.partBuffer, 0, GLsizeiptr(g.particles.size() * sizeof(Part)), g.particles.data());
}

bool shadowPassRuns(const Gfx& g) { return g.settings.shadows && !g.hwRtActive && g.shadowMap; }

// The three lists the geometry passes draw, and the batches cut to what each pass sees.
// Without a depth pre-pass the nearer static items go first, so that what they hide is
// tested away before it is shaded.
void listScene(Gfx& g, bool prepass, FrameLists& l, FrameScene& s) {
    if (!prepass) {
        l.nearFirst = g.staticItems;
        sortItemsNearToFar(l.nearFirst, g.eye);
    }
    s.staticItems = prepass ? &g.staticItems : &l.nearFirst;
    s.batchItems = &l.bandedBatches;
    s.frameItems = &g.frameItems;
    cullFrameBatches(g, l.bandedBatches, shadowPassRuns(g), s, l.viewBatches);
}

// The blocks, samplers and buffers every pass reads, and the geometry stages.
void bindFrameResources(Gfx& g) {
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, g.Frame);
    glBindBufferBase(GL_UNIFORM_BUFFER, 1, g.Draw);
    glBindBufferBase(GL_UNIFORM_BUFFER, 2, g.PassCB);
    glBindBufferBase(GL_UNIFORM_BUFFER, 3, g.Post);
    bindFrameSamplers(g);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, g.boneBuffer);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, g.instBuffer);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 6, g.partBuffer);
    glDisable(GL_FRAMEBUFFER_SRGB);
    geometryStages(g);
    clearUnits(0, 13);
}

// zpre: depth first, so that shading runs once per pixel at equal depth; without the full
// pre-pass only the alpha-cut items' depth, and the others lay theirs down as they shade.
// True when the depth came whole from the screen-space lighting's pre-pass instead.
bool laySceneDepth(Gfx& g, const FrameScene& s, bool prepass) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.sceneFbo);
    clearColour(g.sceneFbo, 0, 0, 0, 0, 0);
    clearDepth(g.sceneFbo, 0.0f);
    glViewport(0, 0, g.renderW, g.renderH);
    glDepthRangef(0.0f, 1.0f);
    bindSceneViews(g);
    if (g.settings.rt) bindTex(7, g.rtFull.texture);
    setPass(g, s.viewProj);
    geometryStages(g);
    // With one sample the screen-space lighting's pre-pass has laid the whole depth down in a
    // target like the scene's own already.
    const bool copied = g.settings.rt && g.settings.msaa <= 1 && g.gDepth.texture && g.sceneDepth;
    if (copied) {
        glCopyImageSubData(g.gDepth.texture, GL_TEXTURE_2D, 0, 0, 0, 0, g.sceneDepth, GL_TEXTURE_2D, 0, 0, 0, 0,
                           g.renderW, g.renderH, 1);
    } else {
        g.drawingPass = kPassZpre;
        drawDepthOnly(g, s, !prepass);
    }
    return copied;
}

// cloud, after the shading: by then the depth says where the sky shows.
void cloudsAndSky(Gfx& g) {
    bool cloudRan = cloudPass(g);
    if (cloudRan) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.sceneFbo);
        glViewport(0, 0, g.renderW, g.renderH);
    }
    skyPass(g, cloudRan);
}

// trans: the translucent static and frame items far to near; batches are never translucent.
void translucentPass(Gfx& g, const FrameScene& s, std::vector<DrawItem>& translucent) {
    translucent.clear();
    for (const std::vector<DrawItem>* l : {&g.staticItems, &g.frameItems})
        for (const DrawItem& it : *l)
            if (it.material.translucent) translucent.push_back(it);
    sortItemsFarToNear(translucent, g.eye);
    geometryStages(g);
    glUseProgramStages(g.pipeline, GL_FRAGMENT_SHADER_BIT, g.mainPixelShader());
    g.boundPS = g.shadePS = g.mainPixelShader();
    g.plainPS = g.plainPixelShader();
    applyBlend(g.bsAlpha);
    applyDepth(g.dsReadBlend);
    g.drawingPass = kPassTrans;
    g.drawList(translucent, false, -1, 1, s.planes, 5);
    g.shadePS = g.plainPS = 0;
}

// The scene's colour resolved to one sample: the image the passes after the scene read.
uint32_t resolveScene(Gfx& g) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    clearUnits(0, 8);
    if (g.settings.msaa > 1 && g.msaaView && g.hdrView)
        glBlitNamedFramebuffer(g.msaaView, g.hdrView, 0, 0, g.renderW, g.renderH, 0, 0, g.renderW, g.renderH,
                               GL_COLOR_BUFFER_BIT, GL_NEAREST);
    return g.hdrSrv;
}

// The ring moves on; the CPU line from this frame's stamps.
void endFrameTiming(Gfx& g) {
    FrameHistory& h = history();
    ++g.frameCounter;
    g.cpuText = cpuStatsText(h.cpuSmoothed, h.cpuStamps);
}

}  // namespace

void Gfx::render() {
    if (!context) return;
    const Clock::time_point start = Clock::now();
    FrameLists& lists = frameLists();
    ensureStandIns(*this);
    startFrameTiming(*this, start);
    takeLastFrameCounts(*this);
    chooseHardwareTracing(*this);
    chooseRenderSize(*this);
    gatherBandedBatches(*this, lists.bandedBatches);
    FrameScene scene = cameraScene(*this);
    planShadowCascades(*this, scene, lists.bandedBatches);
    uploadFrameBlock(*this, scene.viewProj, advanceMotionHistory(*this, scene.viewProj, start));
    uploadBones(*this, lists.boneRows);
    uploadParticles(*this);

    // The menu scene shows only the frame's items.
    std::vector<DrawItem> asideStatic;
    if (showcase) std::swap(asideStatic, staticItems);
    const bool prepass = usesDepthPrepass();
    listScene(*this, prepass, lists, scene);
    bindFrameResources(*this);

    if (shadowPassRuns(*this)) shadowPass(*this, scene);
    if (settings.rt) screenSpaceLightingPasses(*this, scene, prepass);
    gpuStamp(kStampRt);
    const bool depthCopied = laySceneDepth(*this, scene, prepass);
    gpuStamp(kStampZpre);
    drawingPass = kPassShade;
    drawShaded(*this, scene, prepass || depthCopied, mainPixelShader(), plainPixelShader(), false);
    gpuStamp(kStampShade);
    cloudsAndSky(*this);
    translucentPass(*this, scene, lists.translucent);
    particlePass(*this);
    uint32_t sceneImage = resolveScene(*this);
    gpuStamp(kStampTrans);
    if (settings.rt) sceneImage = reflectionPass(*this, sceneImage);
    postProcessing(*this, sceneImage);
    gpuStamp(kStampTone);
    endFrameTiming(*this);

    if (showcase) std::swap(asideStatic, staticItems);
    cpuFrameMs = float(msSince(start));
}
