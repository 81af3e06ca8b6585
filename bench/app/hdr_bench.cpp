// The three skies (4096 x 2048, run-length-encoded rows) are decoded at every start, behind
// the loading screen.
#include "app/hdr.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {
// A sky-sized file: smooth rows that encode to a mix of runs and literals, as photographs do.
std::string skyFile(int w, int h) {
    std::string f = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(h) + " +X " + std::to_string(w) + "\n";
    for (int y = 0; y < h; ++y) {
        f += static_cast<char>(2);
        f += static_cast<char>(2);
        f += static_cast<char>(w >> 8);
        f += static_cast<char>(w & 0xFF);
        for (int c = 0; c < 4; ++c) {
            for (int x = 0; x < w;) {
                if ((x / 128 + c) % 2 == 0) {  // a literal stretch
                    const int n = std::min(128, w - x);
                    f += static_cast<char>(n);
                    for (int k = 0; k < n; ++k) f += static_cast<char>(c == 3 ? 128 + (y & 7) : (x + k + y) & 0xFF);
                    x += n;
                } else {  // a run
                    const int n = std::min(127, w - x);
                    f += static_cast<char>(128 + n);
                    f += static_cast<char>(c == 3 ? 130 : y & 0xFF);
                    x += n;
                }
            }
        }
    }
    return f;
}
}  // namespace

static void BM_DecodeSky(benchmark::State& state) {
    const std::string file = skyFile(4096, 2048);
    std::vector<float> rgb;
    for (auto _ : state) {
        int w = 0, h = 0;
        if (!decodeHdr(file, w, h, rgb)) state.SkipWithError("did not decode");
        benchmark::DoNotOptimize(rgb.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_DecodeSky)->Unit(benchmark::kMillisecond);
