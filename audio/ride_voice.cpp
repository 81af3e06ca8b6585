#include "audio/ride_voice.h"

#include <algorithm>
#include <cmath>

#include "app/math.h"
#include "audio/audio_noise.h"
#include "audio/voice_math.h"

float RideVoice::sample(float speedIn, float brakeIn, float leanIn, float kerbIn, float snowIn) {
    float noise[3];
    for (float& x : noise) x = audioNoiseValue();
    float y;
    render(speedIn, brakeIn, leanIn, kerbIn, snowIn, noise, 3, 1, &y);
    return y;
}

namespace {
// A design's coefficients into a filter, its state words kept.
inline void setCoefficients(Biquad& f, const Biquad& d) { f.b0 = d.b0, f.b1 = d.b1, f.b2 = d.b2, f.a1 = d.a1, f.a2 = d.a2; }
}  // namespace

void RideVoice::render(float speedIn, float brakeIn, float leanIn, float kerbIn, float snowIn, const float* noise,
                       int stride, int count, float* out) {
    // The state in locals for the block, so it stays in registers; written back at the end.
    // The redesigns (library calls) happen between runs of samples, never inside one: a call
    // in the loop would put every local on the stack.
    float snow_ = snow, speed_ = speed, brake_ = brake, lean_ = lean, kerb_ = kerb;
    float thumpAmp_ = thumpAmp, thumpHz_ = thumpHz, thumpPhase_ = thumpPhase, thumpNoise_ = thumpNoise;
    float squealLfo_ = squealLfo, wheelPhase_ = wheelPhase;
    Biquad rumble_ = rumble, crunch_ = crunch;
    BiquadLanes tone_ = tone, hissThump_ = hissThump;
    int32_t counter = sampleCounter;
    float s = 0, f = 0;
    auto smooth = [&] {
        snow_ += (snowIn - snow_) * 0.0015f;
        speed_ += (speedIn - speed_) * 0.002f;
        brake_ += (brakeIn - brake_) * 0.004f;
        lean_ += (leanIn - lean_) * 0.002f;
        kerb_ += (kerbIn - kerb_) * 0.003f;
        s = std::max(speed_, 0.0f);
        f = std::min(s * 0.0125f, 1.0f);
    };
    int i = 0;
    if (count > 0) smooth();
    while (i < count) {
        // Sample i is smoothed; every 32nd sample redesigns first.
        if (counter % 32 == 0) {
            Biquad d;
            d.design(f * 420 + 180, 0.7f, false), setCoefficients(rumble_, d);
            d.design(f * 2000 + 1300, 0.6f, true), tone_.set(kWind, d);
            d.design(f * 600 + 700, 1.1f, true), tone_.set(kScrub, d);
            d.design(1180 + 90 * std::sin(squealLfo_), 16, true), tone_.set(kSqueal, d);
            d.design(std::max(22 * s, 60.0f), 9, true), tone_.set(kTyre, d);
            if (counter == 0) {  // fixed filters: the same design every time
                d.design(2600, 2, true), hissThump_.set(kThump, d);
                d.design(4200, 1, true), hissThump_.set(kHiss, d);
            }
            if (snow_ > 0.01f) d.design(f * 500 + 700, 0.5f, true), setCoefficients(crunch_, d);
        }
        // Up to the next redesign (or the end), no call.
        const int runEnd = std::min(count, i + 32 - counter % 32);
        for (; i < runEnd; ++i) {
            const float r = noise[i * stride], u = noise[i * stride + 1], w = noise[i * stride + 2];
            counter = (counter + 1) & 0x7fffffff;  // wraps on a multiple of 32, never overflows

            // Every filter but the rumble (stepped twice) and the crunch (only in snow) runs in lanes.
            const Lanes4 toneOut = tone_.bandPass(Lanes4{u, w, r, u});
            const Lanes4 hissThumpOut = hissThump_.bandPass(Lanes4{w, r, 0, 0});
            float a = toneOut[kWind], b = rumble_.step(r), c = toneOut[kTyre], e = toneOut[kScrub];
            float k = std::max(clamp(0.8230454f * lean_ * lean_ * lean_ + 1.1f * brake_, 0, 1.4f) - 0.45f, 0.0f);
            float scrubbed = k * e * f;
            float y = f * a * (f * 0.05f) + (f * 0.081f + 0.0045f) * b + f * c * 0.04f +
                      (scrubbed * u * 0.044f + scrubbed * 0.176f);

            squealLfo_ += w * 0.000427427556f + 0.000755122106f;
            // Left to grow, the phase stops advancing in float after about eight minutes (its step falls
            // below half an ulp). Ten turns are a whole number of turns of both wobbles (1 and 1.7 times).
            constexpr float kSquealWrap = 10 * 6.28318530717958647692f;
            if (squealLfo_ >= kSquealWrap) squealLfo_ -= kSquealWrap;
            // The thump's phase moves with the frequency before this sample's decay.
            thumpAmp_ *= 0.9988f;
            thumpNoise_ *= 0.993f;
            thumpPhase_ += thumpHz_ / kSampleRate;
            thumpHz_ *= 0.99993f;
            // The squeal's wobble (1.7 sin(lfo), lfo in radians) and the thump, in one call.
            const Lanes4 sines = sinTurns4(Lanes4{1.7f * squealLfo_ * 0.159154943091895336f, thumpPhase_, 0, 0});

            float hs = clamp((s - 12) * 0.05f, 0, 1);
            float q = toneOut[kSqueal];
            y += (0.27f * sines[0] + 0.63f) * (std::max(brake_ - 0.82f, 0.0f) * 5 * hs * q);

            float x = hissThumpOut[kHiss];
            y += x * brake_ * (std::min(0.5f * s, 1.0f) * 0.05f * clamp(1 - s / 12, 0, 1));

            wheelPhase_ += s * 5.03905285e-5f;
            wheelPhase_ -= float(int32_t(wheelPhase_));  // never negative: truncation is the floor
            float square = (wheelPhase_ < 0.5f ? 0.5f : -0.2f) * f;
            float kk = rumble_.step(w);  // the same filter a second time this sample, on purpose
            y += kk * kerb_ * square;

            if (snow_ > 0.01f) y += f * crunch_.step(u) * 0.05f * snow_;

            float t = hissThumpOut[kThump];
            out[i] = sines[1] * thumpAmp_ * 0.55f + t * thumpNoise_ * 0.35f + y;
            if (i + 1 < count) smooth();  // the next sample's inputs, before its redesign
        }
    }
    snow = snow_, speed = speed_, brake = brake_, lean = lean_, kerb = kerb_;
    thumpAmp = thumpAmp_, thumpHz = thumpHz_, thumpPhase = thumpPhase_, thumpNoise = thumpNoise_;
    squealLfo = squealLfo_, wheelPhase = wheelPhase_;
    rumble = rumble_, crunch = crunch_, tone = tone_, hissThump = hissThump_;
    sampleCounter = counter;
}
