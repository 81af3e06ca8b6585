// Sine, exp and tanh for the per-sample work of the mixer and its voices, where the library
// functions were most of the cost. All are accurate to about 1e-7 (sine and tanh absolute,
// exp relative) over the whole range the voices use; the synthesis of the sound bank keeps
// the library functions.
#pragma once
#include <cmath>
#include <cstdint>

#include "app/lanes.h"

// sin(2 pi p), for |p| below 2^22 turns. Without branches: the phases of the voices cross
// every quarter turn within a few samples, where branches would be mispredicted.
inline float sinTurns(float p) {
    float x = p - float(int32_t(p));                // -1 .. 1 turns (truncation toward zero)
    x = x - float(x > 0.5f) + float(x < -0.5f);     // -0.5 .. 0.5
    const float r = 0.25f - std::fabs(std::fabs(x) - 0.25f);  // folded onto 0 .. 0.25, same sine
    const float y = std::copysign(r, x) * 6.28318530717958647692f;  // -pi/2 .. pi/2
    const float y2 = y * y;
    // Taylor series to y^11: the first dropped term stays below 6e-8 on this interval.
    return y * (1 + y2 * (-1.0f / 6 + y2 * (1.0f / 120 + y2 * (-1.0f / 5040 + y2 * (1.0f / 362880 + y2 * (-1.0f / 39916800))))));
}

// sinTurns of four phases at once, lane by lane the same arithmetic.
inline Lanes4 sinTurns4(Lanes4 p) {
    Lanes4 x = p - truncate4(p);
    // A true comparison is -1 in a lane: adding it subtracts one turn, subtracting it adds one.
    x = x + __builtin_convertvector(x > 0.5f, Lanes4) - __builtin_convertvector(x < -0.5f, Lanes4);
    const Mask4 sign = (Mask4)x & int32_t(0x80000000u);
    const Lanes4 ax = (Lanes4)((Mask4)x & 0x7fffffff);
    const Lanes4 d = ax - 0.25f;
    const Lanes4 r = 0.25f - (Lanes4)((Mask4)d & 0x7fffffff);
    const Lanes4 y = (Lanes4)((Mask4)r | sign) * 6.28318530717958647692f;
    const Lanes4 y2 = y * y;
    return y * (1 + y2 * (-1.0f / 6 + y2 * (1.0f / 120 + y2 * (-1.0f / 5040 + y2 * (1.0f / 362880 + y2 * (-1.0f / 39916800))))));
}

// e^x for 0 <= x <= 18, within about one ulp: e^x = 2^n e^r with |r| <= ln2 / 2, the
// reduction in two parts so n ln2 comes out exact, e^r by a minimax polynomial.
inline Lanes4 exp4(Lanes4 x) {
    const Mask4 n = (Mask4)_mm_cvtps_epi32((__m128)(x * 1.44269504088896341f));  // nearest
    const Lanes4 fn = __builtin_convertvector(n, Lanes4);
    const Lanes4 r = (x - fn * 0.693359375f) - fn * -2.12194440e-4f;
    const Lanes4 p = (((((1.9875691500e-4f * r + 1.3981999507e-3f) * r + 8.3334519073e-3f) * r + 4.1665795894e-2f) * r +
                       1.6666665459e-1f) * r + 5.0000001201e-1f) * (r * r) + r + 1;
    return p * (Lanes4)((n + 127) << 23);
}

// tanh(x) as 1 - 2 / (e^2|x| + 1), with the sign put back, four at a time.
inline Lanes4 tanhVoice4(Lanes4 x) {
    const Lanes4 ax = (Lanes4)((Mask4)x & 0x7fffffff);
    const Lanes4 a = select(ax < 9.0f, ax, Lanes4{} + 9.0f);  // tanh(9) is 1 in single precision; NaN as 9
    const Lanes4 t = 1 - 2 / (exp4(2 * a) + 1);
    return (Lanes4)((Mask4)t | ((Mask4)x & int32_t(0x80000000u)));
}
