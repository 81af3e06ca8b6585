// The ray tracer on the dressed default circuit, at the start of a race, on Mesa's software GL
// at 640 x 360 with preset 4's graphics and hardware ray tracing on:
// - BM_StaticBuild: the static scene build and the static top level, on 1 and 8 workers (goal
//   at most 1.0 s on 8);
// - BM_TraceCpu: the processor time of one Dxr::trace on the calling thread in a steady
//   frame, and its wall time (goal at most 1 ms of processor time);
// - BM_NodesPerRay: nodes visited per ray by the CPU traversal, for the rays the shaders cast
//   from this frame's pre-pass (occlusion, sun and reflection rays);
// - BM_TraceGpu: the two trace dispatches against the screen-space lighting passes of the same
//   view with hardware ray tracing off, each timed alone between waits for the GPU, the best
//   of five (goal: at most 3 times).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "app/settings.h"
#include "gfx/dxr/dxr.h"
#include "gfx/frame_passes.h"
#include "gfx/frame_stats.h"
#include "platform/sdl/gl.h"
#include "race/race.h"
#include "race/track_select.h"
#include "tests/gfx/offscreen_gfx.h"
#include "tests/tools/capture_scene.h"

namespace {

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// Wall and processor time (all of software GL's threads) of a span of GPU work.
struct Span {
    double wall = 1e30, cpu = 1e30;
    void keepBest(const Span& s) {
        wall = std::min(wall, s.wall);
        cpu = std::min(cpu, s.cpu);
    }
};

double wallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void setHardwareRt(Gfx& g, bool on) {
    Settings s;
    s.applyPreset(4);
    GraphicsSettings gs;
    copyGraphicsBlock(gs, s);
    gs.msaa = 1;
    gs.vsync = 0;
    gs.hwrt = on ? 1 : 0;
    g.applySettings(gs);
}

void frame(Gfx& g) {
    race.update(1.0f / 60.0f);
    race.submitScene();
    g.time = race.now;
    g.render();
    g.present();
    glFinish();
}

Gfx* benchGfx() {
    static Gfx* gfx = [] {
        std::string err;
        Gfx* g = newOffscreenGfx(err);
        if (!g || !capture_scene::filmSet(*g, 640, 360, true, err)) {
            std::fprintf(stderr, "no renderer or film set: %s\n", err.c_str());
            return static_cast<Gfx*>(nullptr);
        }
        // The grid of a race on its way, the autopilot riding, the chase camera.
        RaceSetup setup;
        setup.mode = kModeRace;
        setup.laps = 99;
        setup.rivals = 7;
        setup.items = false;
        applySky(setup);
        race.setup = setup;
        race.careerEvent = -1;
        race.startCountdown();
        race.phase = kPhaseRacing;
        race.countdown = 0;
        race.autopilot = true;
        race.cameraMode = kCameraChase;
        for (int k = 0; k < 60; ++k) race.update(1.0f / 60.0f);
        setHardwareRt(*g, true);
        for (int k = 0; k < 3; ++k) frame(*g);
        if (!g->hwRtActive) std::fprintf(stderr, "no tracer: %s\n", g->rtStatus.c_str());
        return g->hwRtActive ? g : static_cast<Gfx*>(nullptr);
    }();
    return gfx;
}

void BM_StaticBuild(benchmark::State& state) {
    Gfx* g = benchGfx();
    if (!g) {
        state.SkipWithError("no renderer or no tracer");
        return;
    }
    Dxr& d = *g->dxr;
    d.device.workers = int(state.range(0));
    uint64_t key = d.staticKey;
    double ms = 0;
    for (auto _ : state) {
        double t0 = wallMs();
        DxrInput in = g->rayTracingInput();
        bool ok = d.buildStaticScene(in) && d.buildStaticTopLevel(in, key);
        glFinish();
        ms += wallMs() - t0;
        if (!ok) state.SkipWithError(d.status.c_str());
    }
    d.device.workers = 0;
    state.counters["build_ms"] = ms / double(state.iterations());
    state.counters["meshes"] = d.meshCount;
    state.counters["static_materials"] = d.staticMaterialCount;
    state.counters["static_instances"] = d.staticInstanceCount;
    state.counters["video_memory_mb"] = double(d.device.memoryUsed) / double(1 << 20);
    state.counters["structure_memory_mb"] = double(d.device.memorySize) / double(1 << 20);
}
BENCHMARK(BM_StaticBuild)->ArgName("threads")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_TraceCpu(benchmark::State& state) {
    Gfx* g = benchGfx();
    if (!g) {
        state.SkipWithError("no renderer or no tracer");
        return;
    }
    for (int k = 0; k < 3; ++k) frame(*g);
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        // One more trace of the frame just drawn, with its own fence values.
        g->fenceValue += 1;
        g->sharedFence->signal(g->fenceValue);
        double c0 = threadCpuMs(), w0 = wallMs();
        bool ok = g->dxr->trace(g->rayTracingInput(), g->fenceValue, g->fenceValue + 1);
        cpu += threadCpuMs() - c0;
        wall += wallMs() - w0;
        g->fenceValue += 1;
        glFinish();
        if (!ok) state.SkipWithError(g->dxr->status.c_str());
    }
    double n = double(state.iterations());
    state.counters["trace_cpu_ms"] = cpu / n;
    state.counters["trace_wall_ms"] = wall / n;
    state.counters["moving"] = double(g->dxr->frameInstances.size());
    state.counters["skinned"] = double(g->dxr->skinned.size());
}
BENCHMARK(BM_TraceCpu)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(20);

