#include "audio/ride_voice.h"

#include <algorithm>
#include <cmath>

#include "app/math.h"
#include "audio/audio_noise.h"
#include "audio/voice_math.h"

float RideVoice::sample(float speedIn, float brakeIn, float leanIn, float kerbIn, float snowIn) {
    const float r = audioNoiseValue();
    const float u = audioNoiseValue();
    const float w = audioNoiseValue();
    return sampleDrawn(speedIn, brakeIn, leanIn, kerbIn, snowIn, r, u, w);
}

float RideVoice::sampleDrawn(float speedIn, float brakeIn, float leanIn, float kerbIn, float snowIn, float r, float u,
                             float w) {
    snow += (snowIn - snow) * 0.0015f;
    speed += (speedIn - speed) * 0.002f;
    brake += (brakeIn - brake) * 0.004f;
    lean += (leanIn - lean) * 0.002f;
    kerb += (kerbIn - kerb) * 0.003f;
    const float s = std::max(speed, 0.0f);
    const float f = std::min(s * 0.0125f, 1.0f);

    const bool redesign = sampleCounter % 32 == 0;
    if (redesign) {
        rumble.design(f * 420 + 180, 0.7f, false);
        tone.design(kWind, f * 2000 + 1300, 0.6f, true);
        tone.design(kScrub, f * 600 + 700, 1.1f, true);
        tone.design(kSqueal, 1180 + 90 * std::sin(squealLfo), 16, true);
        tone.design(kTyre, std::max(22 * s, 60.0f), 9, true);
        if (sampleCounter == 0) {  // fixed filters: the same design every time
            hissThump.design(kThump, 2600, 2, true);
            hissThump.design(kHiss, 4200, 1, true);
        }
    }
    sampleCounter = (sampleCounter + 1) & 0x7fffffff;  // wraps on a multiple of 32, never overflows

    if (snow > 0.01f && redesign) crunch.design(f * 500 + 700, 0.5f, true);

    // Every filter but the rumble (stepped twice) and the crunch (only in snow) runs in lanes.
    const Lanes4 toneOut = tone.step(Lanes4{u, w, r, u});
    const Lanes4 hissThumpOut = hissThump.step(Lanes4{w, r, 0, 0});
    float a = toneOut[kWind], b = rumble.step(r), c = toneOut[kTyre], e = toneOut[kScrub];
    float k = std::max(clamp(0.8230454f * lean * lean * lean + 1.1f * brake, 0, 1.4f) - 0.45f, 0.0f);
    float scrubbed = k * e * f;
    float out = f * a * (f * 0.05f) + (f * 0.081f + 0.0045f) * b + f * c * 0.04f +
                (scrubbed * u * 0.044f + scrubbed * 0.176f);

    squealLfo += w * 0.000427427556f + 0.000755122106f;
    // Left to grow, the phase stops advancing in float after about eight minutes (its step falls
    // below half an ulp). Ten turns are a whole number of turns of both wobbles (1 and 1.7 times).
    constexpr float kSquealWrap = 10 * 6.28318530717958647692f;
    if (squealLfo >= kSquealWrap) squealLfo -= kSquealWrap;
    float hs = clamp((s - 12) * 0.05f, 0, 1);
    float q = toneOut[kSqueal];
    out += (0.27f * sinRadians(1.7f * squealLfo) + 0.63f) * (std::max(brake - 0.82f, 0.0f) * 5 * hs * q);

    float x = hissThumpOut[kHiss];
    out += x * brake * (std::min(0.5f * s, 1.0f) * 0.05f * clamp(1 - s / 12, 0, 1));

    wheelPhase += s * 5.03905285e-5f;
    wheelPhase -= std::floor(wheelPhase);
    float square = (wheelPhase < 0.5f ? 0.5f : -0.2f) * f;
    float kk = rumble.step(w);  // the same filter a second time this sample, on purpose
    out += kk * kerb * square;

    if (snow > 0.01f) out += f * crunch.step(u) * 0.05f * snow;

    thumpAmp *= 0.9988f;
    thumpNoise *= 0.993f;
    thumpPhase += thumpHz / kSampleRate;
    thumpHz *= 0.99993f;
    float t = hissThumpOut[kThump];
    return sinTurns(thumpPhase) * thumpAmp * 0.55f + t * thumpNoise * 0.35f + out;
}
