// The building blocks of every synthesised sound: mono float buffers at 44100 Hz, made,
// filtered, combined and finished in a fixed order so a sound comes out the same on every run.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "audio/synth_kinds.h"

using Buffer = std::vector<float>;
// Called once per sample, in order, with the time in seconds from the start of the buffer.
using Curve = std::function<float(float)>;

// The synthesis generator: one per sound, never shared with the game or the mixer.
struct Rng {
    uint32_t x = 0;
    uint32_t next() { return x = x * 1664525u + 1013904223u; }
    float uniform() { return float(next() >> 8) * (1.0f / 16777216.0f); }       // [0, 1)
    float noise() { return float(next() >> 8) * (1.0f / 8388608.0f) - 1.0f; }   // [-1, 1)
    // The state n draws later, in a few steps: a layer whose draw count is known can start
    // from it while another thread still makes the layers before it.
    void skip(uint32_t n) {
        uint32_t mul = 1664525u, add = 1013904223u, totalMul = 1, totalAdd = 0;
        for (; n; n >>= 1) {
            if (n & 1) totalMul *= mul, totalAdd = totalAdd * mul + add;
            add *= mul + 1;
            mul *= mul;
        }
        x = totalMul * x + totalAdd;
    }
};

struct Partial {
    float freq = 0, amp = 0, t60 = 0;
};


// Time of sample i in single precision.
inline float sampleTime(size_t i) { return float(i) * (1.0f / 44100.0f); }

// The trapezoidal state-variable filter behind filteredNoise and filterBuffer. The sounds
// with a sample loop of their own (the quack's formants, the EMP's buzz) step it directly.
struct Svf {
    float ic1 = 0, ic2 = 0;
    float designedFc = -1, designedQ = 0, g = 0, k = 0, a1 = 0, a2 = 0, a3 = 0;
    // One sample through the filter; the cutoff is clamped to 20..19845 Hz (NaN gives 20).
    float step(float x, float fc, float q, int mode);
};

// The oscillator's sawtooth at phase p (cycles, 0..1) advancing by inc cycles per sample,
// with the two-sample step correction.
float sawWave(float p, float inc);

Buffer silence(float seconds);
void mixInto(Buffer& target, const Buffer& source, float at, float gain);
Buffer filteredNoise(float seconds, int mode, const Curve& cutoff, float q, const Curve& gain, Rng& rng);
void filterBuffer(Buffer& buffer, int mode, const Curve& cutoff, float q);
Buffer oscillator(float seconds, int wave, const Curve& frequency, const Curve& gain, float startPhase);
Buffer modalBank(const std::vector<Partial>& partials, float seconds, float attack, Rng& rng);
void saturate(Buffer& buffer, float drive);
void reverb(Buffer& buffer, float room, float damp, float wet, float tail);
void finishSound(Buffer& buffer);
