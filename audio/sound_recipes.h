// The vocabulary the sound generators are written in: two curve shapes, four modal presets
// (bell-like and metallic partial tables) and the recurring ingredients (boing, quack,
// explosion, brass, timpani, bubble, click, cymbal, swoosh, a gentle low-pass). Every recipe
// draws from the Rng it is given in a fixed order, so a sound is the same on every run.
#pragma once
#include <cmath>

#include "audio/synth.h"

// 0 before t = 0, a linear rise to 1 over a seconds, then -60 dB after d more seconds.
inline float attackDecayAt(float t, float a, float d) {
    if (t < 0) return 0;
    if (t < a) return t / a;
    return std::exp(-6.9078f * (t - a) / d);
}
// from * (to / from)^(t / time), held at `to` after time.
inline float expGlideAt(float t, float from, float to, float time) {
    float c = t / time;
    c = c < 0 ? 0 : c > 1 ? 1 : c;
    return from * std::pow(to / from, c);
}
Curve attackDecay(float a, float d);
Curve expGlide(float from, float to, float time);
Curve constant(float v);
// sin(pi t / length) inside (0, length), 0 outside: the swell of a swoosh or a swing.
inline float halfSine(float t, float length) { return t > 0 && t < length ? std::sin(3.14159265358979f * t / length) : 0; }

// Modal presets: one partial table each, one phase draw per partial.
Buffer tine(float freq, float t60, Rng& rng);
Buffer bell(float freq, float t60, Rng& rng);
Buffer metalBar(float freq, float t60, Rng& rng, float attack);
Buffer chime(float freq, float t60, Rng& rng, float attack);

// A comic twang: a falling saw through a wobbling formant. Draws nothing.
Buffer boing(float freq, float centre, float seconds, Rng& rng);
// A 0.26 s duck quack at the given pitch factor; two draws per sample.
Buffer quack(float pitch, Rng& rng);
// Sub boom, blast, crack and debris; size + 1.2 s plus a 1.2 s reverb tail.
Buffer explosion(float size, Rng& rng);
// A three-voice brass note of `seconds` with its 0.4 s release.
Buffer brass(float freq, float seconds, Rng& rng, float brightness);
// The same in two steps: the voices' detunes and start phases are all a note draws, so a
// note can be rendered later, or on another thread, from its drawn voices.
struct BrassVoices {
    float ratio[3] = {1, 1, 1}, phase[3] = {0, 0, 0};
};
BrassVoices brassVoices(Rng& rng);
Buffer brassNote(float freq, float seconds, const BrassVoices& voices, float brightness);
Buffer timpani(float freq, Rng& rng);
// A sine blip rising by 35 % over its length. Draws nothing.
Buffer bubble(float freq, float seconds, Rng& rng);
// A high-passed noise burst falling linearly to silence.
Buffer click(float amplitude, float seconds, float cutoff, Rng& rng);
Buffer crashCym(float seconds, Rng& rng);
// Band-passed noise gliding from one centre to another under a half-sine swell.
Buffer swoosh(float seconds, float fromHz, float toHz, Rng& rng);
// A layer saturated before it is mixed.
inline Buffer saturated(Buffer layer, float drive) {
    saturate(layer, drive);
    return layer;
}
// A fixed gentle low-pass (Q 0.6), in place.
void soften(Buffer& buffer, float cutoff);
