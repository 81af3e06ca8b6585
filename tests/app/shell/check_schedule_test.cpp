/*
 * Steps the capture and status schedules one frame at a time and checks which frames come due. The
 * loop and dash checks answer for the entry a CaptureCursor stands on, and the test moves both
 * cursor fields on after each capture. The periodic checks instead keep their place in a timer
 * that they advance by the frame time.
 */
#include "app/shell/check_schedule.h"

#include <gtest/gtest.h>

#include <vector>

TEST(LoopCheck, CapturesAtFrameTwoThenAtEachTableDistance) {
    CaptureCursor c;
    std::vector<float> capturedAt;
    // The player rides from 200 m before the loop to 120 m past it, 2 m a frame.
    float u = -200;
    for (int frame = 1; frame <= 200 && c.index < kLoopCaptures; ++frame, u += 2) {
        if (loopCaptureDue(frame, u, c)) {
            capturedAt.push_back(u);
            ++c.index;
            ++c.position;
        }
    }
    // Stops the test here on a short run, since the indexes below would read past the end of
    // capturedAt.
    ASSERT_EQ(c.index, kLoopCaptures);
    EXPECT_FLOAT_EQ(capturedAt[0], -198);  // frame 2, whatever the distance
    EXPECT_FLOAT_EQ(capturedAt[1], -180);
    EXPECT_FLOAT_EQ(capturedAt[2], -120);  // the first frame at or past -121
    EXPECT_FLOAT_EQ(capturedAt[15], 110);
}

TEST(LoopCheck, NoCaptureBeforeTheNextThreshold) {
    // One capture is taken and the next threshold is -180: half a metre short is not due, exactly
    // on it is.
    CaptureCursor c{1, 1};
    EXPECT_FALSE(loopCaptureDue(50, -180.5f, c));
    EXPECT_TRUE(loopCaptureDue(50, -180.0f, c));
    CaptureCursor done{16, 16};
    EXPECT_FALSE(loopCaptureDue(50, 1e9f, done));
}

TEST(DashCheck, CapturesExactlyItsFiveFrames) {
    CaptureCursor c;
    std::vector<int> frames;
    for (int f = 1; f <= 300; ++f)
        if (dashCaptureDue(f, c)) {
            frames.push_back(f);
            ++c.index;
            ++c.position;
        }
    EXPECT_EQ(frames, (std::vector<int>{10, 105, 155, 185, 200}));
}

TEST(PeriodicShots, EveryFourSecondsOrThreePointNineInACrashTest) {
    const struct {
        bool crashTest;
        int frames;
    } cases[] = {{false, 121}, {true, 118}};  // at 1/30 s a frame
    for (const auto& c : cases) {
        float timer = 0;
        int frame = 0;
        // The cap of 1000 frames turns a timer that never comes due into a failed check instead of
        // an endless loop.
        do ++frame;
        while (!periodicShotDue(timer, 1.0f / 30.0f, c.crashTest) && frame < 1000);
        EXPECT_EQ(frame, c.frames) << c.crashTest;
        EXPECT_EQ(timer, 0);
    }
    // Twelve frames bring 3.5 s to about the 3.9 s limit, and the thirteenth passes it at about
    // 3.93 s.
    float timer = 3.5f;  // set at the crash test: the next shot about 0.4 s later
    int frame = 0;
    do ++frame;
    while (!periodicShotDue(timer, 1.0f / 30.0f, true));
    EXPECT_EQ(frame, 13);
}

TEST(StatusLine, EveryTwoSeconds) {
    float timer = 0;
    int due = 0;
    // A due line adds 1. With 61 frames between lines, the fifth would come at frame 305, after
    // this run ends.
    for (int f = 0; f < 300; ++f) due += statusLineDue(timer, 1.0f / 30.0f);
    EXPECT_EQ(due, 4);  // at frames 61, 122, 183, 244
}

TEST(CapturePaths, PlainDecimalUnderBuild) {
    EXPECT_EQ(buildCapturePath("/opt/kv/", "loop", 12), "/opt/kv/build/loop12.bmp");
    EXPECT_EQ(buildCapturePath("/opt/kv/", "ui", 0), "/opt/kv/build/ui0.bmp");
}
