// Start-up and shutdown. Start-up is one fixed sequence: the window, the run's kind and
// folders, the settings, the renderer, sound, then the sky, clouds, models and track behind
// the loading card, the options that pick a screen or start a race, and the online session.
// Each milestone goes to startup.log; the failures the game cannot run without end the
// process through fatalError. (Windows asks for DPI awareness and a 1 ms timer period here;
// Linux needs neither: SDL reports drawable pixels and sleeps are already fine-grained.)
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/command_line.h"
#include "app/paths.h"
#include "app/run_state.h"
#include "app/settings_file.h"
#include "app/shell/developer_runs.h"
#include "app/shell/early_loading.h"
#include "app/shell/early_track.h"
#include "app/shell/globals.h"
#include "app/shell/leftover_files.h"
#include "app/shell/loading_card.h"
#include "app/shell/loading_screen.h"
#include "app/shell/options.h"
#include "app/shell/shell.h"
#include "app/shell/subsystem_calls.h"
#include "app/shell/summit_nodes.h"
#include "app/shell/window_icon.h"
#include "app/startup_log.h"
#include "audio/audio_engine.h"
#include "gfx/glb_loader.h"
#include "online/art_cache.h"
#include "online/client_messages.h"
#include "online/kit.h"
#include "online/online_session.h"
#include "online/online_tick.h"
#include "online/sign_in.h"
#include "online/ws_client.h"
#include "platform/crash.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/sdl/window.h"
#include "presence/presence.h"
#include "race/models.h"
#include "race/race.h"
#include "race/race_tables.h"
#include "race/track_file.h"
#include "race/track_select.h"
#include "ui/local_profiles.h"
#include "ui/screens.h"
#include "ui/settings_commit.h"
#include "ui/track_editor.h"
#include "ui/ui_shared.h"
#include "update/updater.h"
#include "world/rig_drawing.h"
#include "world/tyre_tracks.h"

LoopState loop;

namespace {
// Lives from before the update check to the end of the run, as the entry function's own.
std::unique_ptr<Updater> updater;

// A trailer run draws into a hidden popup of the capture's size.
constexpr int kCaptureWidth = 1920, kCaptureHeight = 1080;
// The sky panorama's turn at start-up.
constexpr float kStartSkyYaw = 0;
// An interactive start that found no device settings file: this computer's first.
bool firstStartHere = false;

// True when a file whose name starts with prefix and ends with suffix is in folder.
bool folderHolds(const std::string& folder, const std::string& prefix, const std::string& suffix) {
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() >= prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return true;
    }
    return false;
}

std::string withoutTrailingSlash(std::string folder) {
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder;
}

void loadingTo(float target, const char* step) {
    loadingCard.target = target;
    loadingStep(step);
}

void loadModelOrDie(const char* file, GModel& model, const char* failure) {
    std::string err;
    bool read = false;
    if (!takeEarlyModel(file, model, read, err)) read = loadGlb(Paths::programFolder + "assets/" + file, model, err);
    if (!read) fatalError(failure + err);
}

void startOwnRace(RaceSetup& startupSetup) {
    race.autopilot = true;
    race.settings.fps = true;
    int career = argInt("--career ", -1);
    if (career >= 0 && career < kCareerEventCount) {
        startCareerEvent(career);
    } else {
        startRace(startupSetup, -1);
    }
}

bool endEarly() {
    updater.reset();
    loop.earlyExit = true;
    running = false;
    return false;
}

