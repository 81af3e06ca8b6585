/*
 * Turns a frequency and q into low-pass or band-pass coefficients, for one filter or one lane of
 * four.
 */
#include "audio/biquad.h"

#include <cmath>

#include "app/math.h"

void Biquad::design(float hz, float q, bool bandPass) {
    // The upper limit is 0.45 of the sample rate, so w stays below pi and its sine above 0.
    hz = clamp(hz, 20.0f, 19845.0f);
    float w = kTwoPi * hz / kSampleRate;
    float cw = std::cos(w);
    float alpha = std::sin(w) * 0.5f / q;
    float k = 1 / (1 + alpha);
    if (bandPass) {
        b0 = alpha * k, b1 = 0, b2 = -alpha * k;
    } else {
        b0 = (1 - cw) * 0.5f * k, b1 = (1 - cw) * k, b2 = b0;
    }
    a1 = -2 * cw * k;
    a2 = (1 - alpha) * k;
}

void Biquad4::design(int lane, float hz, float q, bool bandPass) {
    Biquad one;
    one.design(hz, q, bandPass);
    b0[lane] = one.b0, b1[lane] = one.b1, b2[lane] = one.b2, a1[lane] = one.a1, a2[lane] = one.a2;
}
