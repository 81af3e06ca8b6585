/*
 * Decides when developer runs capture or report, by comparing a frame number or distance with a
 * table, or a summed timer with a limit; it saves nothing itself and leaves moving the cursor to
 * the caller.
 */
#include "app/shell/check_schedule.h"

const float kLoopCaptureTable[kLoopCaptures] = {-200, -180, -121, -108, -61, -7, 9, 19,
                                                27,   36,   44,   52,   62,  72, 85, 109};
// Must rise: dashCaptureDue wants the exact frame, so an entry already passed would hold the
// cursor there.
const int kDashCaptureFrames[kDashCaptures] = {10, 105, 155, 185, 200};

bool loopCaptureDue(int logFrames, float u, const CaptureCursor& c) {
    if (logFrames == 2) return true;
    if (logFrames < 2) return false;  // the distance table counts only after the first capture
    return c.position < kLoopCaptures && u >= kLoopCaptureTable[c.position];
}

bool dashCaptureDue(int logFrames, const CaptureCursor& c) {
    return c.position < kDashCaptures && logFrames == kDashCaptureFrames[c.position];
}

bool periodicShotDue(float& timer, float step, bool crashTest) {
    timer += step;
    // A timer exactly at the limit is not yet due, and the reset drops any excess.
    if (timer <= (crashTest ? 3.9f : 4.0f)) return false;
    timer = 0;
    return true;
}

bool statusLineDue(float& timer, float step) {
    timer += step;
    if (timer <= 2.0f) return false;
    timer = 0;
    return true;
}

std::string buildCapturePath(const std::string& programFolder, const char* stem, int n) {
    return programFolder + "build/" + stem + std::to_string(n) + ".bmp";
}