// The crash report, the kind of run, then the window: shown in visible runs, in the mode
// display.txt remembers.
void openWindow() {
    std::string err;
    // The crash report first, so even start-up faults are logged.
    if (!plat::installCrashHandler(startupLogPath(), startupLogFd, err)) startupLog(err.c_str());
    plat::setMessageBoxHook(plat::sdlMessageBox);

    RunKind& k = loop.kind;
    k = readRunKind();
    trailerShot = k.trailerShot;
    plat::setAutomaticRun(k.automatic);
    mainWindow = plat::createWindow("Kestrelvox", err);
    if (!mainWindow) fatalError("The window could not be created: " + err);
    giveWindowTheLogoIcon(mainWindow);
    if (trailerShot >= 0) plat::makePopupWindow(mainWindow, kCaptureWidth, kCaptureHeight);

    if (k.visible) {
        if (!k.autopilot && !hasOption("--fullscreen")) {
            std::string ignored;
            if (setProfilePaths(ignored)) {
                Paths::displayFile = Paths::profilesFolder + "/display.txt";
                if (!hasOption("--windowed") && !plat::displayFileSaysWindowed(Paths::displayFile))
                    plat::setFullscreen(mainWindow, true);
            }
        }
        plat::showWindow(mainWindow);
    }
}

// The profile folders, the player's custom track, and whether a local rider profile exists
// (with none, the account form opens on creating one).
void findFoldersAndProfiles() {
    std::string err;
    if (!setProfilePaths(err)) {
        startupLog(err.c_str());
        fatalError("Game profiles folder unavailable");
    }
    Paths::trackFolder = Paths::profilesFolder;
    race.ghostFolder = Paths::trackFolder;
    std::string legacy = withoutTrailingSlash(folderOf(Paths::legacySettingsFile));
    if (std::string why = loadPlayerTrack(Paths::trackFolder, legacy); !why.empty())
        startupLog(("custom_track.txt could not be read whole: " + why).c_str());
    accountForm.createMode = !anyLocalProfile();
    // A player meets the account form first; the automatic runs ride without one.
    const RunKind& k = loop.kind;
    accountForm.shown = k.interactive || k.uiCheck;
}

// The start-up graphics preset, then this computer's own settings, then what the kind of run
// overrides (silent automatic runs, the UI check's rider, the match test's own folder, the
// check runs' fixed settings).
void readSettings() {
    const RunKind& k = loop.kind;
    Settings& s = race.settings;
    s.applyPreset(2);
    if (k.interactive && !k.mpTest) {
        Paths::deviceSettingsFile = Paths::profilesFolder + "/settings_device.txt";
        firstStartHere = !plat::fileExists(Paths::deviceSettingsFile);
        loadDeviceSettings(s, Paths::deviceSettingsFile);
    }
    if (k.automatic) {
        s.vol = 0;
        s.rumble = false;
        if (k.uiCheck) {
            uiNoAnimation = 1;
            accountForm.createMode = true;
            accountForm.name = accountForm.riderName = "Nova";
        }
        race.ghostFolder = exeFolder() + "build";
    }
    interactiveRun = k.interactive;
    if (k.mpTest) {
        Paths::profilesFolder = exeFolder() + "build/mptest";
        std::string err;
        if (!plat::makeFolders(Paths::profilesFolder, err)) startupLog(err.c_str());
        Paths::legacySettingsFile.clear();
        s.vol = 0;
    }
    if (k.checkRun) {
        Paths::profileSettingsFile.clear();
        applyCheckRunSettings(s, k.loopCheck);
    }
    loadShots = k.loadShots;
}

// The window, the folders and settings, and the update check, which runs in the background
// while the renderer starts.
void openWindowAndReadSettings() {
    openWindow();
    findFoldersAndProfiles();
    removeLeftoverFiles(Paths::profilesFolder, exePath());
    readSettings();
    const RunKind& k = loop.kind;
    updater = std::make_unique<Updater>();
    if (k.interactive && !k.mpTest && !k.loadShots && !soundExportRun()) updater->startCheck();
    startupLog("window");
}

