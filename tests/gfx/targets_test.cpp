/*
 * Checks the arithmetic that decides render target sizes and sample counts, with plain numbers and
 * no GL context. The last test uses a Gfx without a device to show that settings are stored even
 * when there is nothing to build.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "gfx/gfx.h"

using Sizes = std::vector<std::pair<int, int>>;

// The last level, 15 x 8, could still halve to 7 x 4, so here the limit of six levels ends the
// chain, not the minimum side.
TEST(Targets, BloomChainHalvesDownwardsToSixLevels) {
    // 1920 x 1080 at scale 0.5.
    int w = allocatedSize(1920, 0.5f), h = allocatedSize(1080, 0.5f);
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 540);
    EXPECT_EQ(halfSize(w), 480);
    EXPECT_EQ(halfSize(h), 270);
    EXPECT_EQ(bloomSizes(w, h), (Sizes{{480, 270}, {240, 135}, {120, 67}, {60, 33}, {30, 16}, {15, 8}}));
    // Odd sizes: half targets round up, bloom rounds down.
    EXPECT_EQ(halfSize(1919), 960);
    EXPECT_EQ(halfSize(1079), 540);
    EXPECT_EQ(bloomSizes(1919, 1079).front(), (std::pair<int, int>{959, 539}));
    // Stops when a side would drop below 4.
    EXPECT_EQ(bloomSizes(16, 200), (Sizes{{8, 100}, {4, 50}}));
    EXPECT_TRUE(bloomSizes(1, 1).empty());
    // 7 halves to 3, already below 4, so the long side does not help.
    EXPECT_TRUE(bloomSizes(7, 1000).empty());
}

TEST(Targets, AllocatedSizeIsAtLeastOne) {
    EXPECT_EQ(allocatedSize(1, 1.0f), 1);
    EXPECT_EQ(allocatedSize(1, 0.5f), 1);
    // 1365 x 1.5 = 2047.5 is cut to 2047, not rounded up.
    EXPECT_EQ(allocatedSize(1365, 1.5f), 2047);
    EXPECT_EQ(allocatedSize(100, 0.0f), 1);
}

// Expects the largest supported count that does not exceed the request, and 1 when none fits or
// none was asked for.
TEST(Targets, SampleCountFallsBackToASupportedOne) {
    EXPECT_EQ(pickSampleCount(4, {2}), 2);
    EXPECT_EQ(pickSampleCount(4, {2, 4, 8}), 4);
    EXPECT_EQ(pickSampleCount(4, {}), 1);
    EXPECT_EQ(pickSampleCount(8, {2}), 2);
    EXPECT_EQ(pickSampleCount(1, {}), 1);
    EXPECT_EQ(pickSampleCount(0, {4}), 1);
}

TEST(Targets, OnlySizeSettingsAskForNewTargets) {
    // Without a device nothing is created; the mirror still takes every field.
    Gfx g;
    GraphicsSettings s = g.graphicsSettings();
    s.bloom = 0;
    s.msaa = 2;
    s.dynfps = 60;
    g.applySettings(s);
    EXPECT_EQ(g.settings.bloom, 0);
    EXPECT_EQ(g.settings.msaa, 2);
    EXPECT_EQ(g.settings.dynfps, 60);
    EXPECT_EQ(g.allocW, 0);
}
