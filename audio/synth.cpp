/*
 * Renders sound layers sample by sample and combines them in memory. The generators return new
 * buffers, mixInto adds them to a target that grows as needed, and the filter, saturation and
 * reverb passes rewrite a buffer in place. Random values come from the caller's Rng in sample
 * order, so reordering layers that draw changes the sound. finishSound belongs last, because it
 * scales to the final peak and fades the final end.
 */
#include "audio/synth.h"

#include <algorithm>
#include <cmath>

// ic1 and ic2 carry the signal's history, so each signal needs its own Svf and its samples in
// order. q must not be zero.
float Svf::step(float x, float fc, float q, int mode) {
    if (!(fc >= 20.0f)) fc = 20.0f;  // also NaN
    if (fc > 19845.0f) fc = 19845.0f;
    if (fc != designedFc || q != designedQ) {  // most cutoffs are constant: design once
        designedFc = fc, designedQ = q;
        // The factor is pi / 44100, so 1000 Hz gives g of about 0.0714. The clamp above keeps the
        // tangent clear of its pole at 22050 Hz.
        g = std::tan(fc * 7.1237926e-5f);
        k = 1 / q;
        a1 = 1 / ((g + k) * g + 1);
        a2 = g * a1;
        a3 = g * a2;
    }
    float d = x - ic2;
    float band = a1 * ic1 + a2 * d;
    float low = ic2 + a2 * ic1 + a3 * d;
    ic1 = 2 * band - ic1;
    ic2 = 2 * low - ic2;
    if (mode == kLowPass) return low;
    // Scaling by k keeps the peak gain at 1 whatever q is; the three outputs add up to x.
    if (mode == kBandPass) return k * band;
    return x - k * band - low;
}

namespace {
// Smooths a jump of 2 at the phase wrap: the correction rises from 0 to 1 just before it and from
// -1 to 0 just after. dt must not exceed 0.5, or the two zones overlap.
float blep(float p, float dt) {
    if (p < dt) {
        float x = p / dt;
        return 2 * x - x * x - 1;
    }
    if (p > 1 - dt) {
        float x = (p - 1) / dt;
        return x * x + 2 * x + 1;
    }
    return 0;
}
}  // namespace

float sawWave(float p, float inc) { return (2 * p - 1) - blep(p, std::min(inc, 0.5f)); }

Buffer silence(float seconds) {
    long n = long(seconds * 44100.0f);  // truncation toward zero
    // The extra sample means a buffer is never empty: 0.2 s gives 8821 samples, and a negative
    // length gives one.
    return Buffer(size_t(std::max(n, 0L)) + 1, 0.0f);
}

void mixInto(Buffer& target, const Buffer& source, float at, float gain) {
    size_t off = size_t(std::max(0L, long(at * 44100.0f)));
    // A layer that runs past the end lengthens the target, so a sound's initial silence is only
    // its minimum length.
    if (target.size() < off + source.size()) target.resize(off + source.size(), 0.0f);
    for (size_t i = 0; i < source.size(); ++i) target[off + i] += gain * source[i];
}

Buffer filteredNoise(float seconds, int mode, const Curve& cutoff, float q, const Curve& gain, Rng& rng) {
    Buffer out = silence(seconds);
    Svf f;
    for (size_t i = 0; i < out.size(); ++i) {
        float t = sampleTime(i);
        float fc = cutoff(t);
        float y = f.step(rng.noise(), fc, q, mode);
        out[i] = y * gain(t);
    }
    return out;
}

void filterBuffer(Buffer& buffer, int mode, const Curve& cutoff, float q) {
    Svf f;
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = f.step(buffer[i], cutoff(sampleTime(i)), q, mode);
}

Buffer oscillator(float seconds, int wave, const Curve& frequency, const Curve& gain, float startPhase) {
    Buffer out = silence(seconds);
    double p = startPhase;
    for (size_t i = 0; i < out.size(); ++i) {
        float t = sampleTime(i);
        float inc = frequency(t) / 44100.0f;
        float dt = std::min(inc, 0.5f);
        float P = float(p);
        float v;
        if (wave == kSine) {
            v = std::sin(6.28318530717958647692f * P);
        } else if (wave == kTriangle) {
            v = 1 - 4 * std::fabs(P - 0.5f);
        } else if (wave == kSawtooth) {
            v = sawWave(P, inc);
        } else {
            // The square falls at half a cycle; shifting the phase by half puts that edge at the
            // wrap, where blep can smooth it.
            float p2 = P >= 0.5f ? P - 0.5f : P + 0.5f;
            v = (P < 0.5f ? 1.0f : -1.0f) + blep(P, dt) - blep(p2, dt);
        }
        out[i] = v * gain(t);
        p += inc;
        p -= std::floor(p);
    }
    return out;
}

