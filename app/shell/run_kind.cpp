/*
 * Turns command-line flags into one RunKind: the flags are read first, and the combined fields are
 * then worked out from them, so the order of the assignments in readRunKind matters.
 */
#include "app/shell/run_kind.h"

#include <algorithm>

#include "app/command_line.h"

int trailerShotFor(int n) {
    // 24 stays 24 and 75 becomes 60; 11 to 19 fall to the clamp and give 10. A negative N gives 0,
    // so the result never equals the -1 that means no trailer.
    if (n >= 20) return std::min(n, 60);
    return std::clamp(n, 0, 10);
}

RunKind readRunKind() {
    RunKind k;
    k.uiCheck = hasOption("--uicheck");
    k.filmRun = hasOption("--loopfilm");
    k.loopCheck = k.filmRun || hasOption("--loopcheck");
    k.dashCheck = hasOption("--dashcheck");
    k.checkRun = k.loopCheck || k.dashCheck;
    k.mpTest = hasOption("--mptest");
    k.autopilot = hasOption("--autopilot");
    if (hasOption("--trailer ")) k.trailerShot = trailerShotFor(argInt("--trailer ", 0));
    const bool trailer = k.trailerShot >= 0;
    // mpTest is not part of this test, so "--mptest" alone still counts as interactive; code that
    // wants a real player's run checks both.
    k.interactive = !trailer && !k.checkRun && !k.uiCheck && !k.autopilot;
    k.autoStart = k.checkRun || k.autopilot;
    k.automatic = k.checkRun || k.uiCheck || trailer || k.autopilot;
    k.visible = !k.checkRun && !k.uiCheck && !k.mpTest && !trailer;
    k.loadShots = hasOption("--loadshots");
    return k;
}
