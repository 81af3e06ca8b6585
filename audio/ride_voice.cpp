#include "audio/ride_voice.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "app/math.h"
#include "audio/audio_noise.h"
#include "audio/voice_math.h"

namespace {
// A design's coefficients into a filter, its state words kept.
inline void setCoefficients(Biquad& f, const Biquad& d) { f.b0 = d.b0, f.b1 = d.b1, f.b2 = d.b2, f.a1 = d.a1, f.a2 = d.a2; }
}  // namespace

void RideVoice::design(RideDesign& d, float f, float s, float squealPhase, bool fixed, bool crunching) {
    RideDesignMemo& memo = lastDesign;
    const uint32_t fBits = std::bit_cast<uint32_t>(f), sBits = std::bit_cast<uint32_t>(s);
    if (!memo.made || memo.f != fBits) {
        memo.rumble.design(f * 420 + 180, 0.7f, false);
        memo.wind.design(f * 2000 + 1300, 0.6f, true);
        memo.scrub.design(f * 600 + 700, 1.1f, true);
        memo.crunchMade = false;
    }
    if (!memo.made || memo.s != sBits) memo.tyre.design(std::max(22 * s, 60.0f), 9, true);
    memo.made = true, memo.f = fBits, memo.s = sBits;
    d.rumble = memo.rumble, d.tone[kWind] = memo.wind, d.tone[kScrub] = memo.scrub, d.tone[kTyre] = memo.tyre;
    d.tone[kSqueal].design(1180 + 90 * std::sin(squealPhase), 16, true);
    d.fixed = fixed;  // the fixed filters: the same design every time
    if (fixed) d.hissThump[kThump].design(2600, 2, true), d.hissThump[kHiss].design(4200, 1, true);
    d.crunch = crunching;
    if (crunching && !memo.crunchMade) memo.crunch.design(f * 500 + 700, 0.5f, true), memo.crunchMade = true;
    if (crunching) d.crunchFilter = memo.crunch;
}

float RideVoice::sample(float speedIn, float brakeIn, float leanIn, float kerbIn, float snowIn) {
    float noise[3];
    for (float& x : noise) x = audioNoiseValue();
    float y;
    render(speedIn, brakeIn, leanIn, kerbIn, snowIn, noise, 3, 1, &y);
    return y;
}

