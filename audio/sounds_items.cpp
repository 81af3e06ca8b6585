// The race items' sounds: slicks, shockwave, EMP, golden duck, duck block and decoy box.
#include <cmath>

#include "audio/sound_generators.h"
#include "audio/sound_recipes.h"

namespace {
// Bubbles draw their gain, offset, length and pitch, in that order, before they are made.
void scatterBubbles(Buffer& out, Rng& rng, int count, float lowHz, float firstAt, float spread, float minSeconds,
                    float moreSeconds) {
    for (int n = 0; n < count; ++n) {
        // The draws get names because C++ leaves the order of evaluating function arguments open;
        // drawn inside the calls, they could swap roles between compilers.
        float u1 = rng.uniform(), u2 = rng.uniform(), u3 = rng.uniform(), u4 = rng.uniform();
        // In sOil this gives pitches from 250 up to 700 Hz, starts from 0.02 up to 0.45 s and
        // gains from 0.2 up to 0.45.
        mixInto(out, bubble(lowHz + 450 * u4, minSeconds + moreSeconds * u3, rng), firstAt + spread * u2,
                0.2f + 0.25f * u1);
    }
}
}  // namespace

Buffer sOil(Rng& rng) {
    Buffer out = silence(0.7f);
    mixInto(out, filteredNoise(0.2f, kLowPass, expGlide(1800, 300, 0.15f), 0.7f, attackDecay(0.002f, 0.15f), rng), 0,
            0.7f);
    // The splash takes one noise draw per sample from the same generator first, so changing its
    // length changes every bubble here.
    scatterBubbles(out, rng, 7, 250, 0.02f, 0.43f, 0.025f, 0.035f);
    return out;
}

Buffer sMegaSlick(Rng& rng) {
    Buffer out = silence(1.2f);
    mixInto(out, filteredNoise(0.5f, kLowPass, expGlide(2500, 250, 0.4f), 0.7f, attackDecay(0.003f, 0.4f), rng), 0, 1.0f);
    mixInto(out, filteredNoise(0.4f, kLowPass, expGlide(1600, 250, 0.3f), 0.7f, attackDecay(0.003f, 0.3f), rng), 0.25f,
            0.6f);
    scatterBubbles(out, rng, 16, 200, 0.03f, 0.87f, 0.03f, 0.04f);
    // The reverb follows the last layer so that all of them ring in it; its tail lengthens the
    // buffer by 0.4 s.
    reverb(out, 0.4f, 0.4f, 0.1f, 0.4f);
    return out;
}

Buffer sShockwave(Rng& rng) {
    Buffer out = silence(2.2f);
    // The sub boom.
    mixInto(out, saturated(oscillator(2.0f, kSine, expGlide(60, 24, 1.0f), attackDecay(0.004f, 1.6f), 0), 2.0f), 0,
            1.0f);
    // The cutoff drops from 4620 Hz at the start to about 344 Hz after one second, so the blast
    // dulls as it fades.
    mixInto(out,
            filteredNoise(
                1.4f, kLowPass, [](float t) { return 120 + 4500 * std::exp(-3 * t); }, 0.7f, attackDecay(0.001f, 1.0f),
                rng),
            0, 0.9f);
    mixInto(out, click(1.0f, 0.03f, 1500, rng), 0, 0.8f);
    mixInto(out, filteredNoise(1.4f, kBandPass, expGlide(900, 200, 1.2f), 0.8f, attackDecay(0.02f, 1.2f), rng), 0, 0.3f);
    // The sine factor swings the gain between 0.2 and 1.0 five times a second, which makes the
    // rumble throb.
    mixInto(out,
            filteredNoise(
                2.0f, kLowPass, constant(200), 0.7f,
                [](float t) { return attackDecayAt(t, 0.1f, 1.8f) * (0.6f + 0.4f * std::sin(6.28318531f * 5 * t)); },
                rng),
            0, 0.3f);
    reverb(out, 0.9f, 0.35f, 0.28f, 1.2f);
    return out;
}

Buffer sEmp(Rng& rng) {
    Buffer out = silence(1.4f);
    // The buzz: a saw whose pitch wanders with smoothed noise, through a closing band-pass.
    Buffer buzz = silence(1.2f);
    Svf band;
    float wander = 0;
    double phase = 0;
    for (size_t i = 0; i < buzz.size(); ++i) {
        const float t = sampleTime(i);
        // Each sample moves the value 0.2 % of the way towards fresh noise. It stays within -1..1,
        // so the pitch below stays between 28 and 112 Hz.
        wander += (rng.noise() - wander) * 0.002f;
        const float dt = (70 + 42 * wander) / 44100.0f;
        const float saw = sawWave(float(phase), dt);
        phase += dt;
        phase -= std::floor(phase);
        buzz[i] = band.step(saw, 300 + 4000 * std::exp(-2.5f * t), 2.5f, kBandPass) * attackDecayAt(t, 0.002f, 1.0f);
    }
    // Saturating after the envelope flattens the loud start most and lifts the quiet end by up to
    // about 2.5 times.
    saturate(buzz, 2.5f);
    mixInto(out, buzz, 0, 0.8f);
    for (int n = 0; n < 50; ++n) {  // sparks crowding towards the start and weakening
        float u1 = rng.uniform(), u2 = rng.uniform();
        // The square sets both start and gain: a draw of 0.5 starts at 0.25 s with gain 0.375, so
        // on average half the sparks fall in the first quarter second.
        float o = u1 * u1;
        mixInto(out, click((1 - o) * 0.5f, 0.001f + 0.002f * u2, 3000, rng), o, 1.0f);
    }
    mixInto(out, oscillator(1.1f, kSine, expGlide(2400, 120, 1.0f), attackDecay(0.005f, 1.0f), 0), 0, 0.2f);
    reverb(out, 0.5f, 0.3f, 0.18f, 0.5f);
    return out;
}

