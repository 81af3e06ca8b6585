// The shell's calls into the audio engine, the race and the renderer's frame that need a
// word of their own. Where the subsystem behind a call is still being built, its function
// here says so and does the least that keeps start-up and the frame loop honest; wiring it in
// is an edit of that one function.
#pragma once
#include <string>

// Audio engine. The mixer thread and its output are not built yet: start and stop have
// nothing to run, and the capture and the sound exports write nothing.
void audioSetCapturePath(const std::string& path);
void audioStart();
void audioStop();
void audioSetVolumes(float master, float effects, float engine);
void audioToggleMute();
void audioSetPaused(bool paused);
void audioEngineTest(const std::string& programFolder);
void audioSfxTest(const std::string& programFolder);

// The renderer: the ray tracer's shutdown and the 3-D frame.
void stopHardwareRt();
void renderFrame();

// Race actions of the frame loop whose race side is not built yet.
void raceUseItem();
void raceStartPoleWhack();
void raceStartReplay();
void raceStopReplay();

// The player's rig as the start-up log line and the instrument check report it.
std::string playerRigLine();
std::string playerInstrumentLine();

// Hooks the track and sky selection into the renderer, the loading card and the log.
void connectTrackScene();
