// The noise source of the whole mixer side: only the mixer thread (and the engine and ride
// tests, which run without a mixer) draws from it, so its sequence follows the mixer's order
// of work.
#pragma once
#include <cstdint>

// The standard 32-bit Mersenne twister (the sequence of std::mt19937). Its output is made a
// few hundred words ahead, four words at a time, both as words and as the values in [-1, 1)
// the voices use, so a draw is a load; a word drawn one way is gone for the other too.
struct NoiseTwister {
    static constexpr int kWords = 624;
    static constexpr int kAhead = 5 * kWords;
    // The most that reserve promises at once.
    static constexpr int kMaxReserve = kAhead - kWords;
    alignas(16) uint32_t state[kWords];
    // [head, tail) is made and not drawn yet.
    alignas(16) uint32_t words[kAhead];
    alignas(16) float values[kAhead];
    int head = 0, tail = 0;

    explicit NoiseTwister(uint32_t seed) { this->seed(seed); }
    void seed(uint32_t s);
    uint32_t operator()() {
        if (head == tail) makeAhead(1);
        return words[head++];
    }
    float value() {
        if (head == tail) makeAhead(1);
        return values[head++];
    }
    // The next n values (n at most kMaxReserve) made and readable at values + head.
    void reserve(int n) {
        if (tail - head < n) makeAhead(n);
    }
    // A draw with no check, only within what reserve promised.
    float take() { return values[head++]; }
    void makeAhead(int n);
    // The next kWords words of the generator, made into outWords and outValues.
    void twist(uint32_t* outWords, float* outValues);
};

extern NoiseTwister audioNoise;

// One uniform value in [-1, 1) from one draw: -1 + 2 * (word >> 8) / 2^24.
inline float audioNoiseValue() { return audioNoise.value(); }
