#include "audio/engine_voice.h"

#include <algorithm>
#include <cmath>

#include "app/math.h"
#include "audio/audio_noise.h"
#include "audio/voice_math.h"

namespace {
constexpr int kCombSize = 4096;  // a power of two, so wrapping is a mask

struct EngineLayout {
    float firing[4];  // an entry above 1 ends the list
    float pulseGain[4];
    float randomness;
    float comb1Seconds, comb2Seconds;
    float resonanceA, resonanceB;
};

constexpr EngineLayout kLayouts[4] = {
    {{0, 0.25f, 0.5f, 0.75f}, {1.0f, 0.94f, 1.05f, 0.97f}, 0.05f, 0.0031f, 0.0068f, 170, 310},  // even four
    {{0, 0.6042f, 9, 9}, {1.0f, 0.9f, 0, 0}, 0.12f, 0.0047f, 0.0093f, 105, 190},               // 435/285 twin
    {{0, 9, 9, 9}, {1.0f, 0, 0, 0}, 0.16f, 0.0042f, 0.0081f, 125, 230},                        // single
    {{0, 0.375f, 9, 9}, {1.0f, 0.95f, 0, 0}, 0.09f, 0.0038f, 0.0077f, 140, 260},               // 270/450 twin
};

int combDelay(float seconds) { return std::clamp(int(seconds * kSampleRate), 8, 4000); }

float pulseShape(float x) {
    if (x < 0.12f) return sinRadians(x * 13.0899696f);
    if (x < 1) return (1 - x) * (1 - x) * 1.29132235f;
    return -0.32f * sinRadians((x - 1) * 4.4879899f);
}
}  // namespace

EngineVoice::EngineVoice() : comb1(kCombSize, 0.0f), comb2(kCombSize, 0.0f) {}

