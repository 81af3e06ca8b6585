/*
 * Renders short building-block buffers by three routes: tables of decaying partials, oscillators
 * or noise shaped by curves, and per-sample loops where phase or filter state must carry over from
 * one sample to the next. Times are in seconds from the start of the buffer. No state is kept
 * between calls, so a result depends on the arguments and on where the passed Rng stands. Changing
 * how many values a recipe draws therefore shifts whatever is drawn from that Rng afterwards.
 */
#include "audio/sound_recipes.h"

#include <algorithm>

namespace {
constexpr float kTau = 6.28318530717958647692f;
}

// The numbers are captured by value, so the curve stays usable after this call has returned and
// its parameters are gone.
Curve attackDecay(float a, float d) {
    return [a, d](float t) { return attackDecayAt(t, a, d); };
}
Curve expGlide(float from, float to, float time) {
    return [from, to, time](float t) { return expGlideAt(t, from, to, time); };
}
Curve constant(float v) {
    return [v](float) { return v; };
}

Buffer tine(float f, float T, Rng& rng) {
    return modalBank({{f, 1.0f, T}, {1.002f * f, 0.35f, 0.9f * T}, {4 * f, 0.3f, 0.3f * T}, {10 * f, 0.07f, 0.1f * T}},
                     1.1f * T, 0.0005f, rng);
}

Buffer bell(float f, float T, Rng& rng) {
    return modalBank({{0.5f * f, 0.25f, 1.3f * T},
                      {f, 1.0f, T},
                      {1.003f * f, 0.5f, T},
                      {1.5f * f, 0.25f, 0.6f * T},
                      {2 * f, 0.45f, 0.55f * T},
                      {2.52f * f, 0.18f, 0.4f * T},
                      {3.01f * f, 0.15f, 0.3f * T},
                      {4.1f * f, 0.06f, 0.2f * T}},
                     1.3f * T, 0.0008f, rng);
}

// The ratios 2.756, 5.404 and 8.933 are those of a bar free at both ends; being far from whole
// numbers, they sound struck rather than sung.
Buffer metalBar(float f, float T, Rng& rng, float attack) {
    return modalBank({{f, 0.9f, T},
                      {1.008f * f, 0.35f, T},
                      {2.756f * f, 0.6f, 0.6f * T},
                      {5.404f * f, 0.35f, 0.35f * T},
                      {8.933f * f, 0.15f, 0.2f * T}},
                     1.05f * T, attack, rng);
}

Buffer chime(float f, float T, Rng& rng, float attack) {
    return modalBank({{f, 1.0f, T}, {1.0015f * f, 0.3f, 0.9f * T}, {3.93f * f, 0.2f, 0.28f * T}, {9.2f * f, 0.04f, 0.1f * T}},
                     1.1f * T, attack, rng);
}

Buffer boing(float freq, float centre, float seconds, Rng&) {
    Buffer out = oscillator(
        seconds, kSawtooth, [freq](float t) { return freq * (1 - 0.06f * t); }, attackDecay(0.006f, 0.9f * seconds), 0);
    filterBuffer(
        out, kBandPass,
        [centre](float t) {
            // The wobble's depth is 0.55 of the drifting centre (0.1375 is 0.25 * 0.55) and dies
            // away. For a centre of 450 Hz the first peak, at 1/30 s, is near 683 Hz and the first
            // dip, at 0.1 s, near 266 Hz.
            return centre * (1 + 0.25f * t) +
                   centre * std::sin(kTau * 7.5f * t) * std::exp(-2.6f * t) * (0.55f + 0.1375f * t);
        },
        9);
    return out;
}

Buffer quack(float pitch, Rng& rng) {
    Buffer out = silence(0.26f);
    Svf formant1, formant2, formant3;
    double mainPhase = 0, subPhase = 0;
    float jitter = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = sampleTime(i);
        // The pieces join at 342 Hz: 300 + 1400 * 0.03 on the way in, and the fall starts from
        // there at 0.16 s, reaching about 252 Hz at the end.
        float f = t < 0.03f ? 300 + 1400 * t : t < 0.16f ? 342.0f : 342 - 900 * (t - 0.16f);
        // Low-passed noise, so the pitch wavers instead of hissing. This draw and the one in the
        // source stand in separate statements, which fixes their order.
        jitter += (0.5f * rng.noise() - jitter) * 0.02f;
        const float dt = pitch * f / 44100.0f * (1 + 0.05f * jitter);
        const float source =
            sawWave(float(mainPhase), dt) + 0.35f * sawWave(float(subPhase), dt / 2) + 0.25f * rng.noise();
        mainPhase += dt;
        mainPhase -= std::floor(mainPhase);
        subPhase += dt / 2;
        subPhase -= std::floor(subPhase);
        float voiced = formant1.step(source, 1000 * pitch, 4, kBandPass) +
                       0.8f * formant2.step(source, 1550 * pitch, 5, kBandPass) +
                       0.35f * formant3.step(source, 2750 * pitch, 6, kBandPass);
        float amp = std::min(t / 0.012f, 1.0f) * (t < 0.19f ? 1.0f : std::max(0.0f, 1 - (t - 0.19f) / 0.07f));
        out[i] = voiced * amp;
    }
    saturate(out, 1.6f);
    return out;
}