// The rays the shaders cast from a pre-pass pixel, traced on the CPU over the GPU's memory.
void BM_NodesPerRay(benchmark::State& state) {
    Gfx* g = benchGfx();
    if (!g) {
        state.SkipWithError("no renderer or no tracer");
        return;
    }
    frame(*g);
    const Dxr& d = *g->dxr;
    int w = g->allocW, h = g->allocH;
    std::vector<uint8_t> depth(size_t(w) * size_t(h) * 4);
    std::vector<float> normal(size_t(w) * size_t(h) * 4);
    glGetTextureImage(g->rtShared[0], 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(depth.size()), depth.data());
    glGetTextureImage(g->rtShared[1], 0, GL_RGBA, GL_FLOAT, GLsizei(normal.size() * 4), normal.data());
    std::vector<uint8_t> memory(size_t(d.device.memorySize));
    glGetNamedBufferSubData(d.device.memory, 0, GLsizeiptr(memory.size()), memory.data());
    Mat4 inv = g->proj.mul(g->view).inverse();
    const uint32_t scenes[2] = {uint32_t(d.staticTlas.resource->address), uint32_t(d.frameTlas.resource->address)};
    RqStats ao, sun, refl;
    uint64_t aoRays = 0, sunRays = 0, reflRays = 0;
    for (auto _ : state) {
        for (int y = 0; y < h; y += 4)
            for (int x = 0; x < w; x += 4) {
                size_t i = size_t(y) * size_t(w) + size_t(x);
                float z;
                std::memcpy(&z, &depth[i * 4], 4);
                if (z <= 0) continue;
                float nx = 2 * (float(x) + 0.5f) / float(w) - 1, ny = 1 - 2 * (float(y) + 0.5f) / float(h);
                Vec4 p{inv.m[0] * nx + inv.m[4] * ny + inv.m[8] * z + inv.m[12],
                       inv.m[1] * nx + inv.m[5] * ny + inv.m[9] * z + inv.m[13],
                       inv.m[2] * nx + inv.m[6] * ny + inv.m[10] * z + inv.m[14],
                       inv.m[3] * nx + inv.m[7] * ny + inv.m[11] * z + inv.m[15]};
                Vec3 P{p.x / p.w, p.y / p.w, p.z / p.w};
                Vec3 N = normalize(Vec3{normal[i * 4], normal[i * 4 + 1], normal[i * 4 + 2]});
                float dist = (P - g->eye).length();
                Vec3 T = normalize(cross(N, std::fabs(N.y) < 0.95f ? Vec3{0, 1, 0} : Vec3{1, 0, 0}));
                Vec3 B = cross(N, T);
                for (int k = 0; k < 6; ++k) {
                    float phi = float(k) * kTwoPi / 6, u = std::fmod(0.618034f * float(k) + 0.37f, 1.0f);
                    RqRay r;
                    r.origin = P + N * (0.03f + 0.0015f * dist);
                    r.dir = (T * std::cos(phi) + B * std::sin(phi)) * std::sqrt(u) + N * std::sqrt(1 - u);
                    r.tMax = std::clamp(0.025f * dist, 0.6f, 3.0f);
                    r.mask = 2;
                    for (uint32_t s : scenes) rqTraceAny(memory.data(), s, r, &ao);
                    aoRays += 2;
                }
                if (dot(N, normalize(g->sunDir)) > 0) {
                    RqRay r;
                    r.origin = P + N * (0.02f + 0.002f * dist);
                    r.dir = normalize(g->sunDir);
                    r.tMax = 2000;
                    r.mask = 1;
                    for (uint32_t s : scenes) rqTraceAny(memory.data(), s, r, &sun);
                    sunRays += 2;
                }
                if (normal[i * 4 + 3] <= 0.7f) {
                    Vec3 V = normalize(P - g->eye);
                    RqRay r;
                    r.origin = P + N * (0.02f + 0.0015f * dist);
                    r.dir = V - N * (2 * dot(V, N));
                    r.tMax = 2000;
                    r.mask = 2;
                    RqHit hit;
                    for (uint32_t s : scenes) rqTraceClosest(memory.data(), s, r, hit, &refl);
                    reflRays += 2;
                }
            }
    }
    state.counters["ao_nodes"] = double(ao.nodes) / double(std::max<uint64_t>(aoRays, 1));
    state.counters["sun_nodes"] = double(sun.nodes) / double(std::max<uint64_t>(sunRays, 1));
    state.counters["reflection_nodes"] = double(refl.nodes) / double(std::max<uint64_t>(reflRays, 1));
    state.counters["ao_triangles"] = double(ao.triangles) / double(std::max<uint64_t>(aoRays, 1));
    state.counters["sun_triangles"] = double(sun.triangles) / double(std::max<uint64_t>(sunRays, 1));
    state.counters["reflection_triangles"] = double(refl.triangles) / double(std::max<uint64_t>(reflRays, 1));
}
BENCHMARK(BM_NodesPerRay)->Unit(benchmark::kMillisecond)->Iterations(1);

