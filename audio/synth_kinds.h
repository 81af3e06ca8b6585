// The numbered choices of the synthesis: filter modes and oscillator waves of the sound
// bank's blocks, and the kinds of the short events the mixer synthesises live. The event
// variants keep the blocks' numbers where the two mean the same: a noise burst's filter is a
// FilterMode, and a tone sweep's sine and triangle are the oscillator's; a tone sweep has no
// sawtooth, so its square is 2 where the oscillator's is 3.
#pragma once
#include <cstdint>

enum FilterMode : int32_t { kLowPass = 0, kBandPass = 1, kHighPass = 2 };
enum Wave : int32_t { kSine = 0, kTriangle = 1, kSawtooth = 2, kSquare = 3 };

enum SynthEventKind : uint8_t { kNoiseBurst = 0, kToneSweep = 1 };
enum ToneWave : int32_t { kToneSine = kSine, kToneTriangle = kTriangle, kToneSquare = 2 };
