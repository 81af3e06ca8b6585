#include "audio/mixer.h"

#include <algorithm>
#include <cmath>

#include "app/math.h"
#include "audio/audio_noise.h"
#include "audio/wav.h"
#include "platform/files.h"

namespace {
void mixEvents(std::vector<SynthEvent>& events, float* mix, float sfx) {
    for (SynthEvent& e : events) {
        float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        for (int j = 0; j < kMixBlock && e.t < e.duration; ++j) {
            float u = e.t / e.duration;
            float f = e.fromHz * std::pow(e.toHz / e.fromHz, u);
            float a = e.gain * std::pow(0.001f / std::max(e.gain, 0.0011f), u);
            float y;
            if (e.kind == 1) {
                e.phase += f / kSampleRate;
                e.phase -= std::floor(e.phase);
                if (e.variant == 2) y = e.phase < 0.5f ? 0.5f : -0.5f;
                else if (e.variant == 1) y = 1 - 4 * std::fabs(e.phase - 0.5f);
                else y = std::sin(kTwoPi * e.phase);
            } else {
                if (j % 32 == 0) {
                    float w = kTwoPi * clamp(f, 20.0f, 19845.0f) / kSampleRate;
                    float cw = std::cos(w);
                    if (e.variant != 0) {
                        float alpha = std::sin(w) * 0.41666666f;
                        b0 = alpha / (1 + alpha), b1 = 0, b2 = -b0;
                        a1 = -2 * cw / (1 + alpha), a2 = (1 - alpha) / (1 + alpha);
                    } else {
                        float alpha = std::sin(w) * 0.625f;
                        b0 = b2 = (1 - cw) / 2 / (1 + alpha), b1 = (1 - cw) / (1 + alpha);
                        a1 = -2 * cw / (1 + alpha), a2 = (1 - alpha) / (1 + alpha);
                    }
                }
                float x = audioNoiseValue();
                y = b0 * x + e.z1;
                e.z1 = b1 * x - a1 * y + e.z2;
                e.z2 = b2 * x - a2 * y;
                if (e.variant != 0) y *= 2.2f;
            }
            mix[j] += y * a * sfx;
            e.t += 1 / kSampleRate;
        }
    }
    events.erase(std::remove_if(events.begin(), events.end(), [](const SynthEvent& e) { return e.t >= e.duration; }),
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
    rushBand.design(700, 0.6f, true);
    stormBand.design(5200, 0.5f, true);
    stormLow.design(900, 0.7f, false);
    crowdBand.design(850, 0.9f, true);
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

    std::vector<SynthEvent> arrived;
    {
        std::lock_guard<std::mutex> lock(a.queueMutex);
        arrived.swap(a.pendingEvents);
        sounds.insert(sounds.end(), a.pendingSounds.begin(), a.pendingSounds.end());
        a.pendingSounds.clear();
    }
    events.insert(events.end(), arrived.begin(), arrived.end());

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
        float r = rushBand.step(x1), sh = stormBand.step(x2), sl = stormLow.step(x2), c = crowdBand.step(x3);
        mix[i] = (0.75f + 0.25f * std::sin(kTwoPi * swell)) * (c * crowd) + (r * rush + rideOut) +
                 ((0.6f * sh + 0.5f * sl) * storm + engineSum);
    }
    mixEvents(events, mix, sfx);
    mixSounds(sounds, bank, mix, sfx);

    for (int i = 0; i < kMixBlock; ++i) {
        capture[i] = 0.9f * std::tanh(0.96f * mix[i]);
        mix[i] = 0.9f * std::tanh(1.2f * master * mix[i]);
    }
    if (!a.capturePath.empty()) {
        if (captureBytes.empty()) captureBytes = wavHeader(0);
        for (float c : capture) appendPcm16(captureBytes, toPcm16(c, 32767));
        capturedCount += kMixBlock;
        a.capturedSamples.store(capturedCount);
    }
}

void Mixer::writeCapture(AudioEngine& a) {
    if (a.capturePath.empty()) return;
    if (captureBytes.empty()) captureBytes = wavHeader(0);
    captureBytes.replace(0, kWavHeaderBytes, wavHeader(capturedCount));
    std::string err;
    plat::writeFileAtomic(a.capturePath, captureBytes, err);  // retried at the next write when it fails
    a.writeSoundLog();
}
