// Four floats side by side (GCC and Clang vector extensions, SSE2 on the baseline x86-64
// target). With contraction off every lane computes exactly what the same scalar code
// would, so independent filters, voices, matrix columns or particle fields run side by side
// without changing a bit of the result.
#pragma once
#include <cstdint>
#include <emmintrin.h>

typedef float Lanes4 __attribute__((vector_size(16)));
typedef int32_t Mask4 __attribute__((vector_size(16)));  // a true comparison is -1 in a lane

inline Lanes4 select(Mask4 m, Lanes4 yes, Lanes4 no) {
    return (Lanes4)((m & (Mask4)yes) | (~m & (Mask4)no));
}
inline Lanes4 keepWhere(Mask4 m, Lanes4 v) { return (Lanes4)(m & (Mask4)v); }  // +0 elsewhere
// clamp of app/math.h lane by lane: lo for NaN or below lo, hi from hi on.
inline Lanes4 clamp4(Lanes4 v, float lo, float hi) {
    v = select(v >= lo, v, Lanes4{} + lo);
    return select(v < hi, v, Lanes4{} + hi);
}
inline Lanes4 sqrt4(Lanes4 v) { return (Lanes4)_mm_sqrt_ps((__m128)v); }
inline Lanes4 max4(Lanes4 a, Lanes4 b) { return select(a < b, b, a); }  // std::max(a, b)
inline Lanes4 min4(Lanes4 a, Lanes4 b) { return select(b < a, b, a); }  // std::min(a, b)
// The whole turns taken off a phase of either sign, as float(int32_t(p)) does (|p| < 2^31).
inline Lanes4 truncate4(Lanes4 p) { return __builtin_convertvector(__builtin_convertvector(p, Mask4), Lanes4); }
inline Lanes4 load4(const float* p) { return (Lanes4)_mm_loadu_ps(p); }
inline void store4(float* p, Lanes4 v) { _mm_storeu_ps(p, (__m128)v); }
