// The shell's calls into the audio engine and the renderer that need a word of their own,
// the start-up log's rig lines, and the hook-up of the track and sky selection to the
// renderer, the loading card and the log.
#pragma once
#include <string>

// Audio engine: the mixer thread on the SDL audio output (a device that cannot open leaves
// the game silent), its volumes, mute and pause, and the recording of the mix ("--wav").
void audioSetCapturePath(const std::string& path);
void audioStart();
void audioStop();
void audioSetVolumes(float master, float effects, float engine);
void audioToggleMute();
void audioSetPaused(bool paused);

// The renderer's ray-tracing shutdown: hardware ray tracing is not available on this
// platform, so it only releases what the bridge holds.
void stopHardwareRt();
// The 3-D frame.
void renderFrame();

// The player's rig as the start-up log line and the instrument check report it: its node,
// limb and finger records, and the instrument cluster's readout.
std::string playerRigLine();
std::string playerInstrumentLine();

// Hooks the track and sky selection into the renderer, the loading card and the log.
void connectTrackScene();
