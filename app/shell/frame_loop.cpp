// One frame, in this order: window events; sleeping while hidden; the frame-rate cap; the
// smoothed step; controls from the keys and pad 0; one-frame actions and general keys; the
// online client and test scripts; the race step and its scene; the 3-D frame; the screen for
// the game's state; the toast; the settings save; rumble; the overlay and presence; captures;
// the loading card's fade; present; and last the one-frame input reset.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

#include "app/input.h"
#include "app/paths.h"
#include "app/run_state.h"
#include "app/settings_file.h"
#include "app/shell/check_schedule.h"
#include "app/shell/controls.h"
#include "app/shell/frame_actions.h"
#include "app/shell/globals.h"
#include "app/shell/loading_card.h"
#include "app/shell/loading_screen.h"
#include "app/shell/subsystem_calls.h"
#include "app/shell/shell.h"
#include "app/startup_log.h"
#include "online/online_session.h"
#include "platform/files.h"
#include "platform/sdl/window.h"
#include "presence/presence.h"
#include "race/race.h"
#include "race/track.h"
#include "tools/capture_tools.h"
#include "ui/replay_photo.h"
#include "ui/screens.h"
#include "ui/ui_shared.h"

namespace {
using Clock = std::chrono::steady_clock;

constexpr int kBackspace = 0x08;

bool racing() { return race.phase == kPhaseCountdown || race.phase == kPhaseRacing; }
float msSince(Clock::time_point t) { return std::chrono::duration<float, std::milli>(Clock::now() - t).count(); }

void firstFramesLog(const char* text) {
    if (loop.logFrames <= 2) startupLog(text);
}

void paceToFrameCap() {
    int limit = race.settings.fpsLimit;
    if (limit <= 0 || limit > 8) return;
    double period = 1.0 / frameCapTable[limit];
    for (;;) {
        double left = period - std::chrono::duration<double>(Clock::now() - loop.frameClock).count();
        if (left <= 0) break;
        if (left > 0.0013) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        else std::this_thread::yield();
    }
}

void automaticReplayAndPhoto() {
    if (loop.replayAt > 0 && !loop.replayStarted && !race.replayPlaying && race.raceClock > float(loop.replayAt)) {
        loop.replayStarted = true;
        race.paused = true;
        raceStartReplay();
    }
    if (loop.photoAt > 0 && !loop.photoStarted && !race.photoMode && race.raceClock > float(loop.photoAt)) {
        loop.photoStarted = true;
        enterPhotoMode();
        race.photoCamera.position.y += 1.5f;
    }
}

// Before the update: the loop check puts the player in front of the first loop; the
// instrument check switches units and camera at fixed frames.
void checkRunBeforeUpdate() {
    const RunKind& k = loop.kind;
    if (k.loopCheck) {
        if (track.loops.empty()) {
            startupLog("No loop on test circuit");
            running = false;
            return;
        }
        race.settings.fps = false;
        if (loop.logFrames == 1) race.cameraMode = 1;
        if (loop.logFrames == 3) {
            race.cameraMode = 0;
            race.bannerTitle.clear();
            race.phase = kPhaseRacing;
            if (Rider* p = race.player) {
                p->s = track.loops[0].race - 192;
                p->speed = 59;
                p->d = -4.4f;
                p->immunity = 8;
            }
        }
    }
    if (k.dashCheck) {
        if (loop.logFrames == 156) race.settings.mph = true;
        if (loop.logFrames == 186) race.cameraMode = 1;
    }
}

void statusLine() {
    const Rider* p = race.player;
    Rider none;
    if (!p) p = &none;
    int alive = 0;
    for (const Rider* r : race.riders)
        if (!r->eliminated) ++alive;
    const FrameStats& f = frameStats;
    char line[640];
    std::snprintf(line, sizeof line,
                  "t %.1f g%d rpm %.0f m%d lap %d d %.0f/%.0f v %.1f x %.1f air %d crashed %d out %d item %d score %d "
                  "tk %d alive %d fps %.0f best %.1fms worst %.1fms [wait %.1f upd %.1f rnd %.1f pres %.1f] %s",
                  double(race.raceClock), p->gear, double(p->rpm), race.setup.mode, race.lapsDone, double(p->s),
                  double(track.lapLength), double(p->speed), double(p->d), p->airborne, p->crashed, p->eliminated,
                  p->heldItem, p->score, p->takedowns, alive, double(f.fps), double(f.bestMs), double(f.worstMs),
                  double(f.waitMaxMs), double(f.updateMaxMs), double(f.renderMaxMs), double(f.presentMaxMs),
                  gfx.rtStatus.c_str());
    startupLog(line);
    startupLog(gfx.gpuText.c_str());
    startupLog(gfx.cpuText.c_str());
    startupLog(gfx.trisText.c_str());
    frameStats.waitMaxMs = frameStats.updateMaxMs = frameStats.renderMaxMs = frameStats.presentMaxMs = 0;
}

void automaticRunChecks() {
    if (loop.crashTest && !loop.crashTestDone && race.raceClock > 9) {
        loop.crashTestDone = true;
        race.crashTest();
        loop.shotTimer = 3.5f;
    }
    if (statusLineDue(loop.statusTimer, frameStep)) statusLine();
}

void drawToast() {
    float age = race.now - toastTime;
    if (toastText.empty() || !(age < 3.0f)) return;
    float h = float(gfx.clientH), u = h / 1080.0f, a = clamp((3 - age) * 2, 0.0f, 1.0f);
    float size = 28 * u, tw = gfx.textWidth(size, toastText);
    float x = float(gfx.clientW / 2) - tw / 2 - 24 * u;
    gfx.drawRect(x, h - 150 * u, tw + 48 * u, 52 * u, Vec4{10 / 255.0f, 17 / 255.0f, 26 / 255.0f, 0.85f * a});
    gfx.drawText(float(gfx.clientW) * 0.5f, h - 142 * u, size, Vec4{1, 1, 1, a}, toastText, 1, 0);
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

// The UI check's script: what changes after frame n's screens were drawn and its path chosen.
void uiCheckSchedule(int n) {
    float u = float(gfx.clientH) / 1080.0f;
    switch (n) {
    case 2:
        accountForm.shown = false;
        input.mouseX = 250 * u;
        input.mouseY = 540 * u;
        break;
    case 4:
        menuScreen = kMenuSettings;
        settingsTab = 5;
        rebindAction = 4;
        rebindSlot = 1;
        break;
    case 5:
        settingsTab = 0;
        rebindAction = -1;
        break;
    case 6:
        settingsTab = 1;
        input.mouseX = 900 * u;
        input.mouseY = 420 * u;
        break;
    case 7: settingsTab = 2; break;
    case 8:
        race.startCountdown();
        menuScreen = kMenuRacing;
        race.paused = true;
        break;
    case 10:
        race.paused = false;
        race.phase = kPhaseRacing;
        race.bannerTitle.clear();
        if (race.player) {
            race.player->speed = 32;
            race.player->boostTimer = 2;
        }
        race.settings.fps = true;
        break;
    case 12:
        if (race.player) {
            race.player->armSide = -1;
            race.player->armSwing = 1;
        }
        break;
    case 14:
        if (race.player && !race.player->crashed) {
            race.player->immunity = 0;
            race.crash(race.player, 1.0f);
        }
        break;
    case kUiCheckLastFrame: running = false; break;
    default: break;
    }
}

std::string capturePath(bool photoNow) {
    const RunKind& k = loop.kind;
    const std::string& folder = Paths::programFolder;
    std::string path;
    if (photoNow) path = takePhoto();
    if (k.mpTest && testShotRequest) {
        path = folder + "build/" + testShotName + ".bmp";
        testShotRequest = 0;
        startupLog(("mptest shot " + testShotName).c_str());
    }
    int n = int(loop.logFrames);
    if (k.uiCheck) {
        path = buildCapturePath(folder, "ui", n);
        uiCheckSchedule(n);
    }
    if (k.loopCheck) {
        float u = track.loops.empty() || !race.player ? 1e9f : race.player->s - track.loops[0].race;
        CaptureCursor c{loop.captureIndex, loop.capturePosition};
        if (loopCaptureDue(n, u, c)) {
            const Rider* p = race.player;
            char line[200];
            std::snprintf(line, sizeof line, "loop frame %d : u %.2f v %.1f x %.2f rate %.2f roll %d render %.2f",
                          loop.captureIndex, double(u), double(p ? p->speed : 0), double(p ? p->d : 0),
                          double(race.timeScale), p ? int(p->loopCamera) : 0, double(gfx.cpuFrameMs));
            startupLog(line);
            path = buildCapturePath(folder, "loop", loop.captureIndex);
            ++loop.captureIndex;
            ++loop.capturePosition;
            if (loop.captureIndex >= kLoopCaptures) running = false;
        }
        if (k.filmRun && n >= 3) path = buildCapturePath(folder, "film", n - 3);
        if (n >= kLoopCheckLastFrame) running = false;
    }
    if (k.dashCheck && dashCaptureDue(n, CaptureCursor{loop.captureIndex, loop.capturePosition})) {
        path = buildCapturePath(folder, "dash", loop.captureIndex);
        ++loop.captureIndex;
        ++loop.capturePosition;
        startupLog(playerInstrumentLine().c_str());
        if (loop.captureIndex >= kDashCaptures) running = false;
    }
    if (loop.shots && path.empty() && periodicShotDue(loop.shotTimer, frameStep, loop.crashTest)) {
        std::string ignored;
        plat::makeFolder(folder + "shots", ignored);
        path = folder + "shots/shot" + std::to_string(loop.shotIndex++) + ".bmp";
    }
    return path;
}

void resetOneFrameInput() {
    for (uint8_t& p : input.pressed) p = 0;
    input.clicked = 0;
    input.rightClicked = 0;
    loop.prevPad = loop.pad;
    input.wheel = 0;
    if (!input.textClaimed) input.textTarget = nullptr;
    input.textClaimed = 0;
}
}  // namespace

void pumpEvents() {
    plat::Event e;
    while (plat::pollEvent(e)) {
        if (accountForm.shown) {
            // The form takes typed text whatever field has the focus elsewhere.
            if (e.kind == plat::EventKind::Text) {
                for (const char* c = e.text; *c; ++c) typeIntoAccountForm(*c);
                continue;
            }
            if (e.kind == plat::EventKind::KeyDown && e.key == kBackspace) typeIntoAccountForm(8);
        }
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
    }
}

bool runFrame() {
    const RunKind& k = loop.kind;
    const bool fixedStep = k.checkRun || k.uiCheck;
    pumpEvents();
    if (!running) return false;

    if (gfx.occluded || plat::windowMinimised(mainWindow)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        loop.frameClock = Clock::now();
        gfx.occluded = 0;
        if (plat::windowMinimised(mainWindow)) return true;
    }
    // No frame-latency object here (gfx.latencyWait stays null): the swap paces the loop.
    if (!fixedStep) paceToFrameCap();

    Clock::time_point now = Clock::now();
    float raw = std::chrono::duration<float>(now - loop.frameClock).count();
    loop.frameClock = now;
    frameStep = advanceFrameClock(loop.clock, raw, fixedStep);
    const float step = frameStep;
    ++frameCounter;
    frameStats.addFrame(raw);

    loop.pad = plat::readPad();
    race.input = buildRaceInput(race.settings.keys, loop.pad, menuScreen == kMenuSettings);
    oneFrameActions(step);
    generalKeys();
    if (k.autoStart) automaticReplayAndPhoto();
    audioSetPaused(race.paused);

    Clock::time_point updateStart = Clock::now();
    ++loop.logFrames;
    if (loop.logFrames <= 2) {
        char line[96];
        std::snprintf(line, sizeof line, "pad %d buttons %04x lt %d rt %d lx %d state %d", loop.pad.connected ? 1 : 0,
                      loop.pad.buttons, loop.pad.leftTrigger, loop.pad.rightTrigger, loop.pad.leftX, race.phase);
        startupLog(line);
        startupLog("frame update");
    }
    if (k.checkRun) {
        checkRunBeforeUpdate();
        if (!running) return true;  // the loop check found no loop: end before any update
    }
    onlineTick(step);
    if (k.mpTest) {
        if (loop.testMatch) mqTestStep(step);
        else mpTestStep(step);
    }
    race.update(step);
    firstFramesLog("updated");
    race.submitScene();
    gfx.time = race.now;
    firstFramesLog("submitted");
    float updateMs = msSince(updateStart);
    frameStats.updateMs += (updateMs - frameStats.updateMs) * 0.05f;
    frameStats.updateMaxMs = std::max(frameStats.updateMaxMs, updateMs);

    Clock::time_point renderStart = Clock::now();
    renderFrame();
    frameStats.renderMaxMs = std::max(frameStats.renderMaxMs, msSince(renderStart));
    firstFramesLog("rendered");
    if (k.autoStart) automaticRunChecks();

    bool photoNow = loop.photoRequest != 0;
    loop.photoRequest = 0;
    drawScreens(photoNow);
    drawToast();
    if (race.settingsDirty) {
        race.settingsDirty = false;
        std::string err;
        if (!saveSettings(race.settings, Paths::profileSettingsFile, Paths::deviceSettingsFile, err))
            startupLog(err.c_str());
    }
    rumble();
    if (race.settings.fps) drawPerfOverlay();
    updatePresence();

    std::string path = capturePath(photoNow);
    if (loop.loadingFade > 0) {
        screenLoading("Ready", loadingFadeAlpha(loop.loadingFade));
        loop.loadingFade -= step;
    }
    Clock::time_point presentStart = Clock::now();
    gfx.present(path);
    frameStats.presentMaxMs = std::max(frameStats.presentMaxMs, msSince(presentStart));
    firstFramesLog("presented");
    resetOneFrameInput();
    return true;
}
