/*
 * Carries out the runs that start-up options ask for: work that ends the program before the loop,
 * scripted checks, and captures. Start-up fills checkRuns; the frame loop then calls in at fixed
 * places, and what happens depends on checkRuns and loop.kind. loop.logFrames is the clock of the
 * scripted checks: checkRunBeforeUpdate prepares the race for a frame, and chooseCapturePath, once
 * the screens are drawn, names the picture to save. A capture check ends by clearing running; the
 * frame in hand is still presented, so its last picture is saved.
 */
#include "app/shell/developer_runs.h"

#include <cstdio>
#include <cstdlib>

#include "app/command_line.h"
#include "app/input.h"
#include "app/paths.h"
#include "app/run_state.h"
#include "app/settings.h"
#include "app/shell/globals.h"
#include "app/shell/shell.h"
#include "app/shell/subsystem_calls.h"
#include "app/startup_log.h"
#include "audio/audio_test_modes.h"
#include "platform/files.h"
#include "race/race.h"
#include "race/track.h"
#include "tools/capture_tools.h"
#include "tools/online_test_scripts.h"
#include "ui/replay_photo.h"
#include "ui/screens.h"
#include "ui/ui_shared.h"
#include "update/update_screen.h"

CheckRuns checkRuns;

namespace {

// The loop check's start: this far before the first loop, at this speed and lateral offset,
// immune to crashes for the run-up.
constexpr float kLoopCheckRunUp = 192, kLoopCheckSpeed = 59, kLoopCheckOffset = -4.4f, kLoopCheckImmunity = 8;
// "--skyview": the menus' showcase camera aims this many metres higher.
constexpr float kSkyViewLift = 2.2f;

// Logs the race state and frame timings on one line, then gfx's four texts. Without a player, a
// default Rider supplies the numbers, so the line is still written.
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
    startupLog(gfx.passText.c_str());
    // The four peaks restart here, so each status line reports the worst wait, update, render and
    // present since the line before it.
    frameStats.waitMaxMs = frameStats.updateMaxMs = frameStats.renderMaxMs = frameStats.presentMaxMs = 0;
}

