#include "audio/audio_noise.h"

#include <cstring>

NoiseTwister audioNoise(99);

namespace {
typedef uint32_t Words4 __attribute__((vector_size(16)));
typedef int32_t Ints4 __attribute__((vector_size(16)));
typedef float Floats4 __attribute__((vector_size(16)));

inline Words4 load4(const uint32_t* p) {
    Words4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store4(void* p, const void* v) { std::memcpy(p, v, 16); }

// One word of the refill; the matrix row only for odd y. Works alike on one word and on four.
template <typename W>
inline W twistWord(W upper, W lower, W far) {
    W y = (upper & 0x80000000u) | (lower & 0x7fffffffu);
    return far ^ (y >> 1) ^ ((W{} - (y & 1u)) & 0x9908b0dfu);
}

template <typename W>
inline W temper(W y) {
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    return y ^ (y >> 18);
}
}  // namespace

void NoiseTwister::seed(uint32_t s) {
    state[0] = s;
    for (int i = 1; i < kWords; ++i) state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + uint32_t(i);
    head = tail = 0;  // the first draw refills, as in the standard generator
}

void NoiseTwister::makeAhead(int n) {
    while (tail - head < n) {
        if (tail + kWords > kAhead) {  // what is left moves to the front
            const int left = tail - head;
            std::memmove(words, words + head, sizeof(uint32_t) * size_t(left));
            std::memmove(values, values + head, sizeof(float) * size_t(left));
            head = 0, tail = left;
        }
        twist(words + tail, values + tail);
        tail += kWords;
    }
}

void NoiseTwister::twist(uint32_t* outWords, float* outValues) {
    constexpr int kShift = 397, kRest = kWords - kShift;
    // The refill and the output in one pass, four words at once: each four read only words not
    // yet rewritten, or words rewritten at least four places earlier, just as one word after
    // another does.
    auto out = [&](int i, Words4 y) {
        store4(state + i, &y);
        y = temper(y);
        const Floats4 v = __builtin_convertvector((Ints4)(y >> 8), Floats4) * (2.0f / 16777216.0f) + -1.0f;
        store4(outWords + i, &y);
        store4(outValues + i, &v);
    };
    // 227 words of the first part (56 fours and three), 396 of the second (99 fours), the last.
    static_assert(kRest == 56 * 4 + 3 && kWords - 1 - kRest == 99 * 4);
    for (int i = 0; i < 56 * 4; i += 4) out(i, twistWord(load4(state + i), load4(state + i + 1), load4(state + i + kShift)));
    auto outOne = [&](int i, uint32_t y) {
        state[i] = y;
        y = temper(y);
        outWords[i] = y;
        outValues[i] = -1.0f + 2.0f * float(y >> 8) * (1.0f / 16777216.0f);
    };
    for (int i = 56 * 4; i < kRest; ++i) outOne(i, twistWord(state[i], state[i + 1], state[i + kShift]));
    for (int i = kRest; i < kWords - 1; i += 4) out(i, twistWord(load4(state + i), load4(state + i + 1), load4(state + i - kRest)));
    outOne(kWords - 1, twistWord(state[kWords - 1], state[0], state[kShift - 1]));
}
