// The noise source of the whole mixer side: only the mixer thread (and the engine and ride
// tests, which run without a mixer) draws from it, so its sequence follows the mixer's order
// of work.
#pragma once
#include <random>

extern std::mt19937 audioNoise;

// One uniform value in [-1, 1) from one draw.
inline float audioNoiseValue() { return -1.0f + 2.0f * float(audioNoise() >> 8) * (1.0f / 16777216.0f); }
