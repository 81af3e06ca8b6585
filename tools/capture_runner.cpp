// The shot capture runner: instead of the frame loop, one scripted shot rendered frame by
// frame in virtual time (every saved frame is exactly 1/60 s of shot time, whatever the wall
// clock does) into numbered BMP files, with a text file of its timed events; and the track
// scout, which logs where a track's loops and ramps are.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/paths.h"
#include "app/run_state.h"
#include "app/startup_log.h"
#include "gfx/gfx.h"
#include "platform/files.h"
#include "platform/sdl/window.h"
#include "race/race.h"
#include "race/track_query.h"
#include "race/track_select.h"
#include "tools/capture_tools.h"
#include "tools/gameplay_shots.h"
#include "tools/shot_routines.h"
#include "tools/trailer_shots.h"
#include "ui/replay_photo.h"
#include "ui/screens.h"

namespace {
constexpr float kFrameTime = 1.0f / 60.0f;
constexpr float kWarmUpStep = 1.0f / 240.0f;
constexpr int kWarmUpSteps = 20;
// The special warm-ups of the replay and photo rows run at the frame rate for up to 6 s.
constexpr int kLongWarmUpSteps = 360;
constexpr int kReplayShoveStep = 216;
constexpr float kReplayStartsAt = 3.25f;
constexpr float kPhotoAirTime = 0.55f;

// The window's messages; closing it ends the capture after the current frame.
void drainMessages() {
    plat::Event e;
    while (plat::pollEvent(e))
        if (e.kind == plat::EventKind::Quit) running = false;
}

// Opens the shot's folder and its events file; false (said in the log) when the folder
// cannot be made, since then no frame can be written either.
bool openShot(int number, std::string& folder) {
    folder = shotFolder(Paths::programFolder, number);
    std::string err;
    if (!plat::makeFolders(folder, err)) {
        startupLog(("Capture folder not made: " + err).c_str());
        return false;
    }
    eventsFile = std::fopen((folder + "/events.txt").c_str(), "wb");
    if (!eventsFile) startupLog(("Capture events not written: " + folder + "/events.txt").c_str());
    return true;
}

void closeShot() {
    if (eventsFile) std::fclose(eventsFile);
    eventsFile = nullptr;
}

std::string framePath(const std::string& folder, int i) {
    char name[24];
    std::snprintf(name, sizeof name, "/f%05d.bmp", i);
    return folder + name;
}

// The 3-D frame of the race as it stands, with the renderer's clock on the race's real time.
void renderShot() {
    race.submitScene();
    if (!race.gfx) return;
    race.gfx->time = race.now;
    race.gfx->render();
}

void progressLine(const char* kind, int number, int i, int frames, float t, bool withState) {
    const Rider* p = race.player;
    Rider none;
    if (!p) p = &none;
    char line[200];
    int n = std::snprintf(line, sizeof line, "%s shot %d frame %d/%d t %.2f P d %.0f v %.1f air %d crashed %d", kind,
                          number, i, frames, double(t), double(p->s), double(p->speed), p->airborne ? 1 : 0,
                          p->crashed ? 1 : 0);
    if (withState && n > 0 && size_t(n) < sizeof line)
        std::snprintf(line + n, sizeof line - size_t(n), " state %d", race.phase);
    startupLog(line);
}

// The set-up both runners share: a race of the row's mode, track, sky and weather, started as
// every race is (startRace) and ridden by the rival driving.
void startShotRace(RaceSetup s) {
    startRace(s, -1);
    race.autopilot = true;
}

void drawShotScreen(int kind) {
    switch (kind) {
    case kShotHud:
        if (!race.paused) {
            drawHud();
            drawFlash();
        }
        break;
    case kShotMain:
    case kShotGarage:
    case kShotQuick:
    case kShotCareer: drawMenuScreen(menuScreen); break;  // the one the row's set-up chose
    case kShotReplay: screenReplay(); break;
    case kShotPhoto: screenPhoto(); break;
    case kShotResults: screenResults(); break;
    case kShotFinish:
        if (race.raceOver) screenResults();
        else screenFinish();
        break;
    default: break;
    }
}

// Six seconds of racing with a shove at 3.6 s, then the replay from 3.25 s in.
void replayWarmUp() {
    for (int i = 0; i < kLongWarmUpSteps; ++i) {
        if (i == kReplayShoveStep) {
            race.shoveCooldown = 0;
            race.startShove(0);
        }
        race.update(kFrameTime);
    }
    race.startReplay();
    race.replayTime = kReplayStartsAt;
    race.replayShot = -1;
}

// Racing until the player has been in the air a while, then photo mode.
void photoWarmUp() {
    for (int i = 0; i < kLongWarmUpSteps; ++i) {
        const Rider* p = race.player;
        if (p && p->airborne && p->airClock > kPhotoAirTime) break;
        race.update(kFrameTime);
    }
    enterPhotoMode();
}
}  // namespace

int shotFrameCount(float seconds) { return int(std::lround(seconds * 60.0f)); }

