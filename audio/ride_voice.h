// The player's bike moving, apart from its engine: road rumble, wind, tyre tone, scrub,
// brake squeal and hiss, kerb drumming, snow crunch and the gear-change thump.
#pragma once
#include <cstdint>

#include "audio/biquad.h"

struct RideVoice {
    float snow = 0;
    Biquad crunch;  // passes its input unchanged until the first snow
    float speed = 0, brake = 0, lean = 0, kerb = 0;
    float thumpAmp = 0, thumpHz = 0, thumpPhase = 0, thumpNoise = 0;
    float squealLfo = 0;
    float wheelPhase = 0;
    enum ToneLane { kWind = 0, kTyre = 1, kScrub = 2, kSqueal = 3 };
    enum HissThumpLane { kHiss = 0, kThump = 1 };
    Biquad rumble;
    BiquadLanes tone, hissThump;  // band-passes, all designed at the first sample
    int32_t sampleCounter = 0;

    // One sample, drawing its three noise values.
    float sample(float speedIn, float brakeIn, float leanIn, float kerbIn, float snowIn);
    // count samples into out, with sample i's noise values r, u, w at noise[i * stride].
    void render(float speedIn, float brakeIn, float leanIn, float kerbIn, float snowIn, const float* noise, int stride,
                int count, float* out);
    // A gear change: restarts the thump from phase 0.
    void startThump(float amp, float hz, float noise) {
        thumpAmp = amp, thumpHz = hz, thumpPhase = 0, thumpNoise = noise;
    }
};