// The UI check's script: what changes after frame n's screens were drawn and its path chosen.
void uiCheckSchedule(int n) {
    // Mouse positions are written for a window 1080 high and scaled to the real one: at 720 high,
    // 250 becomes about 167.
    float u = float(gfx.clientH) / 1080.0f;
    // Frame n is already drawn, so a change made in case n first shows in picture n + 1: the
    // settings opened at 4 appear in picture 5.
    switch (n) {
    case 2:
        accountForm.shown = false;
        input.mouseX = 250 * u;
        input.mouseY = 540 * u;
        break;
    case 4:
        menuScreen = kMenuSettings;
        settingsTab = kTabControls;
        // Leaves a binding waiting for its key while picture 5 is drawn; case 5 puts back -1,
        // which means none is waiting.
        rebindAction = kActionNitro;
        rebindSlot = 1;
        break;
    case 5:
        settingsTab = kTabGraphics;
        rebindAction = -1;
        break;
    case 6:
        settingsTab = kTabGameplay;
        input.mouseX = 900 * u;
        input.mouseY = 420 * u;
        break;
    case 7: settingsTab = kTabAudio; break;
    case 8:
        race.startCountdown();
        menuScreen = kMenuRacing;
        race.paused = true;
        break;
    case 10:
        // Frames 9 and 10 showed the pause screen. The phase is set directly, so the script need
        // not wait for the countdown to run out.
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

// The loop check captures as the player nears and rides the first loop, and ends after its
// last capture or at its last frame; the film run saves every frame from the third on.
void loopCheckCapture(int n, std::string& path) {
    const std::string& folder = Paths::programFolder;
    CaptureCursor& c = checkRuns.capture;
    // Distance past the first loop's start, negative before it: about -192 after the run-up
    // placement. Without a loop or a player it is huge.
    float u = track.loops.empty() || !race.player ? 1e9f : race.player->s - track.loops[0].race;
    if (loopCaptureDue(n, u, c)) {
        const Rider* p = race.player;
        char line[200];
        std::snprintf(line, sizeof line, "loop frame %d : u %.2f v %.1f x %.2f rate %.2f roll %d render %.2f", c.index,
                      double(u), double(p ? p->speed : 0), double(p ? p->d : 0), double(race.timeScale),
                      p ? int(p->loopCamera) : 0, double(gfx.cpuFrameMs));
        startupLog(line);
        path = buildCapturePath(folder, "loop", c.index);
        ++c.index;
        ++c.position;
        // Stops after the last capture; the frame limit below ends the run even when some captures
        // never came due.
        if (c.index >= kLoopCaptures) running = false;
    }
    // Replaces a loop picture's path chosen above for the same frame. Frame 3 becomes film picture
    // 0.
    if (loop.kind.filmRun && n >= 3) path = buildCapturePath(folder, "film", n - 3);
    if (n >= kLoopCheckLastFrame) running = false;
}

// Shares checkRuns.capture with the loop check. Each picture is paired with a log line of the
// player's instruments.
void dashCheckCapture(int n, std::string& path) {
    CaptureCursor& c = checkRuns.capture;
    if (!dashCaptureDue(n, c)) return;
    path = buildCapturePath(Paths::programFolder, "dash", c.index);
    ++c.index;
    ++c.position;
    startupLog(playerInstrumentLine().c_str());
    if (c.index >= kDashCaptures) running = false;
}

}  // namespace

bool soundExportRun() { return hasOption("--enginetest") || hasOption("--sfxtest"); }

bool uiCheckSampledUpdateScreen() {
    if (!loop.kind.uiCheck) return false;
    // The sample figures agree with each other: 1292000 of 1900000 is the 0.68 passed before them.
    screenUpdate(3, 1.1f, 11, 0.68f, 1292000, 1900000, 4800000.0f);
    gfx.present(exeFolder() + "build/update.bmp");
    keyArtImage = -2;
    return true;
}

bool soundExportEndsRun() {
    // With both options given, the engine export runs and the effects export is not reached.
    if (hasOption("--enginetest")) {
        engineTest(exeFolder());
        return true;
    }
    if (hasOption("--sfxtest")) {
        sfxTest(exeFolder());
        return true;
    }
    return false;
}

void recordMixWhenAsked() {
    if (hasOption("--wav")) audioSetCapturePath(exeFolder() + "audio_test.wav");
}

// A negative trailerShot means no trailer run, and "--trscout" has no effect then. Otherwise
// scouting comes first; shots from 20 up are gameplay captures counted from 0, so 23 becomes
// gameplay shot 3, and lower numbers go to captureTrailer unchanged.
bool trailerRunEnds() {
    if (trailerShot < 0) return false;
    if (hasOption("--trscout")) {
        scoutTrack(0);
        scoutTrack(1);
    } else if (trailerShot >= 20) {
        captureGameplay(trailerShot - 20);
    } else {
        captureTrailer(trailerShot);
    }
    stopHardwareRt();
    audioStop();
    return true;
}

void readDeveloperRunOptions() {
    // loop.kind must be settled before this call, because the check-run test is made here once and
    // not repeated.
    checkRuns.shots = hasOption("--shots") && !loop.kind.checkRun;
    checkRuns.crashTest = hasOption("--crashtest");
    if (hasOption("--skyview")) race.showcaseLift = kSkyViewLift;
}

void startTestScript() {
    // Setting the variable is enough; its value is not looked at.
    checkRuns.testMatch = std::getenv("KV_TEST_MATCH") != nullptr;
    signUpTestAccount();
}

void automaticReplayAndPhoto() {
    if (!loop.kind.autoStart) return;
    CheckRuns& c = checkRuns;
    // The started flag limits this to one replay: raceClock stays past replayAt, so without the
    // flag the replay would begin again as soon as it was stopped.
    if (c.replayAt > 0 && !c.replayStarted && !race.replayPlaying && race.raceClock > float(c.replayAt)) {
        c.replayStarted = true;
        race.paused = true;
        race.startReplay();
    }
    if (c.photoAt > 0 && !c.photoStarted && !race.photoMode && race.raceClock > float(c.photoAt)) {
        c.photoStarted = true;
        enterPhotoMode();
        race.photoCamera.position.y += 1.5f;
    }
}

// Returning false makes the frame loop skip the update, drawing and present of this frame.
// logFrames was raised just before the call, so the first frame is 1.
bool checkRunBeforeUpdate() {
    const RunKind& k = loop.kind;
    if (k.loopCheck) {
        if (track.loops.empty()) {
            startupLog("No loop on test circuit");
            running = false;
            return false;
        }
        // Repeated every frame, so the performance overlay stays out of the pictures.
        race.settings.fps = false;
        if (loop.logFrames == 1) race.cameraMode = kCameraCloseChase;
        if (loop.logFrames == 3) {
            race.cameraMode = kCameraChase;
            race.bannerTitle.clear();
            // Goes straight to racing, then places the player 192 before the loop at speed 59.
            // This happens before the race step, which already moves the rider from there.
            race.phase = kPhaseRacing;
            if (Rider* p = race.player) {
                p->s = track.loops[0].race - kLoopCheckRunUp;
                p->speed = kLoopCheckSpeed;
                p->d = kLoopCheckOffset;
                p->immunity = kLoopCheckImmunity;
            }
        }
    }
    if (k.dashCheck) {
        if (loop.logFrames == kDashMphFrame) race.settings.mph = true;
        if (loop.logFrames == kDashCameraFrame) race.cameraMode = kCameraCloseChase;
    }
    return true;
}

void testScriptStep(float step) {
    if (!loop.kind.mpTest) return;
    if (checkRuns.testMatch) mqTestStep(step);
    else mpTestStep(step);
}

void automaticRunChecks() {
    if (!loop.kind.autoStart) return;
    CheckRuns& c = checkRuns;
    // crashTestDone keeps the test to one crash, since raceClock stays past kCrashTestAt.
    if (c.crashTest && !c.crashTestDone && race.raceClock > kCrashTestAt) {
        c.crashTestDone = true;
        race.crashTest();
        // chooseCapturePath runs later in this same frame, so the new timer value already applies
        // to its "--shots" test.
        c.shotTimer = kShotTimerAfterCrashTest;
    }
    if (statusLineDue(c.statusTimer, frameStep)) statusLine();
}

// The steps run in rising priority: a later check run overwrites the path of an earlier one, while
// "--shots" gives way to any path already chosen.
void chooseCapturePath(std::string& path) {
    const RunKind& k = loop.kind;
    const std::string& folder = Paths::programFolder;
    if (k.mpTest && testShotPending) {
        path = folder + "build/" + testShotName + ".bmp";
        // Cleared at once, so one request from the test script gives one picture.
        testShotPending = false;
        startupLog(("mptest shot " + testShotName).c_str());
    }
    int n = int(loop.logFrames);
    if (k.uiCheck) {
        path = buildCapturePath(folder, "ui", n);
        uiCheckSchedule(n);
    }
    if (k.loopCheck) loopCheckCapture(n, path);
    if (k.dashCheck) dashCheckCapture(n, path);
    CheckRuns& c = checkRuns;
    // The order of the tests matters: on a frame whose path is taken, periodicShotDue is not
    // called at all.
    if (c.shots && path.empty() && periodicShotDue(c.shotTimer, frameStep, c.crashTest)) {
        std::string ignored;
        plat::makeFolder(folder + "shots", ignored);
        path = folder + "shots/shot" + std::to_string(c.shotIndex++) + ".bmp";
    }
}
