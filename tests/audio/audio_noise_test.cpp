/*
 * Holds NoiseTwister to std::mt19937 word for word, through reseeding, reserve() and a mix of its
 * two ways of drawing.
 */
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

TEST(AudioNoise, ValuesAreTheWordsScaledAndBothDrawFromOneSequence) {
    NoiseTwister noise(99);
    std::mt19937 reference(99);
    for (int i = 0; i < 4000; ++i) {  // across refills and the moves of what is left to the front
        if (i % 700 == 0) noise.reserve(NoiseTwister::kMaxReserve);
        // One reference word is drawn per turn whichever call follows, so value() must use up
        // exactly one word. It keeps the top 24 bits, which a float holds exactly: 0x80000000
        // gives 0, and the largest word stays just below 1.
        const uint32_t word = reference();
        if (i % 3 == 0) ASSERT_EQ(noise(), word) << i;
        else ASSERT_EQ(noise.value(), -1.0f + 2.0f * float(word >> 8) * (1.0f / 16777216.0f)) << i;
    }
}
