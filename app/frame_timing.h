// The frame loop's time step: raw frame times smoothed so uneven presents do not show as
// speed jitter, with the difference carried as a small debt so total time is preserved.
#pragma once

// Monotonic seconds since an arbitrary start (the steady clock).
double nowSeconds();

struct FrameClock {
    float smoothedDt = 1.0f / 60.0f;
    float timeDebt = 0.0f;  // kept within -0.05..0.05
};

// One frame's step from the raw time since the last measurement. With fixedStep the game
// advances exactly 1/30 s (check runs) while the smoothing still follows the wall clock.
float advanceFrameClock(FrameClock& clock, float raw, bool fixedStep);

struct FrameStats {
    float fps = 60, avgMs = 16.7f, worstMs = 16.7f, bestMs = 16.7f;
    float updateMs = 0;
    float waitMaxMs = 0, updateMaxMs = 0, renderMaxMs = 0, presentMaxMs = 0;
    // The current half-second window.
    int count = 0;
    float sum = 0, maximum = 0, minimum = 1.0f;
    void addFrame(float raw);  // publishes fps and the times when the window reaches 0.5 s
};
// The loop's statistics; the performance overlay and the status line read them.
extern FrameStats frameStats;
