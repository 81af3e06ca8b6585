/*
 * Draws floats from one shared engine; both helpers use exactly one draw per call.
 */
#include "app/random.h"

std::mt19937& gameRng() {
    static std::mt19937 engine(kGameRngSeed);
    return engine;
}

float randf() { return unitFromDraw(static_cast<uint32_t>(gameRng()())); }

float randRange(float a, float b) {
    uint32_t d = static_cast<uint32_t>(gameRng()());
    return static_cast<float>(d >> 8) * (b - a) * (1.0f / 16777216.0f) + a;
}
