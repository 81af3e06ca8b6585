// The one door from the shell into the developer runs: the check runs (the UI check's script,
// the loop and instrument checks), the automatic runs' replay, photo, crash test and status
// line, the online test scripts, the trailer capture and track scouting, the sound exports,
// and the captures they save. Start-up and the frame loop call each at its place; in a run
// they do not belong to they do nothing. When they capture, and what the files are called, is
// check_schedule.h.
#pragma once
#include <string>

#include "app/shell/check_schedule.h"

// What start-up sets for these runs and what they count while the loop runs.
struct CheckRuns {
    int replayAt = 0, photoAt = 0;  // "--replayat ", "--photoat " seconds; 0 is off
    bool replayStarted = false, photoStarted = false, crashTestDone = false;
    bool shots = false;      // "--shots", not in check runs
    bool crashTest = false;  // "--crashtest"
    bool testMatch = false;  // "KV_TEST_MATCH": the quick-match script instead of the full one
    float shotTimer = 0, statusTimer = 0;
    int shotIndex = 0;
    CaptureCursor capture;  // the loop and instrument checks' captures
};
extern CheckRuns checkRuns;

// Start-up, before the renderer: true in a sound-export run ("--enginetest", "--sfxtest"),
// which needs neither the update check nor the early loading.
bool soundExportRun();
// Start-up, after the renderer: the UI check draws a sample of the update screen to
// build/update.bmp in place of the update flow. True when it did (a UI check).
bool uiCheckSampledUpdateScreen();
// Start-up, after the update flow: the sound exports write their files. True when the run ends
// here.
bool soundExportEndsRun();
// Start-up, before sound starts: "--wav" records the mix to audio_test.wav.
void recordMixWhenAsked();
// Start-up, after the race is loaded: a trailer or scouting run hands over to the capture tool
// and ends with it. True when the run ends here.
bool trailerRunEnds();
// Start-up, before the online session: "--shots", "--crashtest" and "--skyview".
void readDeveloperRunOptions();
// Start-up, in an online test run in place of the session: picks the quick-match script
// (KV_TEST_MATCH set) or the full one, and sends the test account's registration.
void startTestScript();

// Automatic runs, after the frame's actions: the replay and photo mode once their times pass.
void automaticReplayAndPhoto();
// Check runs, before the update: the loop check's placement and the instrument check's
// switches. False when the run ended here (a loop check on a track without loops).
bool checkRunBeforeUpdate();
// Online test runs, before the race step: one step of the quick-match or the full script.
void testScriptStep(float step);
// Automatic runs, after the 3-D frame: the crash test and the status line every 2 s.
void automaticRunChecks();
// After the screens: the path a developer run saves this frame to, written over path (which
// holds this frame's photo or is empty); "--shots" fills it only when it is still empty.
// Also moves the UI check's script on by one frame.
void chooseCapturePath(std::string& path);
