#include "audio/mixer.h"

#include <algorithm>
#include <cmath>

#include "app/math.h"
#include "audio/audio_noise.h"
#include "audio/voice_math.h"
#include "audio/wav.h"
#include "platform/files.h"

namespace {
// Frequency and gain of an event glide exponentially: worked out exactly every 32 samples and
// stepped by a constant ratio in between, which saves two powers per sample.
constexpr int kEventChunk = 32;

void mixEvents(std::vector<SynthEvent>& events, float* mix, float sfx) {
    for (SynthEvent& e : events) {
        if (!(e.t < e.duration)) continue;
        const float floorGain = 0.001f / std::max(e.gain, 0.0011f);
        const float perSample = 1 / (kSampleRate * e.duration);  // u advanced by one sample
        const float fStep = std::pow(e.toHz / e.fromHz, perSample), aStep = std::pow(floorGain, perSample);
        Biquad filter;
        filter.z1 = e.z1, filter.z2 = e.z2;
        float f = 0, a = 0;
        for (int j = 0; j < kMixBlock && e.t < e.duration; ++j) {
            if (j % kEventChunk == 0) {
                float u = e.t / e.duration;
                f = e.fromHz * std::pow(e.toHz / e.fromHz, u);
                a = e.gain * std::pow(floorGain, u);
                if (e.kind == kNoiseBurst) filter.design(f, e.variant != kLowPass ? 1.2f : 0.8f, e.variant != kLowPass);
            } else {
                f *= fStep;
                a *= aStep;
            }
            float y;
            if (e.kind == kToneSweep) {
                e.phase += f / kSampleRate;
                e.phase -= std::floor(e.phase);
                if (e.variant == kToneSquare) y = e.phase < 0.5f ? 0.5f : -0.5f;
                else if (e.variant == kToneTriangle) y = 1 - 4 * std::fabs(e.phase - 0.5f);
                else y = sinTurns(e.phase);
            } else {
                y = filter.step(audioNoiseValue());
                if (e.variant != kLowPass) y *= 2.2f;
            }
            mix[j] += y * a * sfx;
            e.t += 1 / kSampleRate;
        }
        e.z1 = filter.z1, e.z2 = filter.z2;
    }
    events.erase(std::remove_if(events.begin(), events.end(), [](const SynthEvent& e) { return !(e.t < e.duration); }),
                 events.end());
}

void mixSounds(std::vector<SampleVoice>& sounds, const SoundBank& bank, float* mix, float sfx) {
    for (SampleVoice& v : sounds) {
        const std::vector<float>& s = bank[size_t(v.id)];
        const float n = float(s.size());
        const float g = sfx * v.gain;
        for (int j = 0; j < kMixBlock; ++j) {
            // A negative or NaN rate would index outside the buffer: such a voice just ends.
            if (!(v.position >= 0) || v.position + 1 >= n) {
                v.position = n;
                break;
            }
            size_t k = size_t(v.position);  // k + 1 < n, as position + 1 < n
            mix[j] += (s[k] + (s[k + 1] - s[k]) * (v.position - float(k))) * g;
            v.position += v.rate;
        }
    }
    sounds.erase(std::remove_if(sounds.begin(), sounds.end(),
                                [&](const SampleVoice& v) { return !(v.position + 1 < float(bank[size_t(v.id)].size())); }),
                 sounds.end());
}
}  // namespace

Mixer::Mixer() {
    // Room enough that the playing lists never grow while mixing: each block adds at most
    // what the queues hold, and sounds and events last seconds at most.
    sounds.reserve(kPlayingReserve);
    events.reserve(kPlayingReserve);
    ambience.design(kRushBand, 700, 0.6f, true);
    ambience.design(kStormBand, 5200, 0.5f, true);
    ambience.design(kStormLow, 900, 0.7f, false);
    ambience.design(kCrowdBand, 850, 0.9f, true);
}

