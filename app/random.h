// The one random engine shared by gameplay and world building. Never reseeded: what a
// consumer draws depends on every draw made before it in the process.
#pragma once
#include <cstdint>
#include <random>

inline constexpr uint32_t kGameRngSeed = 1234567u;
std::mt19937& gameRng();  // seeded with kGameRngSeed on first use
float randf();             // [0, 1) from the top 24 bits of one draw
float randRange(float a, float b);  // a towards b from one draw; a > b mirrors the range
// The top 24 bits of a raw draw as a float in [0, 1); for callers that drew already.
inline float unitFromDraw(uint32_t d) { return static_cast<float>(d >> 8) * (1.0f / 16777216.0f); }
