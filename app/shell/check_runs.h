// The developer runs' share of the frame: the UI check's script, the loop and instrument
// checks, the automatic runs' replay, photo, crash test and status line, the online test
// scripts, and the captures they save. The frame loop calls each at its place in the frame;
// in a run they do not belong to they do nothing. When they capture, and what the files are
// called, is check_schedule.h.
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
