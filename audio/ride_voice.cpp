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

void RideVoice::render(float speedIn, float brakeIn, float leanIn, float kerbIn, float snowIn,
                       const float* __restrict noise, int stride, int count, float* __restrict out) {
    for (int i = 0; i < count; ++i) {
        const float r = noise[i * stride], u = noise[i * stride + 1], w = noise[i * stride + 2];
        snow += (snowIn - snow) * 0.0015f;
        speed += (speedIn - speed) * 0.002f;
        brake += (brakeIn - brake) * 0.004f;
        lean += (leanIn - lean) * 0.002f;
        kerb += (kerbIn - kerb) * 0.003f;
        const float s = std::max(speed, 0.0f);
        const float f = std::min(s * 0.0125f, 1.0f);

        const bool redesign = sampleCounter % 32 == 0;
        if (redesign) {
            Biquad d;
            rumble.design(f * 420 + 180, 0.7f, false);
            d.design(f * 2000 + 1300, 0.6f, true), tone.set(kWind, d);
            d.design(f * 600 + 700, 1.1f, true), tone.set(kScrub, d);
            d.design(1180 + 90 * std::sin(squealLfo), 16, true), tone.set(kSqueal, d);
            d.design(std::max(22 * s, 60.0f), 9, true), tone.set(kTyre, d);
            if (sampleCounter == 0) {  // fixed filters: the same design every time
                d.design(2600, 2, true), hissThump.set(kThump, d);
                d.design(4200, 1, true), hissThump.set(kHiss, d);
            }
        }
        sampleCounter = (sampleCounter + 1) & 0x7fffffff;  // wraps on a multiple of 32, never overflows
        if (snow > 0.01f && redesign) crunch.design(f * 500 + 700, 0.5f, true);

        // Every filter but the rumble (stepped twice) and the crunch (only in snow) runs in lanes.
        const Lanes4 toneOut = tone.bandPass(Lanes4{u, w, r, u});
        const Lanes4 hissThumpOut = hissThump.bandPass(Lanes4{w, r, 0, 0});
        float a = toneOut[kWind], b = rumble.step(r), c = toneOut[kTyre], e = toneOut[kScrub];
        float k = std::max(clamp(0.8230454f * lean * lean * lean + 1.1f * brake, 0, 1.4f) - 0.45f, 0.0f);
        float scrubbed = k * e * f;
        float y = f * a * (f * 0.05f) + (f * 0.081f + 0.0045f) * b + f * c * 0.04f +
                  (scrubbed * u * 0.044f + scrubbed * 0.176f);

        squealLfo += w * 0.000427427556f + 0.000755122106f;
        // Left to grow, the phase stops advancing in float after about eight minutes (its step falls
        // below half an ulp). Ten turns are a whole number of turns of both wobbles (1 and 1.7 times).
        constexpr float kSquealWrap = 10 * 6.28318530717958647692f;
        if (squealLfo >= kSquealWrap) squealLfo -= kSquealWrap;
        // The thump's phase moves with the frequency before this sample's decay.
        thumpAmp *= 0.9988f;
        thumpNoise *= 0.993f;
        thumpPhase += thumpHz / kSampleRate;
        thumpHz *= 0.99993f;
        // The squeal's wobble (1.7 sin(lfo), lfo in radians) and the thump, in one call.
        const Lanes4 sines = sinTurns4(Lanes4{1.7f * squealLfo * 0.159154943091895336f, thumpPhase, 0, 0});

        float hs = clamp((s - 12) * 0.05f, 0, 1);
        float q = toneOut[kSqueal];
        y += (0.27f * sines[0] + 0.63f) * (std::max(brake - 0.82f, 0.0f) * 5 * hs * q);

        float x = hissThumpOut[kHiss];
        y += x * brake * (std::min(0.5f * s, 1.0f) * 0.05f * clamp(1 - s / 12, 0, 1));

        wheelPhase += s * 5.03905285e-5f;
        wheelPhase -= float(int32_t(wheelPhase));  // never negative: truncation is the floor
        float square = (wheelPhase < 0.5f ? 0.5f : -0.2f) * f;
        float kk = rumble.step(w);  // the same filter a second time this sample, on purpose
        y += kk * kerb * square;

        if (snow > 0.01f) y += f * crunch.step(u) * 0.05f * snow;

        float t = hissThumpOut[kThump];
        out[i] = sines[1] * thumpAmp * 0.55f + t * thumpNoise * 0.35f + y;
    }
}
