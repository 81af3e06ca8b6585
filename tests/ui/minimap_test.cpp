#include "ui/minimap.h"

#include <gtest/gtest.h>

#include "race/track.h"

TEST(Minimap, EverySixteenthSampleInTheUnitBox) {
    Track saved = track;
    for (int i = 0; i < kTrackSamples; ++i) {
        track.x[i] = 100.0f + float(i);  // 3199 m wide
        track.z[i] = -50.0f + float(i % 100);
    }
    buildMinimap();
    ASSERT_EQ(minimapOutline.size(), 200u);
    EXPECT_FLOAT_EQ(minimapOutline[0].x, 0);
    EXPECT_FLOAT_EQ(minimapOutline[1].x, 16.0f / 3199.0f);
    EXPECT_FLOAT_EQ(minimapOutline[1].z, 16.0f / 3199.0f);
    EXPECT_FLOAT_EQ(minimapOutline[199].x, 3184.0f / 3199.0f);
    // A degenerate track (every sample at one point) gives no division by zero.
    for (int i = 0; i < kTrackSamples; ++i) track.x[i] = track.z[i] = 7;
    buildMinimap();
    EXPECT_FLOAT_EQ(minimapOutline[5].x, 0);
    track = saved;
}
