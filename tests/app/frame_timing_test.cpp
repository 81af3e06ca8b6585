/*
 * Feeds made-up frame times to FrameClock and FrameStats, so the results do not depend on a real
 * clock.
 */
#include "app/frame_timing.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameClock, SteadyFramesGiveSteadySteps) {
    FrameClock c;
    for (int i = 0; i < 100; ++i) EXPECT_NEAR(advanceFrameClock(c, 1.0f / 60.0f, false), 1.0f / 60.0f, 1e-5f);
}

TEST(FrameClock, ASpikeIsSpreadOverTheNextFramesAndTimeIsKept) {
    FrameClock c;
    // Steady frames first, so that the spike meets a settled clock.
    for (int i = 0; i < 200; ++i) advanceFrameClock(c, 1.0f / 60.0f, false);
    // In milliseconds: of 80, 46.67 is stepped and 33.33 owed; the next frame has 50, steps 44 and
    // owes 6; the last steps 16.67 + 6 = 22.67 and owes nothing.
    float s0 = advanceFrameClock(c, 0.080f, false);
    EXPECT_NEAR(c.timeDebt, 0.03333f, 2e-5f);
    float s1 = advanceFrameClock(c, 1.0f / 60.0f, false);
    EXPECT_NEAR(c.timeDebt, 0.006f, 2e-5f);
    float s2 = advanceFrameClock(c, 1.0f / 60.0f, false);
    EXPECT_NEAR(s0, 0.04667f, 2e-5f);
    EXPECT_NEAR(s1, 0.04400f, 2e-5f);
    EXPECT_NEAR(s2, 0.02267f, 2e-5f);
    EXPECT_NEAR(c.timeDebt, 0.0f, 1e-6f);
    EXPECT_NEAR(s0 + s1 + s2, 0.080f + 2.0f / 60.0f, 1e-5f);
}

TEST(FrameClock, ALongStallAdvancesAtMostFiftyMilliseconds) {
    FrameClock c;
    float s = advanceFrameClock(c, 0.2f, false);
    EXPECT_LE(s, 0.05f);
    EXPECT_LE(c.timeDebt, 0.05f);
    EXPECT_LE(advanceFrameClock(c, 5.0f, false), 0.05f);
}

// With the last argument true the measured time is ignored, hence the exact comparison.
TEST(FrameClock, CheckRunsStepExactlyOneThirtieth) {
    FrameClock c;
    for (float raw : {0.001f, 0.2f, 1.0f / 60.0f})
        EXPECT_EQ(advanceFrameClock(c, raw, true), 1.0f / 30.0f);
}

TEST(FrameStats, PublishesEachHalfSecond) {
    FrameStats s;
    // 29 frames sum to 0.483 s, short of the half second; the 20 ms frame brings 0.503 s and
    // publishes about 59.6.
    for (int i = 0; i < 29; ++i) s.addFrame(1.0f / 60.0f);
    EXPECT_EQ(s.fps, 60.0f);  // still the start value
    s.addFrame(0.02f);
    EXPECT_NEAR(s.fps, 30.0f / (29.0f / 60.0f + 0.02f), 1e-3f);
    EXPECT_NEAR(s.worstMs, 20.0f, 1e-4f);
    EXPECT_NEAR(s.bestMs, 1000.0f / 60.0f, 1e-3f);
    EXPECT_EQ(s.count, 0);
}

}  // namespace
