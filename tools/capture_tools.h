// The developer tools the entry function hands over to: scripted trailer and gameplay
// captures and track scouting (the online test scripts are in online_test_scripts.h).
//
// A capture runs instead of the frame loop: one shot, frame by frame, into the program
// folder's "trailer/shot" + number folder, as f00000.bmp, f00001.bmp ... with events.txt
// beside them (take-offs, landings, hits, one "%.4f %s" line each, in shot seconds).
#pragma once
#include <string>

// Renders trailer shot 0..10, or gameplay shot 0..40 (its folder and log number are n + 20),
// frame by frame; returns when done or when the window was closed. False (and a startup.log
// line) when the shot's folder could not be made.
bool captureTrailer(int shot);
bool captureGameplay(int shot);
// Logs track 0's or 1's loops and ramps to startup.log.
void scoutTrack(int trackId);
// The frames of a shot: its seconds at 60 frames a second, rounded, halves away from zero.
int shotFrameCount(float seconds);
// programFolder + "trailer/shot" + number: the folder a shot's frames go to.
std::string shotFolder(const std::string& programFolder, int number);