Buffer explosion(float s, Rng& rng) {
    Buffer out = silence(s + 1.2f);
    mixInto(out, oscillator(s + 1.2f, kSine, expGlide(75 - 15 * s, 28, 0.8f), attackDecay(0.004f, 0.7f * s + 0.9f), 0),
            0, 1.0f);
    mixInto(out,
            filteredNoise(
                s + 1.2f, kLowPass, [s](float t) { return 120 + 4200 * std::exp(-(3.5f - s) * t); }, 0.7f,
                attackDecay(0.001f, 0.5f * s + 0.6f), rng),
            0, 0.9f);
    mixInto(out, click(1.0f, 0.004f, 1500, rng), 0, 0.8f);
    for (int n = 0; n < 40; ++n) {  // debris, crowding towards the start and fading with it
        // Separate declarators are evaluated in order; inside the call's argument list the
        // compiler could choose the order of the draws.
        float u1 = rng.uniform(), u2 = rng.uniform(), u3 = rng.uniform();
        // The power bends even draws towards zero: with s = 1, a draw of 0.5 lands at about 0.4 s
        // of a possible 1.2 s.
        float o = std::pow(u1, 1.6f) * (0.5f * s + 0.7f);
        mixInto(out, click((0.2f + 0.4f * u2) * (1 - o), 0.0008f + 0.0022f * u3, 2500, rng), o, 1.0f);
    }
    saturate(out, 2.2f);
    reverb(out, 0.85f, 0.35f, 0.28f, 1.2f);
    return out;
}

BrassVoices brassVoices(Rng& rng) {
    BrassVoices v;
    for (int k = 0; k < 3; ++k) {
        float u1 = rng.uniform(), u2 = rng.uniform();
        // With u1 at 0.5 the voices sit at 0.996, 1.0 and 1.004 times the note, so the spread is
        // centred on it.
        v.ratio[k] = 0.9992f + 0.004f * float(k - 1) + 0.0016f * u1;
        v.phase[k] = u2;
    }
    return v;
}

Buffer brassNote(float f, float d, const BrassVoices& voices, float b) {
    Buffer out = silence(d + 0.4f);
    auto envelope = [d](float t) {
        float hold = t < d ? 1 - 0.25f * std::min(t / 0.3f, 1.0f) : 0.75f * std::exp(-9 * (t - d));
        return std::min(40 * t, 1.0f) * hold;
    };
    double phase[3] = {voices.phase[0], voices.phase[1], voices.phase[2]};
    // Three sawtooth oscillators, mixed at 0.33 each; they share the vibrato (fading in over
    // 0.4 s) and the envelope, so one pass computes those once per sample.
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = sampleTime(i);
        const float vibrato = 1 + 0.004f * std::sin(kTau * 5.2f * t) * std::min(2.5f * t, 1.0f);
        const float level = envelope(t);
        for (int k = 0; k < 3; ++k) {
            float inc = f * voices.ratio[k] * vibrato / 44100.0f;
            out[i] += 0.33f * (sawWave(float(phase[k]), inc) * level);
            phase[k] += inc;
            phase[k] -= std::floor(phase[k]);
        }
    }
    // A bright blare that mellows.
    filterBuffer(
        out, kLowPass,
        [f, b](float t) {
            float x = t < 0.06f ? t / 0.06f : std::exp(-2.2f * (t - 0.06f));
            // The cutoff scales with the note, so high and low notes brighten alike. For f = 392
            // and b = 1.1 it climbs to about 2868 Hz at 0.06 s, then sinks towards 927 Hz.
            return 300 + f * (1.6f + 4.5f * b * x);
        },
        0.9f);
    saturate(out, 1.4f);
    return out;
}

Buffer brass(float f, float d, Rng& rng, float b) { return brassNote(f, d, brassVoices(rng), b); }

Buffer timpani(float f, Rng& rng) {
    Buffer out = modalBank({{f, 1.0f, 1.4f}, {1.5f * f, 0.5f, 0.9f}, {1.99f * f, 0.35f, 0.7f}, {2.44f * f, 0.2f, 0.5f}},
                           1.6f, 0.002f, rng);
    mixInto(out, filteredNoise(0.08f, kLowPass, constant(900), 0.7f, attackDecay(0.001f, 0.06f), rng), 0, 0.4f);
    return out;
}

Buffer bubble(float f, float d, Rng&) {
    return oscillator(
        d, kSine, [f, d](float t) { return f * (1 + 0.35f * t / d); }, attackDecay(0.001f, d), 0);
}

Buffer click(float a, float d, float cutoff, Rng& rng) {
    return filteredNoise(
        d, kHighPass, constant(cutoff), 0.7f, [a, d](float t) { return a * std::max(0.0f, 1 - t / d); }, rng);
}

Buffer crashCym(float d, Rng& rng) {
    return filteredNoise(
        d, kHighPass, [](float t) { return 5200 - 1800 * std::min(t, 1.0f); }, 0.6f,
        [d](float t) { return attackDecayAt(t, 0.002f, d) * (1 + 0.3f * std::sin(kTau * 7 * t)); }, rng);
}

Buffer swoosh(float d, float fromHz, float toHz, Rng& rng) {
    // The glide is exponential, so at the loudest point, d / 2, the centre is the geometric mean
    // of both ends: about 1082 Hz for 450 to 2600.
    return filteredNoise(
        d, kBandPass, expGlide(fromHz, toHz, d), 1.1f, [d](float t) { return std::pow(halfSine(t, d), 1.6f); }, rng);
}

void soften(Buffer& buffer, float cutoff) { filterBuffer(buffer, kLowPass, constant(cutoff), 0.6f); }
