// What the frame benchmarks share: one renderer on SDL's offscreen driver for the whole
// benchmark program (one GL context, so each benchmark draws with the one it set up), a
// graphics preset put on the renderer as the settings record holds it, without the swap
// wait; the first-start graphics of software GL; one finished frame; the calling thread's
// processor time (the rasteriser's own threads are not in it); and the counters of the
// frames run: the GPU time of every pass, triangles, vertices and draws per pass.
#pragma once
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

#include "app/settings.h"
#include "gfx/frame_stats.h"
#include "gfx/gfx.h"
#include "platform/sdl/gl.h"
#include "tests/gfx/offscreen_gfx.h"
#include "tests/tools/capture_scene.h"

inline Gfx* sharedBenchGfx(std::string& err) {
    static std::string why;
    static Gfx* gfx = newOffscreenGfx(why);
    err = why;
    return gfx;
}

// The shared renderer on the dressed default circuit in a window of width x height, filmed
// again each time (another benchmark of the program may have filmed on another track or
// size); null, the benchmark skipped with the reason, when it cannot be.
inline Gfx* dressedFilmSet(benchmark::State& state, int width = 640, int height = 360) {
    std::string err;
    Gfx* g = sharedBenchGfx(err);
    if (!g || !capture_scene::filmSet(*g, width, height, true, err)) {
        state.SkipWithError(("no renderer or film set: " + err).c_str());
        return nullptr;
    }
    return g;
}

inline void applyGraphics(Gfx& g, const Settings& s) {
    GraphicsSettings gs;
    copyGraphicsBlock(gs, s);
    gs.vsync = 0;
    g.applySettings(gs);
}

// msaa 0 keeps the preset's own sample count.
inline void applyBenchPreset(Gfx& g, int preset, int msaa = 0) {
    Settings s;
    s.applyPreset(preset);
    if (msaa > 0) s.msaa = msaa;
    applyGraphics(g, s);
}

inline void applyFirstStartSoftwareSettings(Gfx& g) {
    Settings s;
    applySoftwareRendererDefaults(s);
    applyGraphics(g, s);
}

inline void finishedFrame(Gfx& g) {
    g.render();
    g.present();
    glFinish();
}

inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// Sums over the timed frames, read after each frame's render.
struct FrameCounters {
    double frames = 0, cpuMs = 0;
    PassCounts passes[kPassCount];

    void add(const Gfx& g, double frameCpuMs) {
        frames += 1;
        cpuMs += frameCpuMs;
        for (int p = 0; p < kPassCount; ++p) {
            passes[p].triangles += g.passCounts[p].triangles;
            passes[p].vertices += g.passCounts[p].vertices;
            passes[p].draws += g.passCounts[p].draws;
        }
    }

    // cpuName names the calling thread's time; per pass <pass>_tris, _verts and _draws, the
    // totals over the passes, each pass's smoothed GPU time, their sum and the frame rate.
    void report(benchmark::State& state, const Gfx& g, const char* cpuName) const {
        double n = frames > 0 ? frames : 1;
        state.counters[cpuName] = cpuMs / n;
        double tris = 0, verts = 0, draws = 0;
        for (int p = 0; p < kPassCount; ++p) {
            std::string k = kPassNames[p];
            state.counters[k + "_tris"] = double(passes[p].triangles) / n;
            state.counters[k + "_verts"] = double(passes[p].vertices) / n;
            state.counters[k + "_draws"] = double(passes[p].draws) / n;
            tris += double(passes[p].triangles) / n;
            verts += double(passes[p].vertices) / n;
            draws += double(passes[p].draws) / n;
        }
        state.counters["all_tris"] = tris;
        state.counters["all_verts"] = verts;
        state.counters["all_draws"] = draws;
        float sum = 0;
        for (int k = 0; k < kFrameSections; ++k) {
            state.counters[std::string(kFrameSectionNames[k]) + "_ms"] = g.gpuSectionMs[k];
            sum += g.gpuSectionMs[k];
        }
        state.counters["gpu_sum_ms"] = sum;
        state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
        state.SetLabel(std::to_string(g.renderW) + "x" + std::to_string(g.renderH));
    }
};