void RideVoice::render(float speedIn, float brakeIn, float leanIn, float kerbIn, float snowIn, const float* noise,
                       int stride, int count, float* out) {
    RideBlock& k = scratch;
    // The recurrences, sample by sample: the smoothed inputs, the redesigns (made here, used
    // below at their sample), the squeal's wobble, the thump and the wheel.
    {
        float snow_ = snow, speed_ = speed, brake_ = brake, lean_ = lean, kerb_ = kerb;
        float thumpAmp_ = thumpAmp, thumpHz_ = thumpHz, thumpPhase_ = thumpPhase, thumpNoise_ = thumpNoise;
        float squealLfo_ = squealLfo, wheelPhase_ = wheelPhase;
        int32_t counter = sampleCounter;
        k.designCount = 0;
        for (int i = 0; i < count; ++i) {
            snow_ += (snowIn - snow_) * 0.0015f;
            speed_ += (speedIn - speed_) * 0.002f;
            brake_ += (brakeIn - brake_) * 0.004f;
            lean_ += (leanIn - lean_) * 0.002f;
            kerb_ += (kerbIn - kerb_) * 0.003f;
            const float s = std::max(speed_, 0.0f);
            const float f = std::min(s * 0.0125f, 1.0f);
            if (counter % 32 == 0) {
                RideDesign& d = k.designs[k.designCount++];
                d.sample = i;
                design(d, f, s, squealLfo_, counter == 0, snow_ > 0.01f);
            }
            counter = (counter + 1) & 0x7fffffff;  // wraps on a multiple of 32, never overflows

            const float w = noise[i * stride + 2];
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
            wheelPhase_ += s * 5.03905285e-5f;
            wheelPhase_ -= float(int32_t(wheelPhase_));  // never negative: truncation is the floor

            k.s[i] = s, k.f[i] = f, k.brake[i] = brake_, k.lean[i] = lean_, k.kerb[i] = kerb_;
            k.snow[i] = snow_ > 0.01f ? snow_ : 0.0f;  // 0: no crunch this sample
            k.squeal[i] = 1.7f * squealLfo_ * 0.159154943091895336f;  // the wobble's sine in turns
            k.thumpPhase[i] = thumpPhase_, k.thumpAmp[i] = thumpAmp_, k.thumpNoise[i] = thumpNoise_;
            k.square[i] = wheelPhase_ < 0.5f ? 0.5f : -0.2f;
        }
        snow = snow_, speed = speed_, brake = brake_, lean = lean_, kerb = kerb_;
        thumpAmp = thumpAmp_, thumpHz = thumpHz_, thumpPhase = thumpPhase_, thumpNoise = thumpNoise_;
        squealLfo = squealLfo_, wheelPhase = wheelPhase_;
        sampleCounter = counter;
    }
    // The filters, sample by sample, each redesign from its sample on.
    {
        Biquad rumble_ = rumble, crunch_ = crunch;
        BiquadLanes tone_ = tone, hissThump_ = hissThump;
        int next = 0;
        for (int i = 0; i < count;) {
            if (next < k.designCount && k.designs[next].sample == i) {
                const RideDesign& d = k.designs[next++];
                setCoefficients(rumble_, d.rumble);
                for (int l = 0; l < 4; ++l) tone_.set(l, d.tone[l]);
                if (d.fixed) hissThump_.set(kThump, d.hissThump[kThump]), hissThump_.set(kHiss, d.hissThump[kHiss]);
                if (d.crunch) setCoefficients(crunch_, d.crunchFilter);
            }
            const int end = next < k.designCount ? k.designs[next].sample : count;
            for (; i < end; ++i) {
                const float r = noise[i * stride], u = noise[i * stride + 1], w = noise[i * stride + 2];
                // Every filter but the rumble (stepped twice) and the crunch (only in snow) runs in lanes.
                store4(k.tone[i], tone_.bandPass(Lanes4{u, w, r, u}));
                store4(k.hissThump[i], hissThump_.bandPass(Lanes4{w, r, 0, 0}));
                k.rumble1[i] = rumble_.step(r);
                k.rumble2[i] = rumble_.step(w);  // the same filter a second time this sample, on purpose
                k.crunch[i] = k.snow[i] > 0 ? crunch_.step(u) : 0.0f;
            }
        }
        rumble = rumble_, crunch = crunch_, tone = tone_, hissThump = hissThump_;
    }
    // The mix of the layers, four samples at a time (past count the lanes are unused).
    for (int i = 0; i < count; i += 4) {
        auto lanes = [&](const float* p) { return load4(p + i); };
        // Four rows of four lanes into the lanes' four samples.
        auto columns = [&](float (*p)[4], Lanes4 (&c)[4]) {
            __m128 r0 = _mm_load_ps(p[i]), r1 = _mm_load_ps(p[i + 1]), r2 = _mm_load_ps(p[i + 2]), r3 = _mm_load_ps(p[i + 3]);
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            c[0] = (Lanes4)r0, c[1] = (Lanes4)r1, c[2] = (Lanes4)r2, c[3] = (Lanes4)r3;
        };
        Lanes4 tones[4], hissThumps[4];
        columns(k.tone, tones);
        columns(k.hissThump, hissThumps);
        const Lanes4 s = lanes(k.s), f = lanes(k.f), brake_ = lanes(k.brake), lean_ = lanes(k.lean);
        const Lanes4 u = {noise[i * stride + 1], noise[std::min(i + 1, count - 1) * stride + 1],
                          noise[std::min(i + 2, count - 1) * stride + 1], noise[std::min(i + 3, count - 1) * stride + 1]};
        const Lanes4 a = tones[kWind], c = tones[kTyre], e = tones[kScrub];
        const Lanes4 q = tones[kSqueal], x = hissThumps[kHiss], t = hissThumps[kThump];
        const Lanes4 b = lanes(k.rumble1), kk = lanes(k.rumble2);
        const Lanes4 scrub = max4(clamp4(0.8230454f * lean_ * lean_ * lean_ + 1.1f * brake_, 0, 1.4f) - 0.45f, Lanes4{});
        const Lanes4 scrubbed = scrub * e * f;
        Lanes4 y = f * a * (f * 0.05f) + (f * 0.081f + 0.0045f) * b + f * c * 0.04f +
                   (scrubbed * u * 0.044f + scrubbed * 0.176f);
        const Lanes4 wobble = sinTurns4(lanes(k.squeal)), thump = sinTurns4(lanes(k.thumpPhase));
        const Lanes4 hs = clamp4((s - 12) * 0.05f, 0, 1);
        y += (0.27f * wobble + 0.63f) * (max4(brake_ - 0.82f, Lanes4{}) * 5 * hs * q);
        y += x * brake_ * (min4(0.5f * s, Lanes4{} + 1.0f) * 0.05f * clamp4(1 - s / 12, 0, 1));
        y += kk * lanes(k.kerb) * (lanes(k.square) * f);
        const Lanes4 snowNow = lanes(k.snow);
        y = select(snowNow > 0, y + f * lanes(k.crunch) * 0.05f * snowNow, y);
        const Lanes4 o = thump * lanes(k.thumpAmp) * 0.55f + t * lanes(k.thumpNoise) * 0.35f + y;
        if (i + 4 <= count) store4(out + i, o);
        else
            for (int l = 0; i + l < count; ++l) out[i + l] = o[l];
    }
}
