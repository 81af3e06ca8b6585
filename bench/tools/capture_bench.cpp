// A trailer capture on Mesa's software GL at 640 x 360: shot 1 ("side nitro", 132 saved
// frames after 24 still ones) with the trailer run's graphics, preset 4, at 1x and at 4x
// multisampling on the bare track and at 1x on the dressed one, and on the dressed one at
// 1x with presets 0 and 2, after one capture of each track that is not timed. Each iteration
// is the whole capture;
// the counter is the frames rendered and presented (saved ones written as BMP files) per
// second of wall time.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "app/paths.h"
#include "app/run_state.h"
#include "bench/frame_bench_kit.h"
#include "tests/tools/capture_scene.h"
#include "tools/capture_tools.h"
#include "tools/trailer_shots.h"

namespace {

void BM_TrailerCapture(benchmark::State& state) {
    std::string err;
    Gfx* g = sharedBenchGfx(err);
    if (!g || !capture_scene::filmSet(*g, 640, 360, state.range(1) != 0, err)) {
        state.SkipWithError(("no renderer or film set: " + err).c_str());
        return;
    }
    applyBenchPreset(*g, int(state.range(2)), int(state.range(0)));
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("kv_capture_bench_" + std::to_string(::getpid()));
    Paths::programFolder = folder.string() + "/";
    // Software GL compiles its shader variants on their first draws: one capture untimed.
    static bool warm[2] = {};
    if (!warm[state.range(1)]) {
        running = true;
        captureTrailer(1);
        warm[state.range(1)] = true;
    }
    const int frames = shotFrameCount(trailerShots[1].seconds) + 24;
    double seconds = 0;
    for (auto _ : state) {
        running = true;
        auto t0 = std::chrono::steady_clock::now();
        captureTrailer(1);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["fps"] = double(frames) * double(state.iterations()) / seconds;
    fs::remove_all(folder);
}
BENCHMARK(BM_TrailerCapture)
    ->ArgNames({"msaa", "dressed", "preset"})
    ->Args({1, 0, 4})
    ->Args({4, 0, 4})
    ->Args({1, 1, 4})
    ->Args({1, 1, 0})
    ->Args({1, 1, 2})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
