// Start-up cost of growing the 128^3 cloud volume, by worker thread count (the last row is
// the count this machine uses).
#include <benchmark/benchmark.h>

#include "gfx/cloud_volume.h"

namespace {

void BM_GrowClouds(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(growCloudVolume(threads).voxels.data());
    state.counters["threads"] = threads;
}
BENCHMARK(BM_GrowClouds)->Arg(2)->Arg(4)->Arg(8)->Arg(cloudThreadCount())->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
