// The noise source of the whole mixer side: only the mixer thread (and the engine and ride
// tests, which run without a mixer) draws from it, so its sequence follows the mixer's order
// of work.
#pragma once
#include <cstdint>

// The standard 32-bit Mersenne twister (the sequence of std::mt19937), with its state in
// 32-bit words and a branch-free refill, so the mixer's many draws cost less.
struct NoiseTwister {
    static constexpr int kWords = 624;
    uint32_t words[kWords];
    int next = kWords;

    explicit NoiseTwister(uint32_t seed) { this->seed(seed); }
    void seed(uint32_t s);
    uint32_t operator()() {
        if (next >= kWords) refill();
        uint32_t y = words[next++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        return y ^ (y >> 18);
    }
    void refill();
};

extern NoiseTwister audioNoise;

// One uniform value in [-1, 1) from one draw.
inline float audioNoiseValue() { return -1.0f + 2.0f * float(audioNoise() >> 8) * (1.0f / 16777216.0f); }
