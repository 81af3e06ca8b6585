// The developer tools the entry function and the frame loop hand over to: scripted trailer
// and gameplay captures, track scouting and the online test scripts. The scripts and shot
// tables are not built yet: a capture or scouting run ends at once, and an online test
// script ends its run on its first step.
#pragma once
#include <cstdint>
#include <string>

// Renders trailer shot 0..10, or gameplay shot 0..40, frame by frame; returns when done.
void captureTrailer(int shot);
void captureGameplay(int shot);
// Logs track 0's or 1's loops and ramps to startup.log.
void scoutTrack(int trackId);
// One step of the quick-match or of the full online test script; they end the run by
// clearing `running`.
void mqTestStep(float dt);
void mpTestStep(float dt);

// A frame the test script wants saved as "build/" + name + ".bmp".
extern uint8_t testShotRequest;
extern std::string testShotName;
