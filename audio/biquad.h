// The two-pole filter of every live voice of the mixer (transposed direct form II). The
// state words live beside the coefficients so a running filter can be redesigned without a
// click: design changes only the coefficients.
#pragma once

inline constexpr float kSampleRate = 44100.0f;

struct Biquad {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float z1 = 0, z2 = 0;

    void design(float hz, float q, bool bandPass);
    float step(float x) {
        float y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};
