// Building the sound bank: the whole bank as the mixer thread builds it (on up to eight
// threads, wall-clock time), and each sound alone, to see which ones bound it.
#include <benchmark/benchmark.h>

#include "audio/audio_engine.h"
#include "audio/sound_bank.h"

static void BM_BuildSoundBank(benchmark::State& state) {
    for (auto _ : state) {
        SoundBank bank;
        buildSoundBank(bank);
        benchmark::DoNotOptimize(bank.data());
    }
}
BENCHMARK(BM_BuildSoundBank)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_BuildOneSound(benchmark::State& state) {
    const int id = int(state.range(0));
    state.SetLabel(soundNames[id]);
    for (auto _ : state) benchmark::DoNotOptimize(buildSound(id).data());
}
BENCHMARK(BM_BuildOneSound)->DenseRange(0, kSoundIdCount - 1)->Unit(benchmark::kMillisecond);
