#include "audio/mixer.h"

#include <algorithm>
#include <cmath>

#include "app/math.h"
#include "audio/audio_noise.h"
#include "audio/voice_math.h"
#include "audio/wav.h"

namespace {
// Frequency and gain of an event glide exponentially: worked out exactly every 32 samples and
// stepped by a constant ratio in between, which saves two powers per sample.
constexpr int kEventChunk = 32;

// How many samples of this block an event at time t of its duration plays: the sample times
// are summed one after another, as the event itself does.
int eventSamples(float t, float duration) {
    constexpr float kStep = 1 / kSampleRate;
    // Far from its end every sample plays: the sums stay below duration even with each one
    // rounded up by half an ulp of duration.
    if (double(t) + kMixBlock * (double(kStep) + double(duration) * 1.2e-7) < double(duration)) return kMixBlock;
    int n = 0;
    for (; n < kMixBlock && t < duration; ++n) t += kStep;
    return n;
}

// Up to four events of the list, one a lane, mixed into the block in their list order. The
// noise bursts draw their noise in list order too, each for its samples of the block.
void mixEventLanes(SynthEvent* const* e, int lanes, float* mix, float sfx) {
    Lanes4 t = {}, duration = {}, fStep = {}, aStep = {}, f = {}, a = {}, phase = {}, noiseGain = {};
    float from[4] = {}, to[4] = {}, peak[4] = {}, floorGain[4] = {};
    Mask4 tone = {}, square = {}, triangle = {};
    int count[4] = {};
    Biquad4 filter;
    int most = 0, draws = 0;
    for (int l = 0; l < lanes; ++l) {
        const SynthEvent& x = *e[l];
        t[l] = x.t, duration[l] = x.duration, phase[l] = x.phase;
        from[l] = x.fromHz, to[l] = x.toHz, peak[l] = x.gain;
        floorGain[l] = 0.001f / std::max(x.gain, 0.0011f);
        const float perSample = 1 / (kSampleRate * x.duration);  // u advanced by one sample
        fStep[l] = std::pow(x.toHz / x.fromHz, perSample), aStep[l] = std::pow(floorGain[l], perSample);
        tone[l] = x.kind == kToneSweep ? -1 : 0;
        square[l] = x.variant == kToneSquare ? -1 : 0, triangle[l] = x.variant == kToneTriangle ? -1 : 0;
        noiseGain[l] = x.variant != kLowPass ? 2.2f : 1.0f;
        filter.z1[l] = x.z1, filter.z2[l] = x.z2;
        count[l] = eventSamples(x.t, x.duration);
        most = std::max(most, count[l]);
        if (x.kind == kNoiseBurst) draws += count[l];
    }
    // The bursts' noise, sample by sample with one event a lane.
    alignas(16) float noise[kMixBlock][4] = {};
    audioNoise.reserve(draws);
    static const float kQuiet[kMixBlock] = {};
    const float* drawn = audioNoise.values + audioNoise.head;
    const float* from4[4] = {kQuiet, kQuiet, kQuiet, kQuiet};
    int filled = kMixBlock;  // rows that every burst fills, four at a time
    for (int l = 0; l < lanes; ++l) {
        if (e[l]->kind != kNoiseBurst) continue;
        from4[l] = drawn;
        drawn += count[l];
        filled = std::min(filled, count[l]);
    }
    filled &= ~3;
    for (int j = 0; j < filled; j += 4) {
        __m128 r0 = _mm_loadu_ps(from4[0] + j), r1 = _mm_loadu_ps(from4[1] + j);
        __m128 r2 = _mm_loadu_ps(from4[2] + j), r3 = _mm_loadu_ps(from4[3] + j);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        _mm_store_ps(noise[j], r0), _mm_store_ps(noise[j + 1], r1), _mm_store_ps(noise[j + 2], r2), _mm_store_ps(noise[j + 3], r3);
    }
    for (int l = 0; l < lanes; ++l)
        if (e[l]->kind == kNoiseBurst)
            for (int j = filled; j < count[l]; ++j) noise[j][l] = from4[l][j];
    audioNoise.head += draws;

    const Mask4 playing = {count[0], count[1], count[2], count[3]};
    const bool anyTone = (_mm_movemask_ps((__m128)tone) & ((1 << lanes) - 1)) != 0;
    for (int j = 0; j < most; ++j) {
        if (j % kEventChunk == 0) {
            for (int l = 0; l < lanes; ++l) {
                if (j >= count[l]) continue;
                const float u = t[l] / duration[l];
                f[l] = from[l] * std::pow(to[l] / from[l], u);
                a[l] = peak[l] * std::pow(floorGain[l], u);
                if (e[l]->kind == kNoiseBurst) filter.design(l, f[l], e[l]->variant != kLowPass ? 1.2f : 0.8f, e[l]->variant != kLowPass);
            }
        } else {
            f *= fStep;
            a *= aStep;
        }
        Lanes4 y = filter.step(load4(noise[j])) * noiseGain;
        if (anyTone) {
            phase += f / kSampleRate;
            const Lanes4 whole = truncate4(phase);
            phase -= select(whole > phase, whole - 1, whole);  // floor
            const Lanes4 wave = select(square, select(phase < 0.5f, Lanes4{} + 0.5f, Lanes4{} - 0.5f),
                                       select(triangle, 1 - 4 * (Lanes4)((Mask4)(phase - 0.5f) & 0x7fffffff), sinTurns4(phase)));
            y = select(tone, wave, y);
        }
        const Lanes4 add = y * a * sfx;
        const Mask4 on = (Mask4{} + j) < playing;
        const int onBits = _mm_movemask_ps((__m128)on);
        float m = mix[j];
        if (onBits == 15) {
            m += add[0], m += add[1], m += add[2], m += add[3];
        } else {
            for (int l = 0; l < lanes; ++l)
                if (onBits >> l & 1) m += add[l];
        }
        mix[j] = m;
        t = select(on, t + 1 / kSampleRate, t);  // an event's time stops where it ends
    }
    for (int l = 0; l < lanes; ++l) {
        SynthEvent& x = *e[l];
        x.t = t[l], x.phase = phase[l], x.z1 = filter.z1[l], x.z2 = filter.z2[l];
    }
}

void mixEvents(std::vector<SynthEvent>& events, float* mix, float sfx) {
    SynthEvent* group[4];
    int lanes = 0;
    for (SynthEvent& e : events) {
        if (!(e.t < e.duration)) continue;
        group[lanes++] = &e;
        if (lanes == 4) {
            mixEventLanes(group, lanes, mix, sfx);
            lanes = 0;
        }
    }
    if (lanes > 0) mixEventLanes(group, lanes, mix, sfx);
    events.erase(std::remove_if(events.begin(), events.end(), [](const SynthEvent& e) { return !(e.t < e.duration); }),
                 events.end());
}

// Far from its end and moving forward, a sound plays the whole block without a check per
// sample: the positions summed one by one exceed their exact sum by at most half an ulp each.
bool playsWholeBlock(const SampleVoice& v, float n) {
    return v.position >= 0 && v.rate >= 0 &&
           double(v.position) + kMixBlock * (double(v.rate) + double(n) * 1.2e-7) + 2 < double(n);
}

// One sound, checking its end every sample.
void mixSoundToEnd(SampleVoice& v, const std::vector<float>& s, float* mix, float sfx) {
    const float* d = s.data();
    const float n = float(s.size());
    const float g = sfx * v.gain;
    float position = v.position;
    for (int j = 0; j < kMixBlock; ++j) {
        // A negative or NaN rate would index outside the buffer: such a voice just ends.
        if (!(position >= 0) || position + 1 >= n) {
            position = n;
            break;
        }
        const int k = int(position);  // k + 1 < n, as position + 1 < n
        mix[j] += (d[k] + (d[k + 1] - d[k]) * (position - float(k))) * g;
        position += v.rate;
    }
    v.position = position;
}

// Up to four sounds that play the whole block, one a lane, added in their list order.
void mixSoundLanes(SampleVoice* const* v, int lanes, const SoundBank& bank, float* mix, float sfx) {
    static const float kSilence[2] = {};
    const float* d[4] = {kSilence, kSilence, kSilence, kSilence};
    Lanes4 position = {}, rate = {}, g = {};
    for (int l = 0; l < lanes; ++l) {
        d[l] = bank[size_t(v[l]->id)].data();
        position[l] = v[l]->position, rate[l] = v[l]->rate, g[l] = sfx * v[l]->gain;
    }
    for (int j = 0; j < kMixBlock; ++j) {
        const Mask4 k = __builtin_convertvector(position, Mask4);  // truncation, as int(position)
        // Each lane's two neighbouring samples in one load.
        auto pair = [&](int l) { return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(d[l] + k[l]))); };
        const __m128 low = _mm_unpacklo_ps(pair(0), pair(1)), high = _mm_unpacklo_ps(pair(2), pair(3));
        const Lanes4 at = (Lanes4)_mm_movelh_ps(low, high), next = (Lanes4)_mm_movehl_ps(high, low);
        const Lanes4 y = (at + (next - at) * (position - __builtin_convertvector(k, Lanes4))) * g;
        float m = mix[j];
        if (lanes == 4) {
            m += y[0], m += y[1], m += y[2], m += y[3];
        } else {
            for (int l = 0; l < lanes; ++l) m += y[l];
        }
        mix[j] = m;
        position += rate;
    }
    for (int l = 0; l < lanes; ++l) v[l]->position = position[l];
}

