// Cost of one 512-sample mixer block (11.6 ms of sound) with every live voice busy.
#include <benchmark/benchmark.h>

#include <memory>

#include "audio/engine_voice.h"
#include "audio/mixer.h"

static void BM_MixerBlockAllVoices(benchmark::State& state) {
    auto m = std::make_unique<Mixer>();
    // Every sound is one second of a constant level, so the cost does not depend on building the
    // real bank.
    m->bank.assign(kSoundIdCount, std::vector<float>(44100, 0.25f));
    AudioEngine a;
    for (int s = 0; s < 3; ++s) {
        EngineVoiceParams p;
        // The speeds are 6000, 7500 and 9000 rpm, all below the redline, and each voice gets a
        // different layout.
        p.rpm = 6000 + 1500 * s, p.throttle = 0.8f, p.gain = 0.3f, p.redline = 12000, p.layout = s;
        a.setEngineVoice(s, p);
    }
    a.setRide(35, 0.3f, 0.5f, 0.2f, 1);
    a.setRush(0.3f), a.setStorm(0.16f), a.setCrowd(0.2f);
    float out[kMixBlock];
    for (auto _ : state) {
        // Topped up inside the timed loop because sounds and bursts run out: one second of samples
        // covers only about 86 blocks at normal speed.
        if (m->sounds.size() < 8) a.playSound(kSoundCrash, 1, 1, 0.05f);
        if (m->events.size() < 4) a.noiseBurst(0.5f, 700, 1100, 0.2f, 1);
        m->renderBlock(a, out);
        benchmark::DoNotOptimize(out[0]);
    }
}
BENCHMARK(BM_MixerBlockAllVoices);

// The three engine voices alone, all busy, for one block.
static void BM_EngineVoicesBlock(benchmark::State& state) {
    // Allocated once outside the loop, so the voices carry their state from block to block and
    // setup is not timed.
    auto v = std::make_unique<EngineVoices>();
    EngineVoiceParams p[kEngineVoices];
    for (int s = 0; s < kEngineVoices; ++s)
        p[s].rpm = 6000 + 1500 * s, p[s].throttle = 0.8f, p[s].gain = 0.3f, p[s].redline = 12000, p[s].layout = s;
    float out[kMixBlock];
    static float others[kMixBlock][EngineVoices::kOtherRow];
    for (auto _ : state) {
        v->render(p, kMixBlock, out, others[0], 0);
        benchmark::DoNotOptimize(out[0]);
    }
}
BENCHMARK(BM_EngineVoicesBlock);
