// The three motorbike engines of the mixer, each a physical caricature: combustion pulses at
// the crank angles of a cylinder layout, two exhaust combs, resonant body filters, intake,
// whine, hiss, idle ticks, off-throttle pops and crackle. A block is made in two halves:
// sample by sample the part that draws noise (smoothing, firing, pops, the noise values
// themselves), in the mixer's order of draws; then the rest over the whole block, the pulses
// and combs voice by voice and the filters and output of the three voices side by side. Both
// halves keep one voice a lane of four (the fourth lane idles). No allocation after
// construction.
#pragma once
#include <cstdint>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/biquad.h"

inline constexpr int kEngineVoices = 3;

struct EnginePulse {
    float age = 1e9f, length = 1, amplitude = 0;
};

// The filters of the last redesign with its inputs, bit for bit: a redesign from the same
// inputs takes them as they are.
struct EngineDesignMemo {
    bool made = false;
    uint32_t inputs[5] = {};  // throttle, revs, muffle, redline, layout
    Biquad lowPass[4], bandPass[6];
};

// What one engine keeps between blocks besides its lanes.
struct EngineVoice {
    EngineDesignMemo lastDesign;
    EnginePulse pulses[8];
    int32_t pulseCounter = 0;
    float jitter = 1;
    std::vector<float> comb1, comb2;
    int32_t comb1Index = 0, comb2Index = 0;
    int32_t sampleCounter = 0;  // samples produced, for the filter redesign every 32

    EngineVoice();
};

// A combustion pulse started during the block, in firing order.
struct EngineFiring {
    int32_t sample;
    float length, amplitude;
};

// The filters and the state of the output half. Low-pass and band-pass filters are kept
// apart, to be stepped by kind.
struct EngineLanes {
    enum LowPass { kBodyLow1, kBodyLow2, kPopNoise, kMuffle, kLowPassCount };
    enum BandPass { kResonanceA, kBark, kResonanceB, kIntake, kTick, kHiss, kBandPassCount };
    BiquadLanes lowPass[kLowPassCount], bandPass[kBandPassCount];
    Lanes4 whinePhase1 = {}, whinePhase2 = {};
    Lanes4 dcY = {}, dcX = {};

    // The state words of one lane, to hold a silent voice still while the others run.
    static constexpr int kStateWords = 2 * (int(kLowPassCount) + int(kBandPassCount)) + 4;
    void saveLane(int lane, float* words) const;
    void restoreLane(int lane, const float* words);
};

// One redesign: its sample and inputs, and the ten filters' coefficients in EngineLanes'
// order (made after the noise half, from the inputs).
struct EngineDesign {
    int32_t sample;
    float throttle, revs, muffle;
    Biquad lowPass[EngineLanes::kLowPassCount], bandPass[EngineLanes::kBandPassCount];
};

struct EngineVoices {
    EngineVoice voices[kEngineVoices];
    // The noise half's state: the smoothed inputs, the cycle phase and the levels.
    Lanes4 phase = {}, rpm = {}, throttle = {}, gain = {}, pitch = {1, 1, 1, 1}, muffle = {};
    Lanes4 pop = {}, burst = {}, energy = {}, flash = {}, tick = {}, jitterTimer = {};
    EngineLanes lanes;

    // Writes the sum of the three voices for count samples (at most kMixBlock) into out. The
    // mixer's other voices draw perSample values (at most kOtherRow) after the engines in
    // every sample; they go to others, a row of kOtherRow floats a sample.
    static constexpr int kOtherRow = 8;
    void render(const EngineVoiceParams params[kEngineVoices], int count, float* out, float* others, int perSample);
    // Voice 0 alone for one sample, the others silent (the engine test renders).
    float sample(const EngineVoiceParams& p);

    // The block in progress, voice by voice.
    struct Block {
        EngineVoiceParams p;
        int layout = 0;
        int active = 0;  // samples made before the voice fell silent
        int firingCount = 0, designCount = 0;
        int32_t firstPulse = 0;  // pulseCounter at the block's start
        // The pulses' sum, the excitation and the exhaust's output, sample by sample.
        float sum[kMixBlock] = {}, c[kMixBlock] = {}, y2[kMixBlock] = {};
        EngineDesign designs[kMixBlock / 32 + 1] = {};
        EngineFiring firings[4 * kMixBlock] = {};  // at most four firing phases a sample
    };
    Block block[kEngineVoices];
    // The output half's inputs, sample by sample, one voice a lane (revs is the rpm as the
    // voice uses it, at least 300).
    struct Inputs {
        alignas(16) float ua[kMixBlock][4], ub[kMixBlock][4], c[kMixBlock][4], y2[kMixBlock][4], sum[kMixBlock][4];
        alignas(16) float revs[kMixBlock][4], throttle[kMixBlock][4], gain[kMixBlock][4];
        alignas(16) float tick[kMixBlock][4], pop[kMixBlock][4], burst[kMixBlock][4], flash[kMixBlock][4];
        alignas(16) float energy[kMixBlock][4];
    };
    Inputs in = {};

    // The steps of a block.
    void drawBlock(int count, float* others, int perSample);
    void design(int v, EngineDesign& d);
    void drawVoice(int v, int n, float prev);
    void fire(int v, int n, float prev, float e, float th, float lo);
    void addPulses(int v);
    void runCombs(int v);
    void runLanes(int count, float* out);
    void runSamples(int from, int to, Mask4 live, float* out);
};
