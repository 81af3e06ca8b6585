#include "audio/audio_noise.h"

#include <gtest/gtest.h>

#include <random>

TEST(AudioNoise, IsTheStandardMersenneTwisterSeededNinetyNine) {
    NoiseTwister fresh(99);
    std::mt19937 reference(99);
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(fresh(), reference()) << i;  // across several refills
    for (uint32_t seed : {0u, 5u, 0xffffffffu}) {
        fresh.seed(seed);
        reference.seed(seed);
        for (int i = 0; i < 1300; ++i) ASSERT_EQ(fresh(), reference()) << seed << " " << i;
    }
}
