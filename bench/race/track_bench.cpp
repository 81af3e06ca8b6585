// The track build is a loading step and the validation runs while the player drags points
// in the editor; both measured on a road near the 12 km limit.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "race/track_build.h"
#include "race/track_validate.h"

namespace {

// A wavy ring of about 11.9 km that passes every rule.
std::vector<GroundPoint> longLayout() {
    std::vector<GroundPoint> pts;
    for (int i = 0; i < 32; ++i) {
        float a = static_cast<float>(i) * 6.2831853f / 32;
        float r = 1880 + 40 * std::sin(4 * a);
        pts.push_back({r * std::sin(a), r * (1 - std::cos(a))});
    }
    return pts;
}

void BM_ValidateTrack12km(benchmark::State& state) {
    customPoints = longLayout();
    std::string message;
    if (!validateTrack(message)) state.SkipWithError(message.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(validateTrack(message));
}
BENCHMARK(BM_ValidateTrack12km)->Unit(benchmark::kMillisecond);

void BM_BuildTrack12km(benchmark::State& state) {
    customPoints = longLayout();
    for (auto _ : state) {
        buildTrackLayout(2);
        // Not DoNotOptimize(track.length): this library's version binds a float lvalue
        // to a general register and writes junk back into the track.
        benchmark::ClobberMemory();
    }
    state.counters["length_m"] = track.length;
}
BENCHMARK(BM_BuildTrack12km)->Unit(benchmark::kMillisecond);

}  // namespace
