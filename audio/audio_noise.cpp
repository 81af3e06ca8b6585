#include "audio/audio_noise.h"

NoiseTwister audioNoise(99);

void NoiseTwister::seed(uint32_t s) {
    words[0] = s;
    for (int i = 1; i < kWords; ++i) words[i] = 1812433253u * (words[i - 1] ^ (words[i - 1] >> 30)) + uint32_t(i);
    next = kWords;
}

namespace {
inline uint32_t twist(uint32_t upper, uint32_t lower, uint32_t far) {
    uint32_t y = (upper & 0x80000000u) | (lower & 0x7fffffffu);
    return far ^ (y >> 1) ^ ((0u - (y & 1u)) & 0x9908b0dfu);  // the matrix row only for odd y
}
}  // namespace

void NoiseTwister::refill() {
    constexpr int kShift = 397, kRest = kWords - kShift;
    for (int i = 0; i < kRest; ++i) words[i] = twist(words[i], words[i + 1], words[i + kShift]);
    for (int i = kRest; i < kWords - 1; ++i) words[i] = twist(words[i], words[i + 1], words[i - kRest]);
    words[kWords - 1] = twist(words[kWords - 1], words[0], words[kShift - 1]);
    next = 0;
}
