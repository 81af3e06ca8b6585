/*
 * Turns raw frame times into a bounded game step and, separately, into statistics published per
 * window.
 */
#include "app/frame_timing.h"

#include <chrono>

#include "app/math.h"

FrameStats frameStats;

double nowSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

float advanceFrameClock(FrameClock& clock, float raw, bool fixedStep) {
    float c = clamp(raw, 0.0001f, 0.05f);
    clock.smoothedDt += (c - clock.smoothedDt) * 0.2f;
    // With smoothedDt at 1/60 and raw 0.05, the average rises to 0.0233, the step is cut to twice
    // that, 0.0467, and 0.0033 is carried into the next frame.
    float x = clock.timeDebt + raw;
    float lo = 0.5f * clock.smoothedDt, hi = 2.0f * clock.smoothedDt;
    float step = x > hi ? hi : (x < lo ? lo : x);
    if (step > 0.05f) step = 0.05f;
    clock.timeDebt = clamp(x - step, -0.05f, 0.05f);
    return fixedStep ? 1.0f / 30.0f : step;
}

void FrameStats::addFrame(float raw) {
    ++count;
    sum += raw;
    if (raw > maximum) maximum = raw;
    if (raw < minimum) minimum = raw;
    // The window closes on summed time, not on a frame count.
    if (sum >= 0.5f) {
        fps = static_cast<float>(count) / sum;
        avgMs = sum * 1000.0f / static_cast<float>(count);
        worstMs = maximum * 1000.0f;
        bestMs = minimum * 1000.0f;
        count = 0;
        sum = 0;
        maximum = 0;
        minimum = 1.0f;
    }
}
