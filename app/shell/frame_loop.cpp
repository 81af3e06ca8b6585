// One frame, in the order runFrame reads: window events; sleeping while hidden; pacing;
// the smoothed step; controls and the one-frame actions; the update (online client, test
// scripts, race step, scene submission); the 3-D frame; the 2-D layer (screens, toast,
// overlay); the settings save, rumble and presence; captures; present; and last the
// one-frame input reset. The developer runs' share of each step is in check_runs.cpp.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

#include "app/input.h"
#include "app/paths.h"
#include "app/run_state.h"
#include "app/settings_file.h"
#include "app/shell/controls.h"
#include "app/shell/developer_runs.h"
#include "app/shell/frame_actions.h"
#include "app/shell/globals.h"
#include "app/shell/loading_card.h"
#include "app/shell/loading_screen.h"
#include "app/shell/shell.h"
#include "app/shell/subsystem_calls.h"
#include "app/startup_log.h"
#include "online/online_tick.h"
#include "platform/sdl/window.h"
#include "platform/virtual_keys.h"
#include "presence/presence.h"
#include "race/race.h"
#include "ui/replay_photo.h"
#include "ui/screens.h"
#include "ui/ui_shared.h"

namespace {
using Clock = std::chrono::steady_clock;

bool racing() { return race.phase == kPhaseCountdown || race.phase == kPhaseRacing; }
float msSince(Clock::time_point t) { return std::chrono::duration<float, std::milli>(Clock::now() - t).count(); }
// Check runs and the UI check advance exactly 1/30 s a frame, uncapped.
bool fixedStepRun() { return loop.kind.checkRun || loop.kind.uiCheck; }

void firstFramesLog(const char* text) {
    if (loop.logFrames <= 2) startupLog(text);
}

// Hidden window: the last present was occluded or the window is minimised. Sleeps and
// restarts the frame clock; false when the rest of the frame is skipped (minimised).
bool waitWhileHidden() {
    if (!gfx.occluded && !plat::windowMinimised(mainWindow)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
    loop.frameClock = Clock::now();
    gfx.occluded = 0;
    return !plat::windowMinimised(mainWindow);
}

// Frame latency 1: the GPU has finished the last presented frame before this one starts.
void waitFrameLatency() {
    if (!gfx.latencyWait) return;
    Clock::time_point start = Clock::now();
    gfx.waitFrameLatency(1000);
    frameStats.waitMaxMs = std::max(frameStats.waitMaxMs, msSince(start));
}

// The frame-rate cap: sleep while more than 1.3 ms of the period remain, then yield.
void paceFrame() {
    int limit = race.settings.fpsLimit;
    if (fixedStepRun() || limit <= 0 || limit > 8) return;
    double period = 1.0 / frameCapTable[limit];
    for (;;) {
        double left = period - std::chrono::duration<double>(Clock::now() - loop.frameClock).count();
        if (left <= 0) break;
        if (left > 0.0013) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        else std::this_thread::yield();
    }
}

// The frame's step from the frame clock; counts the frame into the statistics.
float measureStep() {
    Clock::time_point now = Clock::now();
    float raw = std::chrono::duration<float>(now - loop.frameClock).count();
    loop.frameClock = now;
    frameStep = advanceFrameClock(loop.clock, raw, fixedStepRun());
    ++frameCounter;
    frameStats.addFrame(raw);
    return frameStep;
}

// Pad 0 and the key bindings into the race's controls, then the one-frame actions.
void handleControls(float step) {
    loop.pad = plat::readPad();
    race.input = buildRaceInput(race.settings.keys, loop.pad, menuScreen == kMenuSettings);
    oneFrameActions(step);
    generalKeys();
    automaticReplayAndPhoto();
    audioSetPaused(race.paused);
}

// The update: the online client, the test scripts, the race step and its scene. False when
// a check run ended before it.
bool updateGame(float step) {
    Clock::time_point start = Clock::now();
    ++loop.logFrames;
    if (loop.logFrames <= 2) {
        char line[96];
        std::snprintf(line, sizeof line, "pad %d buttons %04x lt %d rt %d lx %d state %d", loop.pad.connected ? 1 : 0,
                      loop.pad.buttons, loop.pad.leftTrigger, loop.pad.rightTrigger, loop.pad.leftX, race.phase);
        startupLog(line);
        startupLog("frame update");
    }
    if (!checkRunBeforeUpdate()) return false;
    onlineTick(step);
    testScriptStep(step);
    race.update(step);
    firstFramesLog("updated");
    race.submitScene();
    gfx.time = race.now;
    firstFramesLog("submitted");
    float ms = msSince(start);
    frameStats.updateMs += (ms - frameStats.updateMs) * 0.05f;
    frameStats.updateMaxMs = std::max(frameStats.updateMaxMs, ms);
    return true;
}

void render3d() {
    Clock::time_point start = Clock::now();
    renderFrame();
    frameStats.renderMaxMs = std::max(frameStats.renderMaxMs, msSince(start));
    firstFramesLog("rendered");
}

// The 2-D layer over the frame: the screen for the game's state and the toast.
void draw2d(bool photoNow) {
    drawScreens(photoNow);
    drawToast();
}

// The career payout asks for its money to be kept at once.
void saveSettingsWhenDirty() {
    if (!race.settingsDirty) return;
    race.settingsDirty = false;
    std::string err;
    if (!saveSettings(race.settings, Paths::profileSettingsFile, Paths::deviceSettingsFile, err))
        startupLog(err.c_str());
}

void rumble() {
    if (!loop.pad.connected) return;
    uint16_t low = 0, high = 0;
    bool on = race.settings.rumble && !race.paused && !race.photoMode && !race.replayPlaying &&
              (race.phase == kPhaseRacing || race.phase == kPhaseFinished);
    if (on) {
        low = uint16_t(clamp(race.rumbleLow, 0.0f, 1.0f) * 65535.0f);
        high = uint16_t(clamp(race.rumbleHigh, 0.0f, 1.0f) * 65535.0f);
    }
    if (low != loop.rumbleSent[0] || high != loop.rumbleSent[1]) {
        plat::setPadRumble(low, high);
        loop.rumbleSent[0] = low;
        loop.rumbleSent[1] = high;
    }
}

// The path this frame is saved to: the photo when one is taken, else a developer run's.
std::string capturePath(bool photoNow) {
    std::string path;
    if (photoNow) path = takePhoto();
    chooseCapturePath(path);
    return path;
}

// The loading card fades out over the loop's first frames.
void drawLoadingFade(float step) {
    if (loop.loadingFade <= 0) return;
    screenLoading("Ready", loadingFadeAlpha(loop.loadingFade));
    loop.loadingFade -= step;
}

void presentFrame(const std::string& path) {
    Clock::time_point start = Clock::now();
    gfx.present(path);
    frameStats.presentMaxMs = std::max(frameStats.presentMaxMs, msSince(start));
    firstFramesLog("presented");
}

void resetOneFrameInput() {
    for (uint8_t& p : input.pressed) p = 0;
    input.clicked = 0;
    input.rightClicked = 0;
    loop.prevPad = loop.pad;
    input.wheel = 0;
    if (!input.textClaimed) input.textTarget = nullptr;
    input.textClaimed = 0;
    input.escapeTyped = 0;
    accountForm.submitAsked = false;
}
}  // namespace

bool takeWindowEvent(const plat::Event& e) {
    const bool asked = accountForm.submitAsked;
    // The form takes typed text whatever field has the focus elsewhere.
    if (accountForm.shown && accountFormEvent(e)) return true;
    std::string* target = input.textTarget;
    if (accountForm.shown) input.textTarget = nullptr;
    EventAction a = handleInputEvent(e);
    if (accountForm.shown) input.textTarget = target;
    switch (a) {
    case EventAction::Quit: running = false; break;
    case EventAction::ToggleFullscreen: plat::toggleFullscreen(mainWindow, Paths::displayFile); break;
    case EventAction::FocusLost:
        if (racing() && !race.onlineRace) race.paused = true;
        break;
    case EventAction::Resized: gfx.onClientResize(e.width, e.height); break;
    default: break;
    }
    // What follows a submitting Enter is read after the submit, where it leaves the focus.
    return asked || !accountForm.submitAsked;
}

void pumpEvents() {
    plat::Event e;
    while (plat::pollEvent(e))
        if (!takeWindowEvent(e)) break;
}

bool runFrame() {
    pumpEvents();
    if (!running) return false;
    if (!waitWhileHidden()) return true;
    waitFrameLatency();
    paceFrame();
    const float step = measureStep();
    handleControls(step);
    if (!updateGame(step)) return true;
    render3d();
    automaticRunChecks();

    bool photoNow = loop.photoRequest != 0;
    loop.photoRequest = 0;
    draw2d(photoNow);
    saveSettingsWhenDirty();
    rumble();
    if (race.settings.fps) drawPerfOverlay();
    updatePresence();

    std::string path = capturePath(photoNow);
    drawLoadingFade(step);
    presentFrame(path);
    resetOneFrameInput();
    return true;
}
