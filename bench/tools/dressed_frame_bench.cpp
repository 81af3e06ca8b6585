// The 3-D frame of the dressed default circuit on Mesa's software GL at 640 x 360: the race
// held on its starting grid with the winter scenery, for graphics presets 0 and 2 with one
// sample and preset 2 with its own four. Each iteration is one finished frame (render,
// present, glFinish); its processor time is the whole process's, the rasteriser's threads
// included. Counters: the frames a second, the GPU time of every pass from the renderer's
// timestamp ring, the triangles of the main passes (depth pre-pass and shading together) and
// of the shadow cascades, and the processor time of Gfx::render on the calling thread.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/frame_bench_kit.h"
#include "gfx/frame_stats.h"
#include "platform/sdl/gl.h"
#include "tests/gfx/offscreen_gfx.h"
#include "tests/tools/capture_scene.h"

namespace {

Gfx* benchGfx(std::string& err) {
    static std::string why;
    static Gfx* gfx = [] {
        Gfx* g = newOffscreenGfx(why);
        if (g && !capture_scene::filmSet(*g, 640, 360, true, why)) g = nullptr;
        if (g) capture_scene::startGrid(*g);
        return g;
    }();
    err = why;
    return gfx;
}

void BM_DressedFrame(benchmark::State& state) {
    std::string err;
    Gfx* g = benchGfx(err);
    if (!g) {
        state.SkipWithError(("no renderer or film set: " + err).c_str());
        return;
    }
    applyBenchPreset(*g, int(state.range(0)), int(state.range(1)));
    for (int k = 0; k < 12; ++k) finishedFrame(*g);  // shader variants compiled, the timestamp ring filled

    double cpuMs = 0;
    uint64_t trisMain = 0, trisShadow = 0;
    for (auto _ : state) {
        double t0 = threadCpuMs();
        g->render();
        cpuMs += threadCpuMs() - t0;
        trisMain += g->trisMain;
        trisShadow += g->trisShadow;
        g->present();
        glFinish();
    }
    double n = double(state.iterations());
    state.counters["render_cpu_ms"] = cpuMs / n;
    state.counters["tris_main"] = double(trisMain) / n;
    state.counters["tris_shadow"] = double(trisShadow) / n;
    float sum = 0;
    for (int k = 0; k < 11; ++k) {
        state.counters[kFrameSections[k]] = g->gpuSectionMs[k];
        sum += g->gpuSectionMs[k];
    }
    state.counters["gpu_sum"] = sum;
    state.counters["fps"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
    state.SetLabel(std::to_string(g->renderW) + "x" + std::to_string(g->renderH));
}
BENCHMARK(BM_DressedFrame)
    ->ArgNames({"preset", "msaa"})
    ->Args({0, 1})
    ->Args({2, 1})
    ->Args({2, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->MinTime(3.0);

}  // namespace
