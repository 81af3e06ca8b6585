// Microseconds per race step of an eight-rider race with the particle pool at its cap, on the
// bare track and on the track as the game dresses it (its jump rings and crowd points; the
// scenery is built on a renderer without a device, from the asset generator's models in the
// build folder).
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/built_asset.h"
#include "bench/race/race_update_timing.h"
#include "gfx/gfx.h"
#include "gfx/glb_loader.h"
#include "platform/files.h"
#include "race/scenery_results.h"
#include "world/scenery/scenery_build.h"

namespace {
void topUpParticles() {
    // Long-lived smoke keeps the pool full, so every step moves 3200 particles.
    while (race.particles.size() < static_cast<size_t>(kParticleCap))
        race.emitParticle({0, 1, 0}, {0.1f, 0.2f, 0}, 1e6f, 1, {0.5f, 0.5f, 0.5f}, 0, 0, 0.1f, false, 0.3f);
}

bool loadBuilt(const char* name, GModel& model, std::string& err) {
    std::string bytes;
    if (!plat::readFile(builtAsset(name), bytes)) {
        err = std::string("model not built: ") + builtAsset(name);
        return false;
    }
    return loadGlbData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), model, err);
}

void raceEightRiders(benchmark::State& state, harness::Harness& h) {
    RaceSetup s;
    s.laps = 9;
    s.rivals = 7;
    h.start(s);
    h.toGo();
    timeRaceUpdates(
        state, h,
        [&] {
            h.start(s);
            h.toGo();
        },
        [&] {
            topUpParticles();
            h.steerToCentre();
        },
        [] {});
}

void BM_RaceUpdateEightRiders(benchmark::State& state) {
    harness::Harness h;
    raceEightRiders(state, h);
}
BENCHMARK(BM_RaceUpdateEightRiders);

// The same race with the scenery the game's track build leaves: the rings' frost and
// sparkles join the pool.
void BM_RaceUpdateEightRidersDressed(benchmark::State& state) {
    GModel summit, winter;
    std::string err;
    if (!loadBuilt("summit.glb", summit, err) || !loadBuilt("winter.glb", winter, err)) {
        state.SkipWithError(err.c_str());
        return;
    }
    std::unique_ptr<Gfx> gfx;
    harness::Harness h;
    h.scene.resetLevel = [&] { gfx = std::make_unique<Gfx>(); };
    h.scene.buildScenery = [&] { buildScenery(*gfx, summit, winter); };
    raceEightRiders(state, h);
    state.counters["rings"] = static_cast<double>(jumpRings.size());
}
BENCHMARK(BM_RaceUpdateEightRidersDressed);
}  // namespace