// The renderer on the window with the settings' graphics block.
void startRenderer() {
    std::string err;
    gfx.applySettings(graphicsOf(race.settings));  // before init: only the mirror is set
    if (!gfx.init(mainWindow, err)) fatalError("OpenGL 4.5 could not start: " + err);
    startupLog(gfx.startLogLine());
    race.gfx = &gfx;
    // Software GL would start on graphics it draws at a frame or two a second. The device file
    // keeps the lighter choice, so signing in to a profile (which reads it back) keeps it too.
    if (firstStartHere && gfx.softwareGL) {
        applySoftwareRendererDefaults(race.settings);
        if (!race.settings.write(Paths::deviceSettingsFile, err)) startupLog(err.c_str());
    }
    gfx.applySettings(graphicsOf(race.settings));
    startupLog("settings ok");
}

// The update flow (or the UI check's sample of its screen) and the sound exports, which
// write their files and quit. True when the run ends here.
bool updateOrExportEndsRun() {
    if (!uiCheckSampledUpdateScreen() && runUpdateFlow(*updater, {loadingStep, pumpEvents})) {
        stopHardwareRt();
        return true;
    }
    return soundExportEndsRun();
}

// Sound at the settings' volumes; a failed start only leaves the game silent.
void startSound() {
    const Settings& s = race.settings;
    recordMixWhenAsked();
    audioStart();
    loop.audioStarted = true;
    startupLog("audio ok");
    audioSetVolumes(s.vol, s.sfx, s.eng);
    Paths::programFolder = exeFolder();
}

// The race set-up the menus start from, with the command-line options that change it.
RaceSetup startUpSetup() {
    const Settings& s = race.settings;
    RaceSetup setup = s.quick;
    setup.laps = s.laps;
    setup.rivals = s.rivals;
    applySetupOptions(setup);
    return setup;
}

// Behind the loading card: the set-up's sky (chosen for the scenery of the track as it was
// before the track build) and the cloud volume.
void loadSkyAndClouds(const RaceSetup& setup, int sceneryKind) {
    loadingTo(0.08f, "Warming up the engines...");
    loadingTo(0.15f, "Loading the sky...");
    gfx.hdriYaw = kStartSkyYaw;
    connectTrackScene();
    skyFolder = Paths::programFolder + "assets/";
    applySky(setup, sceneryKind);
    if (currentSkyFile.empty()) fatalError("Sky image missing from assets");
    loadingTo(0.35f, "Growing clouds...");
    startupLog("sky ok");
    gfx.uploadClouds(takeEarlyClouds());
    startupLog("clouds ok");
    startupLog(gfx.cloudStats.c_str());
}

// The three models, the race and the player's bike, the renderer's base counts (what a track
// change keeps) and the set-up's track.
void loadModelsRaceAndTrack(const RaceSetup& setup) {
    std::string err;
    Settings& s = race.settings;
    loadingTo(0.5f, "Rolling out the bikes...");
    loadModelOrDie("dazo-summit.glb", bikeModel, "Bike model could not load: ");
    loadModelOrDie("summit.glb", summitModel, "Summit scenery could not load: ");
    loadModelOrDie("winter.glb", winterModel, "Season 1 winter props could not load: ");
    if (const char* missing = firstMissingSummitNode(summitModel))
        fatalError(std::string("Missing Summit model: ") + missing);
    if (!race.init(&gfx, &audioEngine, err)) fatalError(err);
    int bike = argInt("--bike ", -1);
    if (bike >= 0 && bike < kBikeCount) {
        s.bike = bike;
        s.owned |= 1u << bike;
        race.applyPlayerKit();
    }
    uploadRigMeshes(race.rig, gfx);
    tyreMeshSlot = gfx.addDynamicMesh();
    loadingCard.target = 0.7f;
    gfx.baseMeshCount = gfx.meshes.size();
    gfx.baseTextureCount = gfx.textures.size();
    buildTrack(setup.track);
    applySky(setup);
    startupLog("track ok");
    startupLog("game ok");
}

// Hold on "Ready" so the card does not flash past, then fade it out in the loop.
void holdReady() {
    const RunKind& k = loop.kind;
    if (!k.loadShots && !(k.interactive && !k.mpTest)) return;
    loadingCard.target = 1.0f;
    while (running && readyHoldContinues(nowSeconds(), loadingCard.firstShown)) loadingStep("Ready");
    loop.loadingFade = kLoadingFadeSeconds;
}

