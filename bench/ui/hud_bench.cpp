// CPU time of the 2-D work of one HUD frame (goal: at most 0.5 ms): every panel and the
// speedometer, the minimap with eight riders, a full kill feed, banner, score line, combo,
// commentary, item and pole panels, shove prompts, wheelie meter and screen effects, into
// the renderer's 2-D list (no device: the list is cleared after every frame).
#include <benchmark/benchmark.h>

#include <memory>

#include "gfx/gfx.h"
#include "tests/race/race_harness.h"
#include "ui/screens.h"

namespace {
void everythingOnScreen() {
    Rider& p = *race.player;
    race.now = 20;
    race.announce("Lap 2", "Lap time 1:12.40", 0);
    race.showScoreLine("Backflip + no-hander", 1850);
    race.popupText = "Final lap! Everything on the line!";
    race.popupTime = race.now;
    race.combo = 3;
    race.comboTimer = 2;
    for (const char* who : {"VEX", "RAZOR", "MOKO", "JUNO"}) race.pushFeed("Clean shove ", who, "");
    p.heldItem = 4;
    p.hasPole = true;
    p.speed = 61;
    p.nitroOn = true;
    p.nitroOffTimer = 1;
    p.wheelieBlend = 0.6f;
    race.dramaTimer = 0.4f;
    race.flash = 0.3f;
    // Two rivals beside the player for the shove prompts and brackets.
    race.riders[3]->s = race.riders[5]->s = p.s + 1;
    race.riders[3]->d = p.d - 1.5f;
    race.riders[5]->d = p.d + 1.5f;
    race.riders[3]->immunity = race.riders[5]->immunity = 0;
}

void BM_HudFrame(benchmark::State& state) {
    harness::Harness h;
    RaceSetup s;
    s.laps = 3;
    s.rivals = 7;
    h.start(s);
    h.toGo();
    for (int i = 0; i < 300; ++i) h.step();  // the field spread out round the track
    auto g = std::make_unique<Gfx>();
    g->clientW = 1920;
    g->clientH = 1080;
    for (auto& slot : g->glyphs)
        for (Glyph& glyph : slot) glyph.advance = 10;
    race.gfx = g.get();
    everythingOnScreen();
    size_t vertices = 0;
    for (auto _ : state) {
        g->uiVerts.clear();
        drawHud();
        drawFlash();
        vertices = g->uiVerts.size();
        benchmark::DoNotOptimize(g->uiVerts.data());
    }
    state.counters["vertices"] = double(vertices);
    race.gfx = nullptr;
}
BENCHMARK(BM_HudFrame)->Unit(benchmark::kMicrosecond);
}  // namespace
