// The player's bike moving, apart from its engine: road rumble, wind, tyre tone, scrub,
// brake squeal and hiss, kerb drumming, snow crunch and the gear-change thump.
#pragma once
#include <cstdint>

#include "audio/biquad.h"

struct RideVoice {
    float snow = 0;
    Biquad crunch;
    float speed = 0, brake = 0, lean = 0, kerb = 0;
    float thumpAmp = 0, thumpHz = 0, thumpPhase = 0, thumpNoise = 0;
    float squealLfo = 0;
    float wheelPhase = 0;
    enum ToneLane { kWind = 0, kTyre = 1, kScrub = 2, kSqueal = 3 };
    enum HissThumpLane { kHiss = 0, kThump = 1 };
    Biquad rumble;
    Biquad4 tone, hissThump;
    int32_t sampleCounter = 0;

    float sample(float speedIn, float brakeIn, float leanIn, float kerbIn, float snowIn);
    // The same with its three noise values r, u, w already drawn.
    float sampleDrawn(float speedIn, float brakeIn, float leanIn, float kerbIn, float snowIn, float r, float u, float w);
    // A gear change: restarts the thump from phase 0.
    void startThump(float amp, float hz, float noise) {
        thumpAmp = amp, thumpHz = hz, thumpPhase = 0, thumpNoise = noise;
    }
};
