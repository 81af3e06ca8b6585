// Developer exports that let the sound be judged outside a race: scripted engine and ride
// renders, and every sound of the bank as its own WAV file. Both need no sound device.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "audio/engine_voice.h"

inline constexpr float kLayoutRedlines[4] = {14500, 10200, 10500, 9800};

// The rev sweep's inputs at time t for a layout with redline r.
EngineVoiceParams revSweepParams(float t, float redline, int layout);
// The scripted ride of one layout as output-curve samples (14 s).
std::vector<int16_t> renderRide(int layout);
// The rev sweep of one layout (10 s).
std::vector<int16_t> renderRevSweep(int layout);

// "--enginetest": engine_layout<N>.wav and ride_layout<N>.wav in folder (ending in '/').
void engineTest(const std::string& folder);
// "--sfxtest": folder + "sfx/<name>.wav" for every sound and the build time in _build_ms.txt.
void sfxTest(const std::string& folder);
