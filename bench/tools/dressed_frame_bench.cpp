// The 3-D frame of the dressed default circuit on Mesa's software GL: the race held on its
// starting grid with the winter scenery, at 640 x 360 for graphics presets 0 and 2 with one
// sample and preset 2 with its own four, and in the first start's 1024 x 576 window on its
// software graphics at render scales from half to full. Each iteration is one finished frame
// (render, present, glFinish); its processor time is the whole process's, the rasteriser's
// threads included. Counters: the frames a second, the GPU time of every pass from the
// renderer's timestamp ring, triangles, vertices and draws of each geometry pass and of all
// together, and the processor time of Gfx::render on the calling thread.
#include <benchmark/benchmark.h>

#include "bench/frame_bench_kit.h"

namespace {

void timedFrames(benchmark::State& state, Gfx& g) {
    for (int k = 0; k < 12; ++k) finishedFrame(g);  // shader variants compiled, the timestamp ring filled
    FrameCounters counters;
    for (auto _ : state) {
        double t0 = threadCpuMs();
        g.render();
        counters.add(g, threadCpuMs() - t0);
        g.present();
        glFinish();
    }
    counters.report(state, g, "render_cpu_ms");
}

void BM_DressedFrame(benchmark::State& state) {
    Gfx* g = dressedFilmSet(state);
    if (!g) return;
    capture_scene::startGrid(*g);
    applyBenchPreset(*g, int(state.range(0)), int(state.range(1)));
    timedFrames(state, *g);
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

// The first start on software GL: the grid in its 1024 x 576 window at the lowest preset with
// one sample, at render scales from half to full (percent), dynamic resolution off so each
// scale counts as it stands: the first-start graphics would take the sharpest scale that
// holds a race at 30 frames a second, where one does.
void BM_FirstStartScale(benchmark::State& state) {
    Gfx* g = dressedFilmSet(state, 1024, 576);
    if (!g) return;
    capture_scene::startGrid(*g);
    Settings s;
    applySoftwareRendererDefaults(s);
    s.scale = float(state.range(0)) / 100.0f;
    s.dynfps = 0;
    applyGraphics(*g, s);
    timedFrames(state, *g);
}
BENCHMARK(BM_FirstStartScale)
    ->ArgNames({"scale"})
    ->Arg(50)
    ->Arg(63)
    ->Arg(75)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->MinTime(3.0);

}  // namespace
