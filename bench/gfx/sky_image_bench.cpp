// Start-up cost of turning a full-size 4096 x 2048 sky panorama into texels, sun and ambient.
#include <benchmark/benchmark.h>

#include <cmath>

#include "gfx/sky_image.h"

namespace {

// A clear sky brightening towards the horizon, a wavy ridge of dark rock and a sun disc.
std::vector<float> syntheticSky(int w, int h) {
    std::vector<float> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            const int ridge = h / 2 - static_cast<int>(h / 20.0f * (1.2f + std::sin(x * 0.003f) + 0.3f * std::sin(x * 0.041f)));
            const float t = static_cast<float>(y) / h;
            if (y < ridge) p[0] = 0.25f + 0.4f * t, p[1] = 0.4f + 0.4f * t, p[2] = 0.9f + 0.2f * t;
            else p[0] = 0.12f, p[1] = 0.1f, p[2] = 0.08f;
            const float dx = static_cast<float>(x - w / 3), dy = static_cast<float>(y - h / 5);
            if (dx * dx + dy * dy < 100) p[0] = p[1] = p[2] = 40000;
        }
    }
    return rgb;
}

void BM_ProcessSky4k(benchmark::State& state) {
    const int w = 4096, h = 2048;
    const std::vector<float> rgb = syntheticSky(w, h);
    std::string err;
    for (auto _ : state) {
        SkyImage sky;
        benchmark::DoNotOptimize(processSky(w, h, rgb, 0, sky, err));
        benchmark::DoNotOptimize(sky.skyTexels.data());
    }
}
BENCHMARK(BM_ProcessSky4k)->Unit(benchmark::kMillisecond);

}  // namespace
