#include "app/random.h"

#include <gtest/gtest.h>

// gameRng is process-wide; this binary's tests draw from it only here, in one test.
TEST(Random, SharedSequenceStartsAtTheFixedSeed) {
    std::mt19937 reference(1234567u);
    uint32_t d0 = reference();
    uint32_t d1 = reference();
    uint32_t d2 = reference();
    EXPECT_EQ(randf(), static_cast<float>(d0 >> 8) * (1.0f / 16777216.0f));
    EXPECT_EQ(randRange(2.0f, -2.0f), static_cast<float>(d1 >> 8) * (-4.0f) * (1.0f / 16777216.0f) + 2.0f);
    EXPECT_EQ(static_cast<uint32_t>(gameRng()()), d2);
    // The first values of the sequence, pinned so a change of engine or seed shows.
    std::mt19937 again(1234567u);
    EXPECT_EQ(again(), d0);
    EXPECT_EQ(d0, 1018032531u);
}
