// The menus on Mesa's software GL at 640 x 360 with the graphics a first start on software GL
// chooses: the account screen, the main menu and the garage over the showcase bike in its
// room, on the dressed default circuit as the game has it behind them, with the cloud volume
// grown as at start-up. Each iteration is one whole menu frame as the frame loop draws it
// (the showcase step, the scene, the 3-D frame, the screen's 2-D layer, present, glFinish).
// Counters as the dressed frame's: frames a second, the GPU time of every pass, triangles,
// vertices and draws of each pass, and the processor time of the whole frame on the calling
// thread; the whole process's beside the wall time.
#include <benchmark/benchmark.h>

#include "bench/frame_bench_kit.h"
#include "race/race.h"
#include "ui/screens.h"
#include "ui/ui_shared.h"

namespace {

enum MenuKind { kAccount, kMain, kGarage };

void menuFrame(Gfx& g, int kind) {
    race.update(1.0f / 60.0f);
    race.submitScene();
    g.time = race.now;
    g.render();
    if (kind == kAccount) screenAccount();
    else drawMenuScreen(kind == kMain ? kMenuMain : kMenuGarage);
    g.present();
    glFinish();
}

void BM_MenuFrame(benchmark::State& state) {
    Gfx* g = dressedFilmSet(state);
    if (!g) return;
    if (!g->cloudVolume) g->growClouds();  // the game's menus march the clouds too
    const int kind = int(state.range(0));
    race.reset();
    race.phase = kPhaseMenus;
    accountForm.shown = kind == kAccount;
    applyFirstStartSoftwareSettings(*g);
    for (int k = 0; k < 12; ++k) menuFrame(*g, kind);  // shader variants compiled, the timestamp ring filled

    FrameCounters counters;
    for (auto _ : state) {
        double t0 = threadCpuMs();
        menuFrame(*g, kind);
        counters.add(*g, threadCpuMs() - t0);
    }
    counters.report(state, *g, "frame_cpu_ms");
    accountForm.shown = false;
}
BENCHMARK(BM_MenuFrame)
    ->ArgNames({"screen"})
    ->Arg(kAccount)
    ->Arg(kMain)
    ->Arg(kGarage)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->MinTime(3.0);

}  // namespace