float EngineVoice::sample(const EngineVoiceParams& p) {
    rpm += (p.rpm - rpm) * 0.004f;
    throttle += ((p.cut ? 0.0f : p.throttle) - throttle) * 0.012f;
    gain += (p.gain - gain) * 0.002f;
    pitch += (p.pitch - pitch) * 0.002f;
    muffle += (p.muffle - muffle) * 0.001f;
    if (gain < 1e-4f && p.gain <= 0) return 0;

    const EngineLayout& L = kLayouts[std::clamp(p.layout, 0, 3)];
    const float th = throttle;
    const float e = std::max(rpm, 300.0f);
    const float g = clamp(e / p.redline, 0, 1.1f);
    const float lo = clamp(1 - (e - 1000) * 0.0004f, 0, 1);

    if (sampleCounter % 32 == 0) {
        float m = std::pow(g, 0.6f);
        body.design(kBodyLow1, (th * 3640 + 1560.0001f) * m + 520, 0.75f, false);
        bodyLow2.design((th * 4900 + 2100) * m + 800, 0.6f, false);
        body.design(kResonanceA, (g * 0.4f + 0.9f) * L.resonanceA, 1.3f, true);
        body.design(kBark, g * 2600 + 1500, 0.8f, true);
        body.design(kResonanceB, (g * 0.9f + 0.8f) * L.resonanceB, 3, true);
        noise.design(kIntake, g * 1700 + 800, 0.9f, true);
        if (sampleCounter == 0) {  // fixed filters: the same design every time
            noise.design(kHiss, 6200, 2, true);
            noise.design(kPopNoise, 2400, 0.7f, false);
            noise.design(kTick, 3100, 3, true);
        }
        muffleFilter.design(17000 - muffle * 15000, 0.7f, false);
    }
    sampleCounter = (sampleCounter + 1) & 0x7fffffff;  // wraps on a multiple of 32, never overflows

    const float prev = phase;
    phase += e * 1.8896448e-7f * pitch;
    if (phase >= 1) phase -= 1;
    const bool wrapped = phase < prev;

    jitterTimer -= 1 / kSampleRate;
    if (!(jitterTimer > 0)) {
        jitterTimer = 0.1f + 0.05f * audioNoiseValue();
        jitter = 1 + (1 - th) * lo * 0.25f * audioNoiseValue();
    }

    for (int i = 0; i < 4 && L.firing[i] <= 1; ++i) {
        float f = L.firing[i];
        bool fired = wrapped ? (f > prev || f <= phase) : (prev < f && f <= phase);
        if (!fired) continue;
        flash = 1;
        bool misfire = false;
        if (e > p.redline * 0.985f && th > 0.4f) misfire = audioNoiseValue() > 0;
        if (p.cut || misfire) {
            if (audioNoiseValue() > 0.55f) pop = std::max(pop, 0.8f);
            continue;
        }
        float spread = lo * L.randomness * (1.2f - th) + 0.03f;
        float r = audioNoiseValue();
        r += audioNoiseValue();
        float in = L.pulseGain[i], h = jitter;
        float w = spread * h * (0.39f * th + 0.11f) * (r * in) + (0.78f * th + 0.22f) * in * h;
        if (lo > 0.5f && th < 0.1f && audioNoiseValue() > 0.992f) w *= 0.25f;
        if (th < 0.12f && g > 0.3f) {
            w *= 0.3f + 0.15f * audioNoiseValue();
            if (audioNoiseValue() > 0.9f) pop = std::max(pop, 0.45f + 0.5f * std::fabs(audioNoiseValue()));
        }
        EnginePulse& slot = pulses[pulseCounter % 8];
        ++pulseCounter;
        slot = {0, clamp(20.4f / e, 0.0012f, 0.03f) * kSampleRate, w};
        energy += w * th;
    }

    float sum = 0;
    for (EnginePulse& pl : pulses) {
        if (pl.age > 1.7f * pl.length) continue;
        sum += pulseShape(pl.age / pl.length) * pl.amplitude;
        pl.age += 1;
    }

    const float ua = audioNoiseValue();
    const float ub = audioNoiseValue();
    const float c = (0.9f * ua + 1) * sum;

    const int d1 = combDelay(L.comb1Seconds), d2 = combDelay(L.comb2Seconds);
    float y1 = c - 0.52f * comb1[(comb1Index - d1) & (kCombSize - 1)];
    comb1[comb1Index] = y1;
    comb1Index = (comb1Index + 1) & (kCombSize - 1);
    float y2 = y1 + 0.3f * comb2[(comb2Index - d2) & (kCombSize - 1)];
    comb2[comb2Index] = y2;
    comb2Index = (comb2Index + 1) & (kCombSize - 1);

    // The eight filters that do not feed each other, four at a time.
    const Lanes4 bodyOut = body.step(Lanes4{y2, y2, c, sum});
    const Lanes4 noiseOut = noise.step(Lanes4{ub, ub, ua, ua});
    float a = bodyOut[kResonanceA];
    float b = bodyLow2.step(bodyOut[kBodyLow1]);
    float cb = bodyOut[kBark];
    float bodyTone = 0.85f * tanhVoice(((0.5f * th + 0.18f) * cb * (g + 0.4f) + ((0.35f * lo + 0.22f) * a + b)) *
                                   (1.2f * th + 1.3f + 0.6f * g));

    energy *= 0.9975f;
    float j = noiseOut[kIntake];
    float k = bodyOut[kResonanceB];
    float rumble = std::sqrt(th) * th * ((0.9f * g + 0.27f) * k);
    float intake = j * energy * (0.35f * th);

    flash *= 0.985f;
    // The phases never go negative, so truncation takes off the whole turns (floor, without a call).
    whinePhase1 += e * 9.43310624e-6f;
    whinePhase1 -= float(int32_t(whinePhase1));
    whinePhase2 += e * 1.3983371e-5f;
    whinePhase2 -= float(int32_t(whinePhase2));

    tick *= 0.995f;
    if (lo > 0.6f && th < 0.15f && audioNoiseValue() > 0.9993f) tick = 0.6f;
    float r = noiseOut[kTick];

    const SinLanes whines = sinTurns4(SinLanes{whinePhase2, whinePhase1, 0, 0});
    float whine = (0.004f * whines[0] + 0.006f * whines[1]) * (th + 0.3f);
    float h = noiseOut[kHiss];

    pop *= 0.9984f;
    float flashHiss = h * flash * 0.05f;
    float tickNoise = r * tick * 0.08f;
    burst *= 0.965f;
    if (pop > 0.05f && audioNoiseValue() > 0.995f) burst = pop;

    float pn = noiseOut[kPopNoise];
    float v = ((ua * burst * 0.5f + rumble) + pn * pop * 1.3f) + (((whine + intake) * g + flashHiss) + (tickNoise + bodyTone));

    float out = (v + dcY - dcX) * 0.995f;
    dcX = v;
    dcY = out;
    return muffleFilter.step(out) * gain * 0.9f;
}
