// What kind of run this is, derived once from the command line at start-up.
#pragma once

struct RunKind {
    bool uiCheck = false;    // "--uicheck"
    bool checkRun = false;   // loop, film or instrument check
    bool loopCheck = false;  // "--loopcheck" or "--loopfilm"
    bool filmRun = false;    // "--loopfilm"
    bool dashCheck = false;  // "--dashcheck"
    bool mpTest = false;     // "--mptest"
    bool autopilot = false;  // "--autopilot"
    int trailerShot = -1;    // "--trailer " N, -1 when there is none
    bool interactive = false;
    bool autoStart = false;  // a race starts by itself and the player's bike rides itself
    bool automatic = false;  // check, UI check, trailer and autopilot runs
    bool visible = false;    // the window is shown
    bool loadShots = false;  // "--loadshots"
};

// Reads the flags from the current command line (see command_line.h).
RunKind readRunKind();
// The trailer shot of "--trailer " N: N >= 20 gives min(N, 60) (a gameplay shot, N - 20),
// lower N the trailer shot clamp(N, 0, 10).
int trailerShotFor(int n);
