// The developer tools the entry function and the frame loop hand over to: scripted trailer
// and gameplay captures, track scouting and the online test scripts.
//
// A capture runs instead of the frame loop: one shot, frame by frame, into the program
// folder's "trailer/shot" + number folder, as f00000.bmp, f00001.bmp ... with events.txt
// beside them (take-offs, landings, hits, one "%.4f %s" line each, in shot seconds).
#pragma once
#include <cstdint>
#include <string>

// Renders trailer shot 0..10, or gameplay shot 0..40 (its folder and log number are n + 20),
// frame by frame; returns when done or when the window was closed. False (and a startup.log
// line) when the shot's folder could not be made.
bool captureTrailer(int shot);
bool captureGameplay(int shot);
// Logs track 0's or 1's loops and ramps to startup.log.
void scoutTrack(int trackId);
// One step of the quick-match or of the full online test script; they end the run by
// clearing `running`.
void mqTestStep(float dt);
void mpTestStep(float dt);

// A frame the test script wants saved as "build/" + name + ".bmp".
extern uint8_t testShotRequest;
extern std::string testShotName;

// The frames of a shot: its seconds at 60 frames a second, rounded, halves away from zero.
int shotFrameCount(float seconds);
// programFolder + "trailer/shot" + number: the folder a shot's frames go to.
std::string shotFolder(const std::string& programFolder, int number);
