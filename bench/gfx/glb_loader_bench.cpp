// Start-up cost of loading the three models. They come from the asset generator's output in
// the build folder (build/assets beside build/bench); a build without them skips this.
#include <benchmark/benchmark.h>

#include "bench/built_asset.h"
#include "gfx/glb_loader.h"
#include "platform/files.h"

namespace {

void BM_LoadModels(benchmark::State& state) {
    const char* names[] = {"dazo-summit.glb", "summit.glb", "winter.glb"};
    std::string files[3];
    size_t bytes = 0;
    for (int i = 0; i < 3; ++i) {
        if (!plat::readFile(builtAsset(names[i]), files[i])) {
            state.SkipWithError((std::string("model not built: ") + builtAsset(names[i])).c_str());
            return;
        }
        bytes += files[i].size();
    }
    std::string err;
    for (auto _ : state) {
        for (const std::string& f : files) {
            GModel model;
            if (!loadGlbData(reinterpret_cast<const uint8_t*>(f.data()), f.size(), model, err)) {
                state.SkipWithError(err.c_str());
                return;
            }
            benchmark::DoNotOptimize(model.meshes.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_LoadModels)->Unit(benchmark::kMillisecond);

}  // namespace