// A race of its own for the self-starting runs, then the options that pick a screen or
// change graphics.
void applyRunOptions(RaceSetup& setup) {
    const RunKind& k = loop.kind;
    Settings& s = race.settings;
    if (k.autoStart) startOwnRace(setup);
    if (trailerShot >= 0) {
        applyTrailerSettings(s);
        audioSetVolumes(0, s.sfx, s.eng);
    }
    StartOptions o = applyStartOptions(s, k.autoStart);
    if (o.menuScreen >= 0) menuScreen = o.menuScreen;
    if (o.editorReset) prepareTrackEditor();
    checkRuns.replayAt = o.replayAt;
    checkRuns.photoAt = o.photoAt;
    gfx.dxrDebug = o.dxrDebug;
    if (o.fullscreen) plat::toggleFullscreen(mainWindow, Paths::displayFile);
    gfx.applySettings(graphicsOf(s));
}

// The developer runs' options, the rig line in the log, the online session, presence.
void startOnlineAndPresence() {
    const RunKind& k = loop.kind;
    readDeveloperRunOptions();
    startupLog(playerRigLine().c_str());
    installOnlineView();
    if (k.mpTest) {
        startTestScript();
    } else if (k.interactive) {
        accountForm.createMode = !folderHolds(Paths::profilesFolder, "online_", ".txt");
        resumeSession();
    }
    if (!k.autoStart && !k.uiCheck && !k.mpTest && !k.loopCheck) startPresence();
}
}  // namespace

bool appInit() {
    openWindowAndReadSettings();
    RaceSetup setup = startUpSetup();
    // The sky image of the set-up, the cloud volume, the models and the track need no renderer:
    // they are read, processed, grown and built on workers while the renderer compiles its
    // shaders, and uploaded below in order. The sound exports end the run before any upload.
    // The worker building the track changes it: the sky reads the scenery kind before.
    const int sceneryKindBeforeBuild = track.sceneryKind;
    if (!soundExportRun()) {
        startEarlyLoading(exeFolder() + "assets/" + skyRowFor(setup, sceneryKindBeforeBuild).file, kStartSkyYaw);
        startEarlyTrack(setup.track);
    }
    startRenderer();
    if (updateOrExportEndsRun()) return endEarly();
    startSound();
    loadSkyAndClouds(setup, sceneryKindBeforeBuild);
    loadModelsRaceAndTrack(setup);
    holdReady();
    applyRunOptions(setup);
    if (trailerRunEnds()) return endEarly();
    startOnlineAndPresence();
    loop.frameClock = std::chrono::steady_clock::now();  // the frame clock's first reading
    return true;
}

void appShutdown() {
    // A run that ends before its loading steps (the player closed the window or pressed Esc
    // during the update) has no use for what the early workers make: it ends now rather than
    // seconds later when they are done. Nothing else has started by then, and the global
    // records, which the workers still use, are left to the end of the process.
    if (loop.earlyExit && (earlyLoadingBusy() || earlyTrackBusy())) _exit(0);
    dropEarlyLoading();
    dropEarlyTrack();
    if (loop.earlyExit) return;
    const RunKind& k = loop.kind;
    plat::setPadRumble(0, 0);
    if (!k.checkRun && !k.uiCheck && !accountForm.shown && !Paths::profileSettingsFile.empty()) {
        std::string err;
        if (!saveSettings(race.settings, Paths::profileSettingsFile, Paths::deviceSettingsFile, err))
            startupLog(err.c_str());
    }
    if (session.signedIn && lobbySocket.state.load() == kWsOpen) {
        lobbySocket.send(msgSave(kitJson(), race.settings.progressText()));
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    artCache.shutdown();
    stopHardwareRt();
    if (loop.audioStarted) audioStop();
    updater.reset();
}
