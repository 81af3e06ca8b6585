// When the developer runs capture a frame and what they call it: the loop check's distance
// table, the instrument check's frames, the periodic shots and the status line's timer.
// Frame numbers are `logFrames`, 1 in the loop's first frame.
#pragma once
#include <string>

inline constexpr int kLoopCaptures = 16;
inline constexpr int kLoopCheckLastFrame = 360;
inline constexpr int kDashCaptures = 5;
inline constexpr int kUiCheckLastFrame = 26;
// The instrument check switches to miles per hour, then to the close chase camera.
inline constexpr int kDashMphFrame = 156, kDashCameraFrame = 186;
// "--crashtest": the race clock at which the crash test runs, and the shot timer it leaves,
// so the next periodic shot follows about 0.4 s later.
inline constexpr float kCrashTestAt = 9, kShotTimerAfterCrashTest = 3.5f;

// Metres from the first loop's start at which the loop check captures.
extern const float kLoopCaptureTable[kLoopCaptures];
// The frames the instrument check captures.
extern const int kDashCaptureFrames[kDashCaptures];

// A capture index and a table position, advanced together by each capture.
struct CaptureCursor {
    int index = 0;
    int position = 0;
};

// The loop check captures at frame 2 and whenever u (the player's distance past the loop's
// start) reaches the table value at the current position after it.
bool loopCaptureDue(int logFrames, float u, const CaptureCursor& c);
bool dashCaptureDue(int logFrames, const CaptureCursor& c);

// Adds step to the shot timer; true (and the timer back at 0) once it passes 4 s, or 3.9 s
// in a crash-test run.
bool periodicShotDue(float& timer, float step, bool crashTest);
// Adds step to the status timer; true (and the timer back at 0) once it passes 2 s.
bool statusLineDue(float& timer, float step);

// programFolder + "build/" + stem + n + ".bmp"; n in plain decimal.
std::string buildCapturePath(const std::string& programFolder, const char* stem, int n);