void Mixer::renderBlock(AudioEngine& a, float* mix) {
    const bool quiet = a.muted.load() || a.paused.load();
    EngineVoiceParams slots[3];
    {
        std::lock_guard<std::mutex> lock(a.paramMutex);
        for (int i = 0; i < 3; ++i) slots[i] = a.engineSlots[i];
    }
    const float engineVolume = a.engineVolume.load();
    for (EngineVoiceParams& s : slots) s.gain = quiet ? 0.0f : engineVolume * s.gain;
    const float rushTarget = quiet ? 0.0f : a.rushLevel.load();
    const float stormTarget = quiet ? 0.0f : a.stormLevel.load();
    const float crowdTarget = quiet ? 0.0f : a.crowdLevel.load();

    {
        // Copied, not swapped: both sides keep their storage, so neither allocates again.
        std::lock_guard<std::mutex> lock(a.queueMutex);
        events.insert(events.end(), a.pendingEvents.begin(), a.pendingEvents.end());
        a.pendingEvents.clear();
        sounds.insert(sounds.end(), a.pendingSounds.begin(), a.pendingSounds.end());
        a.pendingSounds.clear();
    }

    const float sfx = a.sfxVolume.load();
    const float master = a.muted.load() ? 0.0f : a.masterVolume.load();
    const float kick = a.gearKick.exchange(0);
    if (kick != 0) {
        if (kick > 0) ride.startThump(0.8f * kick, 95, kick);
        else ride.startThump(-kick, 75, -kick);
    }
    const float speed = quiet ? 0.0f : a.rideSpeed.load();
    const float brake = a.rideBrake.load(), lean = a.rideLean.load(), kerb = a.rideKerb.load();
    const float snow = a.rideSnow.load();
    const float rideGain = quiet ? 0.0f : engineVolume;

    constexpr float kSwellStep = 2.9478457e-5f;
    for (int i = 0; i < kMixBlock; ++i) {
        rush += (rushTarget - rush) * 0.0003f;
        storm += (stormTarget - storm) * 0.0002f;
        crowd += (crowdTarget - crowd) * 0.0002f;
        swell = swell > 1 - kSwellStep ? swell - 0.9999705f : swell + kSwellStep;
        float engineSum = 0;
        for (int v = 0; v < 3; ++v) engineSum += engines[v].sample(slots[v]);
        float rideOut = ride.sample(speed, brake, lean, kerb, snow) * rideGain;
        float x1 = audioNoiseValue(), x2 = audioNoiseValue(), x3 = audioNoiseValue();
        const Lanes4 layers = ambience.step(Lanes4{x1, x2, x2, x3});
        float r = layers[kRushBand], sh = layers[kStormBand], sl = layers[kStormLow], c = layers[kCrowdBand];
        mix[i] = (0.75f + 0.25f * sinTurns(swell)) * (c * crowd) + (r * rush + rideOut) +
                 ((0.6f * sh + 0.5f * sl) * storm + engineSum);
    }
    mixEvents(events, mix, sfx);
    mixSounds(sounds, bank, mix, sfx);

    if (!a.capturePath.empty()) {
        // The capture is taken before the master volume, so it records through mute too.
        for (int i = 0; i < kMixBlock; ++i) capture[i] = 0.9f * tanhVoice(0.96f * mix[i]);
        if (captureBytes.empty()) captureBytes = wavHeader(0);
        for (float c : capture) appendPcm16(captureBytes, toPcm16(c, 32767));
        capturedCount += kMixBlock;
        a.capturedSamples.store(capturedCount);
    }
    for (int i = 0; i < kMixBlock; ++i) mix[i] = 0.9f * tanhVoice(1.2f * master * mix[i]);
}

void Mixer::writeCapture(AudioEngine& a) {
    if (a.capturePath.empty()) return;
    if (captureBytes.empty()) captureBytes = wavHeader(0);
    captureBytes.replace(0, kWavHeaderBytes, wavHeader(capturedCount));
    std::string err;
    plat::writeFileAtomic(a.capturePath, captureBytes, err);  // retried at the next write when it fails
    a.writeSoundLog();
}
