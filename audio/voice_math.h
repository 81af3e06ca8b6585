// Sine and tanh for the per-sample work of the mixer and its voices, where the library
// functions were most of the cost. Both are accurate to about 1e-7 absolute over the whole
// range the voices use; the synthesis of the sound bank keeps the library functions.
#pragma once
#include <cmath>
#include <cstdint>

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
typedef float SinLanes __attribute__((vector_size(16)));
typedef int32_t SinMask __attribute__((vector_size(16)));
inline SinLanes sinTurns4(SinLanes p) {
    SinLanes x = p - __builtin_convertvector(__builtin_convertvector(p, SinMask), SinLanes);
    // A true comparison is -1 in a lane: adding it subtracts one turn, subtracting it adds one.
    x = x + __builtin_convertvector(x > 0.5f, SinLanes) - __builtin_convertvector(x < -0.5f, SinLanes);
    const SinMask sign = (SinMask)x & int32_t(0x80000000u);
    const SinLanes ax = (SinLanes)((SinMask)x & 0x7fffffff);
    const SinLanes d = ax - 0.25f;
    const SinLanes r = 0.25f - (SinLanes)((SinMask)d & 0x7fffffff);
    const SinLanes y = (SinLanes)((SinMask)r | sign) * 6.28318530717958647692f;
    const SinLanes y2 = y * y;
    return y * (1 + y2 * (-1.0f / 6 + y2 * (1.0f / 120 + y2 * (-1.0f / 5040 + y2 * (1.0f / 362880 + y2 * (-1.0f / 39916800))))));
}

// sin(x) for x in radians, |x| below about 2.6e7.
inline float sinRadians(float x) { return sinTurns(x * 0.159154943091895336f); }

// tanh(x) through one exp: 1 - 2 / (e^2|x| + 1), with the sign put back.
inline float tanhVoice(float x) {
    const float a = std::fmin(std::fabs(x), 9.0f);  // tanh(9) is 1 in single precision
    return std::copysign(1 - 2 / (std::exp(2 * a) + 1), x);
}
