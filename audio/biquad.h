// The two-pole filter of every live voice of the mixer (transposed direct form II). The
// state words live beside the coefficients so a running filter can be redesigned without a
// click: design changes only the coefficients.
#pragma once

#include "app/lanes.h"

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

// Four independent biquads stepped side by side, one per lane, so a voice runs the filters
// that do not feed each other in one vector operation. Lane k computes exactly what a Biquad
// with the same coefficients and state would.
struct Biquad4 {
    Lanes4 b0 = {1, 1, 1, 1}, b1 = {}, b2 = {}, a1 = {}, a2 = {};
    Lanes4 z1 = {}, z2 = {};

    // Biquad::design for one lane; the other lanes and every state word stay as they are.
    void design(int lane, float hz, float q, bool bandPass);
    Lanes4 step(Lanes4 x) {
        Lanes4 y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// Four biquads of one kind side by side, stepped without the terms the kind makes zero or
// repeats: design gives a low-pass b1 = 2 b0 and b2 = b0, a band-pass b1 = 0 and b2 = -b0,
// exactly, so each lane still computes what a Biquad would. A pass-through filter is of
// neither kind: only for filters designed before their first step.
struct BiquadLanes {
    Lanes4 b0 = {}, a1 = {}, a2 = {}, z1 = {}, z2 = {};

    void set(int lane, const Biquad& d) { b0[lane] = d.b0, a1[lane] = d.a1, a2[lane] = d.a2; }
    Lanes4 lowPass(Lanes4 x) {
        const Lanes4 bx = b0 * x;
        const Lanes4 y = bx + z1;
        z1 = ((bx + bx) - a1 * y) + z2;
        z2 = bx - a2 * y;
        return y;
    }
    Lanes4 bandPass(Lanes4 x) {
        const Lanes4 bx = b0 * x;
        const Lanes4 y = bx + z1;
        z1 = z2 - a1 * y;
        z2 = -(bx + a2 * y);
        return y;
    }
};