Buffer modalBank(const std::vector<Partial>& partials, float seconds, float attack, Rng& rng) {
    Buffer out = silence(seconds);
    for (const Partial& pt : partials) {
        // A skipped partial draws no phase, so it leaves the generator where it was.
        if (!(pt.freq > 0) || pt.freq > 19845.0f) continue;
        float w = pt.freq * 1.42475852e-4f;
        float phi = float(rng.next() >> 8) * 3.74507039e-7f;
        // The amplitude falls to a thousandth after t60 seconds, which must be positive.
        float decay = std::exp(-1.56639464e-4f / pt.t60);
        float a = pt.amp;
        float sw = std::sin(w), cw = std::cos(w);
        float s = std::sin(phi), c = std::cos(phi);
        // The attack factor only rises; once it rounds to 1 it stays 1 and needs no exp.
        float rise = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            if (rise < 1) rise = 1 - std::exp(-sampleTime(i) / attack);
            out[i] += a * s * rise;
            // Rotates the sine and cosine pair by w instead of calling sin per sample; s2 holds
            // the new sine because the cosine still needs the old one.
            float s2 = c * sw + s * cw;
            c = c * cw - s * sw;
            s = s2;
            a *= decay;
            if (a < 1e-5f) break;
        }
    }
    return out;
}

void saturate(Buffer& buffer, float drive) {
    // Maps an input of 1 back to 1. A drive of zero would divide by zero.
    float norm = 1 / std::tanh(drive);
    for (float& x : buffer) x = std::tanh(drive * x) * norm;
}

void reverb(Buffer& buffer, float room, float damp, float wet, float tail) {
    buffer.resize(buffer.size() + size_t(std::max(0L, long(tail * 44100.0f))), 0.0f);
    const size_t n = buffer.size();
    Buffer out(n, 0.0f);
    static const int kCombs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static const int kAllpasses[4] = {556, 441, 341, 225};
    // A room of 0.9 gives 0.952; the loop gain must stay below 1 or the combs would grow instead
    // of dying away.
    const float feedback = room * 0.28f + 0.7f;
    for (int len : kCombs) {
        Buffer line(size_t(len), 0.0f);
        size_t index = 0;
        float store = 0;
        for (size_t i = 0; i < n; ++i) {
            float o = line[index];
            store = (1 - damp) * o + damp * store;
            line[index] = buffer[i] * 0.015f + store * feedback;
            out[i] += o;
            if (++index == line.size()) index = 0;
        }
    }
    for (int len : kAllpasses) {
        Buffer line(size_t(len), 0.0f);
        size_t index = 0;
        for (size_t i = 0; i < n; ++i) {
            float o = line[index];
            // The line must store out[i] before the next statement overwrites it.
            line[index] = o * 0.5f + out[i];
            out[i] = o - out[i];
            if (++index == line.size()) index = 0;
        }
    }
    for (size_t i = 0; i < n; ++i) buffer[i] += wet * out[i] * 3;
}

void finishSound(Buffer& buffer) {
    // The floor avoids dividing by zero, so a silent buffer stays silent.
    float peak = 1e-6f;
    for (float x : buffer) peak = std::max(peak, std::fabs(x));
    float scale = 1 / peak;
    for (float& x : buffer) x *= scale;
    size_t n = 1;
    for (size_t i = buffer.size(); i-- > 0;) {
        if (std::fabs(buffer[i]) >= 8e-4f) {
            n = i + 1;
            break;
        }
    }
    buffer.resize(std::max<size_t>(n, 64), 0.0f);
    size_t d = std::min<size_t>(buffer.size(), 352);
    // Fades the last 352 samples, about 8 ms, to exactly zero so the cut end does not click.
    for (size_t j = 0; j < d; ++j) buffer[buffer.size() - 1 - j] *= float(j) / float(d);
}