std::string shotFolder(const std::string& programFolder, int number) {
    return programFolder + "trailer/shot" + std::to_string(number);
}

bool captureTrailer(int n) {
    if (n < 0 || n >= kTrailerShotCount) return false;
    const TrailerShot& row = trailerShots[n];
    startShotRace({.mode = kModeRace, .track = row.track, .timeOfDay = row.timeOfDay, .weather = row.weather != 0,
                   .laps = 99, .rivals = 7, .items = false});
    race.phase = kPhaseRacing;
    race.bannerTitle.clear();
    race.countdown = 0;
    race.cameraMode = kCameraChase;
    setupTrailerShot(n);
    int frames = shotFrameCount(row.seconds);

    std::string folder;
    if (!openShot(n, folder)) return false;
    for (int i = 0; i < kWarmUpSteps; ++i) {
        race.update(kWarmUpStep);
        stepTrailerShot(n, 0);
    }
    float t = 0;
    for (int i = -24; i < frames && running; ++i) {
        drainMessages();
        float v = std::max(t, 0.0f), dt = 0;
        if (i >= 0) {
            float scale = stepTrailerShot(n, v);
            t += kFrameTime;
            dt = scale * kFrameTime;
        }
        race.update(dt);
        stepTrailerShot(n, v);
        race.bannerTitle.clear();
        race.scoreLine.clear();
        race.popupText.clear();
        race.flash = 0;
        renderShot();
        if (race.gfx) race.gfx->present(i >= 0 ? framePath(folder, i) : std::string());
        if (i >= 0 && i % 30 == 0) progressLine("trailer", n, i, frames, t, false);
    }
    closeShot();
    return true;
}

bool captureGameplay(int n) {
    if (n < 0 || n >= kGameplayShotCount) return false;
    Settings& live = race.settings;
    live.names = live.slowmo = live.cinema = live.comms = live.shake = live.map = true;
    const GameplayShot& row = gameplayShots[n];
    // Time Attack and Stunt Arena ride alone without item boxes, as startRace has them.
    startShotRace({.mode = row.mode, .track = row.track, .timeOfDay = row.timeOfDay, .weather = row.rain != 0,
                   .laps = 3, .rivals = 7, .items = true});
    race.cameraMode = row.cameraMode < 0 ? kCameraChase : row.cameraMode;
    if (!(row.screenKind == kShotHud && n == kGridRow)) {
        race.phase = kPhaseRacing;
        race.bannerTitle.clear();
        race.countdown = 0;
    }
    setupGameplayShot(n);
    int frames = shotFrameCount(row.seconds);

    std::string folder;
    if (!openShot(n + 20, folder)) return false;
    if (n == kReplayRow) replayWarmUp();
    else if (n == kPhotoRow) photoWarmUp();
    else
        for (int i = 0; i < kWarmUpSteps; ++i) race.update(kWarmUpStep);
    float t = 0;
    for (int i = -24; i < frames && running; ++i) {
        drainMessages();
        float scale = stepGameplayShot(n, std::max(t, 0.0f)), dt = 0;
        if (i >= 0) {
            t += kFrameTime;
            dt = scale * kFrameTime;
        }
        race.update(dt);
        stepGameplayShot(n, std::max(t, 0.0f));
        renderShot();
        drawShotScreen(row.screenKind);
        if (race.gfx) race.gfx->present(i >= 0 ? framePath(folder, i) : std::string());
        if (i >= 0 && i % 30 == 0) progressLine("gameplay", n + 20, i, frames, t, true);
    }
    closeShot();
    return true;
}

void scoutTrack(int trackId) {
    buildTrack(trackId);
    char line[160];
    std::snprintf(line, sizeof line, "scout track %d LT %.0f loops %zu ramps %zu", track.kind, double(track.lapLength),
                  track.loops.size(), track.jumps.size());
    startupLog(line);
    for (const TrackLoop& l : track.loops) {
        std::snprintf(line, sizeof line, "loop t0 %.0f", double(l.race));
        startupLog(line);
    }
    for (const TrackJump& j : track.jumps) {
        std::snprintf(line, sizeof line, "ramp t %.0f KL %.0f big %d", double(j.race), double(j.length), int(j.big));
        startupLog(line);
    }
    float L = track.lapLength;
    for (float d = 0; L > 0 && d < L; d += 20) {
        float k = trackAt(raceToCentre(d)).curvature;
        float g = std::fmod(std::fmod(d, L) + L, L);
        int ramp = 0, loop = 0;
        for (const TrackJump& j : track.jumps) {
            float into = g - j.race;
            if (into >= 0 && into <= j.length) {
                float u = into / j.length;
                ramp = u * u * j.height != 0 ? 1 : 0;
                break;
            }
        }
        for (const TrackLoop& l : track.loops) {
            float into = g - l.race;
            if (into >= -kLoopApproach && into < kLoopRide + kLoopApproach) loop = 1;
        }
        std::snprintf(line, sizeof line, "d %.0f k %.5f loop %d ramp %d", double(d), double(k), loop, ramp);
        startupLog(line);
    }
}
