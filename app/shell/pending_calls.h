// The shell's calls into the race, world building, audio and the renderer's scene work,
// gathered in one place. Several of those subsystems are still being built: each function
// here says what it will call, and until then does the least that keeps start-up and the
// frame loop honest (no sound, no race, a plain frame). Wiring a subsystem in is an edit of
// its function here.
#pragma once
#include <string>

#include "app/settings.h"
#include "gfx/glb_model.h"

// Audio engine.
void audioSetCapturePath(const std::string& path);
void audioStart();
void audioStop();
void audioSetVolumes(float master, float effects, float engine);
void audioToggleMute();
void audioSetPaused(bool paused);
void audioEngineTest(const std::string& programFolder);
void audioSfxTest(const std::string& programFolder);

// Sky, clouds, models and the track.
// Applies the sky of the set-up; returns the sky file that is now current (empty: none).
std::string applySkyOf(const RaceSetup& setup);
void growClouds();
// Loads one model of the embedded files into model; false with the loader's message.
bool loadModel(const std::string& path, GModel& model, std::string& err);
void buildTrackOf(const RaceSetup& setup);
// Reserves the tyre-track mesh; its slot index (-1 when the renderer has none).
int reserveTyreTrackMesh();
void recordBaseCounts();
void stopHardwareRt();

// Race.
bool raceInit(std::string& err);
void applyPlayerKit();
void raceStart(const RaceSetup& setup, int careerIndex);
void raceUpdate(float dt);
void raceSubmitScene();
void renderFrame();
void raceStartShove(int side);
void raceNextCamera();
void raceUseItem();
void raceStartPoleWhack();
void raceStartReplay();
void raceStopReplay();
void raceCrashTest();
void raceCrashPlayer(float side);
void raceStartCountdown();

// The player's rig as the start-up log line and the instrument check read it.
std::string playerRigLine();
std::string playerInstrumentLine();

// A built-in picture as a 2-D image: its index, or -1 when it is missing or undecodable.
int loadPicture(const char* name);
