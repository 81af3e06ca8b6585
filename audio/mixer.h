// The mixer's own state and one block of mixing. Everything here belongs to the mixer thread;
// it reaches the game only through the engine's mutexes and atomics, once per block.
#pragma once
#include <string>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/biquad.h"
#include "audio/capture_file.h"
#include "audio/engine_voice.h"
#include "audio/ride_voice.h"
#include "audio/sound_bank.h"

inline constexpr size_t kPlayingReserve = 1024;

struct Mixer {
    EngineVoices engines;
    RideVoice ride;
    enum AmbienceLane { kRushBand = 0, kStormBand = 1, kStormLow = 2, kCrowdBand = 3 };
    Biquad4 ambience;
    float rush = 0, storm = 0, crowd = 0, swell = 0;
    SoundBank bank;
    std::vector<SampleVoice> sounds;
    std::vector<SynthEvent> events;
    float capture[kMixBlock] = {};
    // The block's noise values for the ride (r, u, w) and the ambience (x1, x2, x3), drawn
    // after the engines' in every sample, and the engines' sum.
    float otherNoise[kMixBlock][EngineVoices::kOtherRow], engineOut[kMixBlock], rideOut[kMixBlock];
    // The recorded mix, only with a capture path: started by the first block.
    CaptureFile captureFile;
    uint32_t capturedCount = 0;

    Mixer();  // designs the ambience filters; the bank is built separately (it takes a while)
    // Mixes the next block into out; with a capture path also fills capture[] and hands it to
    // the capture file.
    void renderBlock(AudioEngine& a, float* out);
};
