// The player's bike moving, apart from its engine: road rumble, wind, tyre tone, scrub,
// brake squeal and hiss, kerb drumming, snow crunch and the gear-change thump. A block is
// made in three passes: the recurrences sample by sample, the filters, then the mix of the
// layers four samples at a time.
#pragma once
#include <cstdint>

#include "audio/audio_engine.h"
#include "audio/biquad.h"

// One redesign of the filters, at its sample of the block.
struct RideDesign {
    int32_t sample;
    Biquad rumble, tone[4], hissThump[2], crunchFilter;
    bool fixed, crunch;  // the fixed filters' first design; the crunch's (only in snow)
};

// The speed's filters of the last redesign with their inputs, bit for bit: a redesign from
// the same inputs takes them as they are (at a steady speed, every one).
struct RideDesignMemo {
    bool made = false, crunchMade = false;
    uint32_t f = 0, s = 0;  // the speed's fraction (rumble, wind, scrub, crunch) and the speed (tyre)
    Biquad rumble, wind, scrub, tyre, crunch;
};

// The block in progress, sample by sample (four more than a block, for the last four).
struct RideBlock {
    static constexpr int kRows = kMixBlock + 4;
    int designCount = 0;
    RideDesign designs[kMixBlock / 32 + 1] = {};
    // The smoothed inputs (snow 0 where it is too thin to crunch), the wobble's phase in turns,
    // the thump, the kerb's square wave, and the filters' outputs.
    float s[kRows] = {}, f[kRows] = {}, brake[kRows] = {}, lean[kRows] = {}, kerb[kRows] = {}, snow[kRows] = {};
    float squeal[kRows] = {}, thumpPhase[kRows] = {}, thumpAmp[kRows] = {}, thumpNoise[kRows] = {};
    float square[kRows] = {}, rumble1[kRows] = {}, rumble2[kRows] = {}, crunch[kRows] = {};
    alignas(16) float tone[kRows][4] = {}, hissThump[kRows][4] = {};
};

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
    RideDesignMemo lastDesign;
    RideBlock scratch;

    // The redesign of one sample: out of line, so the recurrences around it keep their
    // registers.
    [[gnu::noinline]] void design(RideDesign& d, float f, float s, float squealPhase, bool fixed, bool crunching);
    // One sample, drawing its three noise values.
    float sample(float speedIn, float brakeIn, float leanIn, float kerbIn, float snowIn);
    // count samples (at most kMixBlock) into out, with sample i's noise values r, u, w at
    // noise[i * stride].
    void render(float speedIn, float brakeIn, float leanIn, float kerbIn, float snowIn, const float* noise, int stride,
                int count, float* out);
    // A gear change: restarts the thump from phase 0.
    void startThump(float amp, float hz, float noise) {
        thumpAmp = amp, thumpHz = hz, thumpPhase = 0, thumpNoise = noise;
    }
};
