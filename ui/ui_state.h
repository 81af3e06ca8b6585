// What the screens keep from one frame to the next, one record per concern, gathered in the
// one `ui` record so a test can set a screen up (or start it afresh) in a line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "race/track_spline.h"

// Photo mode: the exposure to put back on leaving, and whether the help panel is hidden.
struct PhotoModeState {
    float savedExposure = 1;
    uint8_t hideHelp = 0;
};

// The performance overlay's graph: the frame times (ms) of the frames it was drawn in.
struct FrameTimeRing {
    static constexpr int kSize = 96;
    float ms[kSize] = {};
    int32_t next = 0;  // where the next sample goes
};

struct ConfettiPiece {
    float x = 0, y = 0;  // pixels at the start of the fall
    float fallSpeed = 0;  // pixels per second
    float swayAmplitude = 0, swayFrequency = 0, swayPhase = 0;
    float spinPhase = 0, spinRate = 0;
    float length = 0, width = 0;
    uint32_t colour = 0;  // 0xRRGGBB
};

// The finish card's confetti, refilled at the first frame of every win.
struct FinishConfetti {
    static constexpr int kPieces = 180;
    ConfettiPiece pieces[kPieces];
    bool spawned = false;
    float lastTime = 99;  // the card clock of the previous frame
};

// The settings screen: its clocks, the accent cross-fade, the scroll of each tab's list, the
// help panel's fade and the render-time graph. The open tab and the key capture are the
// globals of screens.h, which the frame loop reads.
struct SettingsScreenState {
    float tabTime = 0;   // seconds since the tab (or the screen) was opened
    int32_t tabTimeOf = -1;  // the tab tabTime belongs to
    uint32_t accentFrom = 0x3FD8FF, accentTo = 0x3FD8FF;
    float accentProgress = 1;
    float scroll[8] = {};
    const char* helpLabel = nullptr;  // the row label the help panel shows
    float helpSeconds = 0;
    float renderMs[60] = {};
    uint32_t renderSamples = 0;
};

// The track editor: the point being dragged, and the points and outcome of the last check.
struct EditorState {
    int32_t draggedPoint = -1;
    std::vector<GroundPoint> lastValidated;
    std::string message;
    bool valid = false;
};

struct UiState {
    PhotoModeState photo;
    FrameTimeRing frameTimes;
    FinishConfetti confetti;
    // The settings screen was opened from the pause menu: its DONE returns to the race.
    uint8_t settingsFromPause = 0;
    SettingsScreenState settings;
    EditorState editor;
    int32_t careerSelected = 0;  // kept between visits, so the screen reopens on the event just raced
};
extern UiState ui;