Buffer sGDuckLaunch(Rng& rng) {
    Buffer out = silence(1.0f);
    mixInto(out, quack(1.15f, rng), 0, 0.8f);
    mixInto(out, filteredNoise(0.9f, kLowPass, expGlide(200, 3000, 0.3f), 0.8f, attackDecay(0.05f, 0.8f), rng), 0.05f,
            0.6f);
    mixInto(out, filteredNoise(0.8f, kBandPass, constant(5000), 1.0f, attackDecay(0.05f, 0.6f), rng), 0.05f, 0.2f);
    for (int k = 0; k < 6; ++k) {  // sparkles
        float u = rng.uniform();
        mixInto(out, tine(3000 + 2500 * u, 0.2f, rng), 0.1f + 0.05f * float(k), 0.08f);
    }
    reverb(out, 0.5f, 0.3f, 0.12f, 0.4f);
    return out;
}

Buffer sGDuckHit(Rng& rng) {
    Buffer out = explosion(0.2f, rng);
    const float scale[7] = {1568, 1760, 1975.5f, 2349.3f, 2637, 3136, 3520};
    for (int k = 0; k < 20; ++k) {  // glints
        float u1 = rng.uniform(), u2 = rng.uniform(), u3 = rng.uniform();
        // A draw stays below 1, so the index stops at 6; 0.5 picks entry 3, 2349.3 Hz. The jitter
        // of under 0.02 s is smaller than the 0.03 s step, so the glints start in order.
        mixInto(out, tine(scale[int(6.99f * u3)], 0.3f + 0.4f * u2, rng), 0.05f + 0.03f * float(k) + 0.02f * u1, 0.2f);
    }
    mixInto(out, quack(0.9f, rng), 0.15f, 0.7f);
    return out;
}

Buffer sDuckInflate(Rng& rng) {
    Buffer out = silence(1.0f);
    mixInto(out,
            filteredNoise(
                0.9f, kHighPass, constant(2500), 0.7f,
                [](float t) { return std::min(20 * t, 1.0f) * attackDecayAt(t - 0.05f, 0.0001f, 0.8f); }, rng),
            0, 0.5f);
    // A rubbery squeal pumping 23 times a second; its pitch draws a fresh value every sample.
    auto pitch = [&rng](float t) { return 52 + 146.67f * t + 16 * rng.uniform(); };
    // Each cycle lasts about 43 ms: full gain for the first 15 ms, a quarter of it for the rest.
    auto pump = [](float t) { return (std::fmod(23 * t, 1.0f) < 0.35f ? 1.0f : 0.25f) * halfSine(t, 0.75f); };
    Buffer squeal = oscillator(0.75f, kSawtooth, pitch, pump, 0);
    // Filtering after the pump gain has been applied also rounds off the gain's sudden jumps.
    filterBuffer(squeal, kBandPass, constant(900), 4);
    mixInto(out, squeal, 0, 0.35f);
    mixInto(out, oscillator(0.25f, kSine, expGlide(160, 110, 0.2f), attackDecay(0.005f, 0.2f), 0), 0.7f, 0.3f);
    return out;
}

Buffer sDuckBoing(Rng& rng) {
    Buffer out = silence(1.0f);
    mixInto(out, oscillator(0.2f, kSine, expGlide(120, 70, 0.15f), attackDecay(0.003f, 0.15f), 0), 0, 0.8f);
    mixInto(out, boing(70, 300, 0.9f, rng), 0, 0.7f);
    // A chirp with vibrato: the pitch sways between 1040 and 1160 Hz, about four times within its
    // 0.14 s.
    mixInto(out,
            oscillator(
                0.14f, kSine, [](float t) { return 1100 + 60 * std::sin(6.28318531f * 30 * t); },
                attackDecay(0.005f, 0.12f), 0),
            0.02f, 0.2f);
    return out;
}

Buffer sDecoyDrop(Rng& rng) {
    Buffer out = silence(0.5f);
    const float at[3] = {0, 0.13f, 0.21f}, gain[3] = {1, 0.45f, 0.2f};
    // Each knock draws one phase per partial, nine draws in all. The last one starts at 0.21 s and
    // ends near 0.33 s, inside the buffer.
    for (int k = 0; k < 3; ++k)  // three bouncing knocks, each with its own phases
        mixInto(out, modalBank({{230, 0.6f, 0.1f}, {590, 0.4f, 0.07f}, {1320, 0.25f, 0.05f}}, 0.12f, 0.0008f, rng), at[k],
                gain[k]);
    return out;
}
