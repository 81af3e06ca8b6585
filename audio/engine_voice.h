// One motorbike engine as a physical caricature: combustion pulses at the crank angles of a
// cylinder layout, two exhaust combs, resonant body filters, intake, whine, hiss, idle ticks,
// off-throttle pops and crackle. One sample per call; no allocation after construction.
#pragma once
#include <cstdint>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/biquad.h"

struct EnginePulse {
    float age = 1e9f, length = 1, amplitude = 0;
};

struct EngineVoice {
    float phase = 0;
    float rpm = 0, throttle = 0, gain = 0, pitch = 1, muffle = 0;
    EnginePulse pulses[8];
    int32_t pulseCounter = 0;
    float pop = 0, burst = 0, energy = 0, flash = 0;
    float whinePhase1 = 0, whinePhase2 = 0;
    float dcY = 0, dcX = 0;
    float tick = 0;
    float jitterTimer = 0, jitter = 1;
    std::vector<float> comb1, comb2;
    int32_t comb1Index = 0, comb2Index = 0;
    // Lanes of the two filter groups: the body group filters the exhaust and the pulses, the
    // noise group the two noise values of a sample.
    enum BodyLane { kBodyLow1 = 0, kResonanceA = 1, kBark = 2, kResonanceB = 3 };
    enum NoiseLane { kIntake = 0, kTick = 1, kHiss = 2, kPopNoise = 3 };
    Biquad4 body, noise;
    Biquad bodyLow2, muffleFilter;
    int32_t sampleCounter = 0;

    EngineVoice();
    float sample(const EngineVoiceParams& p);
};