// The two trace dispatches of the last traced frame again, on their own between two waits
// for the GPU (software GL's timestamps do not bracket compute work).
Span traceDispatches(Gfx& g, bool shadow = true, bool reflection = true) {
    Dxr& d = *g.dxr;
    uint32_t slot = uint32_t(d.frameCount - 1) & 1u;
    RqCommandAllocator a;
    RqCommandList list;
    list.device = &d.device;
    list.reset(a);
    list.setDescriptorHeap(&d.heap);
    list.setRootSignature(&d.traceSignature);
    list.setRootConstantBuffer(0, d.frameUpload[slot].resource, 0);
    list.setRootTable(1, dxrSlotIndex(int(slot), kDxrTraceTable));
    list.setRootTable(2, kDxrTextureBase);
    uint32_t x, y;
    if (shadow) {
        list.setPipeline(&d.shadowPipeline);
        dxrShadowGroups(d.width, d.height, x, y);
        list.dispatch(x, y, 1);
    }
    if (reflection) {
        list.setPipeline(&d.tracePipeline);
        dxrTraceGroups(d.width, d.height, x, y);
        list.dispatch(x, y, 1);
    }
    list.close();
    glFinish();
    double t0 = wallMs(), c0 = processCpuMs();
    d.queue.execute(list);
    glFinish();
    return {wallMs() - t0, processCpuMs() - c0};
}

// The screen-space lighting of the last frame (drawn with hardware ray tracing off) again: the
// occlusion at half size, its blur, the reflections with the scene's mips.
Span screenSpace(Gfx& g) {
    glFinish();
    double t0 = wallMs(), c0 = processCpuMs();
    applyRaster(g.rsFullscreen);
    applyDepth(g.dsOff);
    applyBlend(g.bsOpaque);
    bindTex(8, g.gDepth.texture);
    bindTex(9, g.gNorm.texture);
    bindTex(10, g.gSpec.texture);
    g.fullscreen(g.PSRT, g.rtHalf.view, (g.renderW + 1) / 2, (g.renderH + 1) / 2);
    bindTex(7, g.rtHalf.texture);
    g.fullscreen(g.PSRTBlur, g.rtFull.view, g.renderW, g.renderH);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    clearUnits(0, 10);
    reflectionPass(g, g.hdrSrv);
    glFinish();
    return {wallMs() - t0, processCpuMs() - c0};
}

void BM_TraceGpu(benchmark::State& state) {
    Gfx* g = benchGfx();
    if (!g) {
        state.SkipWithError("no renderer or no tracer");
        return;
    }
    Span trace, screen, shadowOnly, reflectionOnly;
    for (auto _ : state) {
        setHardwareRt(*g, false);
        frame(*g);
        screen.keepBest(screenSpace(*g));
        setHardwareRt(*g, true);
        frame(*g);
        trace.keepBest(traceDispatches(*g));
        shadowOnly.keepBest(traceDispatches(*g, true, false));
        reflectionOnly.keepBest(traceDispatches(*g, false, true));
    }
    std::vector<float> normal(size_t(g->allocW) * size_t(g->allocH) * 4);
    glGetTextureImage(g->rtShared[1], 0, GL_RGBA, GL_FLOAT, GLsizei(normal.size() * 4), normal.data());
    size_t smooth = 0;
    for (size_t i = 0; i < normal.size(); i += 4) smooth += normal[i + 3] <= 0.7f && normal[i] * normal[i] + normal[i + 1] * normal[i + 1] > 0;
    state.counters["reflecting_pixels"] = double(smooth) / double(normal.size() / 4);
    state.counters["trace_ms"] = trace.wall;
    state.counters["shadow_ms"] = shadowOnly.wall;
    state.counters["reflection_ms"] = reflectionOnly.wall;
    state.counters["screen_space_ms"] = screen.wall;
    state.counters["ratio"] = trace.wall / screen.wall;
    // The same in processor time, which another program's load on the machine disturbs less.
    state.counters["trace_cpu_ms"] = trace.cpu;
    state.counters["shadow_cpu_ms"] = shadowOnly.cpu;
    state.counters["reflection_cpu_ms"] = reflectionOnly.cpu;
    state.counters["screen_space_cpu_ms"] = screen.cpu;
    state.counters["ratio_cpu"] = trace.cpu / screen.cpu;
}
BENCHMARK(BM_TraceGpu)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(5);

}  // namespace
