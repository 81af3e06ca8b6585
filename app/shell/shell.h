// The program's start-up, frame loop and shutdown. main() is
//     setCommandLine(argc, argv); if (appInit()) while (runFrame()) {} appShutdown();
#pragma once
#include <chrono>
#include <cstdint>
#include <string>

#include "app/frame_timing.h"
#include "app/shell/run_kind.h"
#include "platform/events.h"
#include "platform/sdl/pad.h"

// Brings the subsystems up behind the loading card. False when the run already ended during
// start-up (an applied update, a sound export, a trailer capture); a fatal error never returns.
bool appInit();
// One frame; false once `running` is cleared (the window closed, the menu's quit, the end of
// a check run or test script).
bool runFrame();
// Stops what start-up started, in order; saves the settings when this run may.
void appShutdown();

// Handles every pending window event: the input record, the account form's typing, the
// fullscreen keys, focus loss, resizes and the close box.
void pumpEvents();
// One window event as pumpEvents handles it; false when the pump is to read no further events
// this frame.
bool takeWindowEvent(const plat::Event& e);

// State the start-up hands to the frame loop (the developer runs' own is check_runs.h).
struct LoopState {
    RunKind kind;
    std::chrono::steady_clock::time_point frameClock;
    FrameClock clock;
    uint32_t logFrames = 0;
    plat::PadState pad, prevPad;
    uint16_t rumbleSent[2] = {0, 0};
    uint8_t photoRequest = 0;
    float prevMouseX = 0, prevMouseY = 0;
    float loadingFade = 0;
    bool audioStarted = false;
    bool earlyExit = false;
};
extern LoopState loop;

// The frame-rate caps by the fpsLimit setting; 0 is no cap.
inline constexpr int frameCapTable[9] = {0, 30, 45, 60, 75, 90, 120, 144, 165};