void mixSounds(std::vector<SampleVoice>& sounds, const SoundBank& bank, float* mix, float sfx) {
    SampleVoice* group[4];
    int lanes = 0;
    for (SampleVoice& v : sounds) {
        const std::vector<float>& s = bank[size_t(v.id)];
        const bool whole = playsWholeBlock(v, float(s.size()));
        if (whole) group[lanes++] = &v;
        if (lanes == 4 || (!whole && lanes > 0)) {  // the group so far, keeping the list order
            mixSoundLanes(group, lanes, bank, mix, sfx);
            lanes = 0;
        }
        if (!whole) mixSoundToEnd(v, s, mix, sfx);
    }
    if (lanes > 0) mixSoundLanes(group, lanes, bank, mix, sfx);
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

    // The draws in their order, sample by sample: the engines', the ride's three (r, u, w),
    // the ambience's three (x1, x2, x3). Everything else is made from them afterwards.
    engines.render(slots, kMixBlock, engineOut, otherNoise[0], 6);
    ride.render(speed, brake, lean, kerb, snow, otherNoise[0], EngineVoices::kOtherRow, kMixBlock, rideOut);

    // The recurrences sample by sample, then the crowd's swell four samples at a time.
    constexpr float kSwellStep = 2.9478457e-5f;
    alignas(16) float swellAt[kMixBlock], crowdAt[kMixBlock], rest[kMixBlock];
    for (int i = 0; i < kMixBlock; ++i) {
        rush += (rushTarget - rush) * 0.0003f;
        storm += (stormTarget - storm) * 0.0002f;
        crowd += (crowdTarget - crowd) * 0.0002f;
        swell = swell > 1 - kSwellStep ? swell - 0.9999705f : swell + kSwellStep;
        const float* x = otherNoise[i] + 3;
        const Lanes4 layers = ambience.step(Lanes4{x[0], x[1], x[1], x[2]});
        float r = layers[kRushBand], sh = layers[kStormBand], sl = layers[kStormLow], c = layers[kCrowdBand];
        swellAt[i] = swell, crowdAt[i] = c * crowd;
        mix[i] = r * rush + rideOut[i] * rideGain;
        rest[i] = (0.6f * sh + 0.5f * sl) * storm + engineOut[i];
    }
    for (int i = 0; i < kMixBlock; i += 4)
        store4(mix + i, ((0.75f + 0.25f * sinTurns4(load4(swellAt + i))) * load4(crowdAt + i) + load4(mix + i)) +
                            load4(rest + i));
    mixEvents(events, mix, sfx);
    mixSounds(sounds, bank, mix, sfx);

    if (!a.capturePath.empty()) {
        // The capture is taken before the master volume, so it records through mute too.
        for (int i = 0; i < kMixBlock; i += 4) store4(capture + i, 0.9f * tanhVoice4(0.96f * load4(mix + i)));
        int16_t samples[kMixBlock];
        for (int i = 0; i < kMixBlock; ++i) samples[i] = toPcm16(capture[i], 32767);
        if (!captureFile.started()) captureFile.start(a.capturePath, kMixBlock);
        captureFile.push(samples);
        capturedCount += kMixBlock;
        a.capturedSamples.store(capturedCount);
    }
    for (int i = 0; i < kMixBlock; i += 4) store4(mix + i, 0.9f * tanhVoice4(1.2f * master * load4(mix + i)));
}
