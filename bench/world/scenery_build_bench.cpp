// Track-build cost of dressing the default circuit, by worker thread count (the goal is at
// most 250 ms on 8 cores). The models come from the asset generator's output in the build
// folder (build/assets beside build/bench); the renderer has no device, so the GL uploads
// are not in these figures. The layout is built once; each run starts the shared random
// sequence afresh, as the program's first track build does.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "app/random.h"
#include "bench/built_asset.h"
#include "gfx/gfx.h"
#include "gfx/glb_loader.h"
#include "platform/files.h"
#include "race/track_build.h"
#include "world/scenery/scenery_build.h"
#include "world/scenery/scenery_textures.h"

namespace {

bool loadBuilt(const char* name, GModel& model, std::string& err) {
    std::string bytes;
    if (!plat::readFile(builtAsset(name), bytes)) {
        err = std::string("model not built: ") + builtAsset(name);
        return false;
    }
    return loadGlbData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), model, err);
}

void BM_BuildScenery(benchmark::State& state) {
    GModel summit, winter;
    std::string err;
    if (!loadBuilt("summit.glb", summit, err) || !loadBuilt("winter.glb", winter, err)) {
        state.SkipWithError(err.c_str());
        return;
    }
    buildTrackLayout(0);
    sceneryBuildThreads = int(state.range(0));
    size_t rows = 0, batches = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto gfx = std::make_unique<Gfx>();
        gameRng() = std::mt19937(kGameRngSeed);
        state.ResumeTiming();
        buildScenery(*gfx, summit, winter);
        rows = gfx->instRows.size();
        batches = gfx->batches.size();
        state.PauseTiming();
        gfx.reset();
        state.ResumeTiming();
    }
    sceneryBuildThreads = 0;
    state.counters["threads"] = double(state.range(0));
    state.counters["instances"] = double(rows);
    state.counters["batches"] = double(batches);
}
BENCHMARK(BM_BuildScenery)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The part of the build that runs on the workers: the thirteen textures.
void BM_PaintSceneryTextures(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(paintSceneryTextures(int(state.range(0))).data());
    state.counters["threads"] = double(state.range(0));
}
BENCHMARK(BM_PaintSceneryTextures)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
