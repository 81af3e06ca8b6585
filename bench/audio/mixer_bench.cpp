// Cost of one 512-sample mixer block (11.6 ms of sound) with every live voice busy.
#include <benchmark/benchmark.h>

#include <memory>

#include "audio/engine_voice.h"
#include "audio/mixer.h"

static void BM_MixerBlockAllVoices(benchmark::State& state) {
    auto m = std::make_unique<Mixer>();
    m->bank.assign(kSoundIdCount, std::vector<float>(44100, 0.25f));
    AudioEngine a;
    for (int s = 0; s < 3; ++s) {
        EngineVoiceParams p;
        p.rpm = 6000 + 1500 * s, p.throttle = 0.8f, p.gain = 0.3f, p.redline = 12000, p.layout = s;
        a.setEngineVoice(s, p);
    }
    a.setRide(35, 0.3f, 0.5f, 0.2f, 1);
    a.setRush(0.3f), a.setStorm(0.16f), a.setCrowd(0.2f);
    float out[kMixBlock];
    for (auto _ : state) {
        if (m->sounds.size() < 8) a.playSound(kSoundCrash, 1, 1, 0.05f);
        if (m->events.size() < 4) a.noiseBurst(0.5f, 700, 1100, 0.2f, 1);
        m->renderBlock(a, out);
        benchmark::DoNotOptimize(out[0]);
    }
}
BENCHMARK(BM_MixerBlockAllVoices);

static void BM_EngineVoiceSample(benchmark::State& state) {
    auto v = std::make_unique<EngineVoice>();
    EngineVoiceParams p;
    p.rpm = 8000, p.throttle = 1, p.gain = 1, p.redline = 12000;
    for (auto _ : state) benchmark::DoNotOptimize(v->sample(p));
}
BENCHMARK(BM_EngineVoiceSample);
