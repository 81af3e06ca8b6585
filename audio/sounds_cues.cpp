// Pickups, boosts, race cues and the interface sounds.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#include "audio/sound_generators.h"
#include "audio/sound_recipes.h"

namespace {
constexpr float kTau = 6.28318530717958647692f;
}

// A sine and a triangle an octave above it rise by the same factor, 760 / 300 = 1520 / 600, so
// they stay an octave apart throughout. The two chimes enter during that rise, at 0.05 and 0.1 s.
Buffer sNitroOrb(Rng& rng) {
    Buffer out = silence(0.8f);
    mixInto(out, swoosh(0.2f, 450, 2600, rng), 0, 0.22f);
    mixInto(out, oscillator(0.14f, kSine, expGlide(300, 760, 0.12f), attackDecay(0.006f, 0.12f), 0), 0, 0.42f);
    mixInto(out, oscillator(0.14f, kTriangle, expGlide(600, 1520, 0.12f), attackDecay(0.006f, 0.1f), 0), 0, 0.08f);
    mixInto(out, chime(880, 0.42f, rng, 0.0018f), 0.05f, 0.5f);
    mixInto(out, chime(1174.66f, 0.5f, rng, 0.0018f), 0.1f, 0.55f);
    for (float note : {1174.66f, 1479.98f}) {
        float u = rng.uniform();
        mixInto(out, oscillator(0.6f, kSine, constant(note), attackDecay(0.02f, 0.5f), u), 0.1f, 0.045f);
    }
    soften(out, 7500);
    reverb(out, 0.45f, 0.35f, 0.16f, 0.45f);
    return out;
}

Buffer sItemBox(Rng& rng) {
    Buffer out = silence(1.0f);
    mixInto(out, modalBank({{190, 0.8f, 0.08f}, {470, 0.4f, 0.05f}, {1100, 0.12f, 0.03f}}, 0.12f, 0.002f, rng), 0, 0.7f);
    mixInto(out, filteredNoise(0.09f, kLowPass, expGlide(2200, 500, 0.08f), 0.7f, attackDecay(0.002f, 0.07f), rng), 0,
            0.35f);
    // The notes follow 42 ms apart, the last at 0.228 s with a gain of 0.34, and lead into the
    // chord at 0.3 s.
    const float arpeggio[5] = {587.33f, 739.99f, 880, 987.77f, 1174.66f};
    for (int k = 0; k < 5; ++k)
        mixInto(out, chime(arpeggio[k], 0.16f, rng, 0.0012f), 0.06f + 0.042f * float(k), 0.26f + 0.02f * float(k));
    mixInto(out, chime(880, 0.75f, rng, 0.0018f), 0.3f, 0.42f);
    mixInto(out, chime(1174.66f, 0.85f, rng, 0.0018f), 0.3f, 0.5f);
    mixInto(out, chime(1479.98f, 0.6f, rng, 0.0018f), 0.34f, 0.2f);
    mixInto(out, swoosh(0.25f, 900, 3500, rng), 0.27f, 0.1f);
    soften(out, 7000);
    reverb(out, 0.5f, 0.35f, 0.17f, 0.5f);
    return out;
}

// The noise puff, the falling sine and the low thud all start at 0 and cover the 0.12 s before the
// roar is heard.
Buffer sNitroFire(Rng& rng) {
    Buffer out = silence(1.1f);
    mixInto(out, filteredNoise(0.12f, kBandPass, constant(2400), 0.8f, attackDecay(0.002f, 0.1f), rng), 0, 0.22f);
    mixInto(out, oscillator(0.4f, kSine, expGlide(85, 40, 0.35f), attackDecay(0.004f, 0.35f), 0), 0, 0.9f);
    mixInto(out, filteredNoise(0.3f, kLowPass, constant(380), 0.7f, attackDecay(0.002f, 0.25f), rng), 0, 0.4f);
    // The roar: silent for 0.12 s, then its cutoff opens to about 1300 Hz and closes again.
    mixInto(out,
            filteredNoise(
                1.0f, kLowPass, [](float t) { return 250 + 1800 * (1 - std::exp(-6 * t)) * std::exp(-1.2f * t); }, 0.8f,
                [](float t) { return std::min(t / 0.12f, 1.0f) * attackDecayAt(t - 0.12f, 0.0001f, 0.85f); }, rng),
            0, 0.55f);
    soften(out, 6000);
    reverb(out, 0.3f, 0.4f, 0.1f, 0.35f);
    return out;
}

Buffer sBoostPad(Rng& rng) {
    Buffer out = silence(0.8f);
    mixInto(out, oscillator(0.2f, kSine, expGlide(120, 55, 0.16f), attackDecay(0.003f, 0.16f), 0), 0, 0.7f);
    for (float root : {146.83f, 220.0f}) {
        for (float detune : {0.995f, 1.005f}) {
            float u = rng.uniform();
            // Each root sounds as two saws 1 % apart, which beat about 1.5 times a second at
            // 146.83 Hz and 2.2 times at 220 Hz.
            float base = root * detune;
            Buffer layer = oscillator(
                0.5f, kSawtooth, [base](float t) { return base * (1 + 0.35f * t); }, attackDecay(0.01f, 0.4f), u);
            filterBuffer(layer, kLowPass, expGlide(500, 2600, 0.4f), 1.1f);
            mixInto(out, layer, 0, 0.14f);
        }
    }
    mixInto(out, swoosh(0.55f, 300, 3200, rng), 0.02f, 0.45f);
    // The order matters: the low-pass follows the saturation so that it also tames the overtones
    // the drive adds, and the reverb comes last, outside the distortion.
    saturate(out, 1.2f);
    soften(out, 8000);
    reverb(out, 0.35f, 0.4f, 0.1f, 0.35f);
    return out;
}

Buffer sIceRing(Rng& rng) {
    Buffer out = silence(1.8f);
    mixInto(out, swoosh(0.5f, 500, 3500, rng), 0, 0.4f);
    mixInto(out, oscillator(0.5f, kSine, expGlide(70, 42, 0.4f), attackDecay(0.01f, 0.4f), 0), 0, 0.45f);
    for (int n = 0; n < 12; ++n) {  // icy clicks, weaker the later they come
        float u1 = rng.uniform(), u2 = rng.uniform();
        float o = 0.15f * u1;
        mixInto(out, click((0.2f + 0.4f * u2) * (1 - o / 0.2f), 0.0008f, 4000, rng), o, 0.15f);
    }
    // Glints start at the top of the scale and wander down it.
    const float scale[7] = {1174.66f, 1318.51f, 1479.98f, 1760, 1975.54f, 2349.32f, 2637.02f};
    for (int k = 0; k < 12; ++k) {
        float u1 = rng.uniform(), u2 = rng.uniform(), u3 = rng.uniform(), u4 = rng.uniform();
        // int() cuts towards zero, so for k = 0 any value between -1 and 1 gives index 6, the top
        // note. For k = 11 the sum runs from 4.5 to 6.5, giving index 2, 1 or 0.
        int index = std::clamp(6 - int(2 * u1 - 1 + 0.5f * float(k)), 0, 6);
        float note = scale[index];
        float T = 0.5f + 0.5f * u4;
        Buffer glint = modalBank({{note, 1.0f, T},
                                  {1.0035f * note, 0.6f, T},
                                  {2.61f * note, 0.35f, 0.45f * T},
                                  {4.93f * note, 0.18f, 0.25f * T},
                                  {7.9f * note, 0.08f, 0.15f * T}},
                                 1.05f * T, 0.0003f, rng);
        mixInto(out, glint, 0.03f * float(k + 1) + 0.01f * u3, 0.091f + 0.039f * u2);
    }
    for (float root : {587.33f, 880.0f, 1174.66f, 1479.98f}) {
        for (float detune : {0.997f, 1.003f}) {
            // Each root is a pair 0.6 % apart, beating about 3.5 times a second at 587.33 Hz and
            // 8.9 times at 1479.98 Hz, which makes the held chord shimmer.
            float u = rng.uniform();
            mixInto(out, oscillator(1.3f, kSine, constant(root * detune), attackDecay(0.1f, 1.1f), u), 0.05f, 0.045f);
        }
    }
    soften(out, 8000);
    reverb(out, 0.8f, 0.25f, 0.28f, 0.9f);
    return out;
}

Buffer sFireRing(Rng& rng) {
    Buffer out = silence(1.4f);
    mixInto(out,
            filteredNoise(
                1.2f, kLowPass, [](float t) { return 300 + 1300 * halfSine(t, 0.7f); }, 0.8f,
                attackDecay(0.04f, 0.9f), rng),
            0, 0.9f);
    for (int n = 0; n < 22; ++n) {  // crackles
        float u1 = rng.uniform(), u2 = rng.uniform();
        // The power crowds the crackles towards the start: a draw of 0.5 lands at about 0.34 s of
        // a possible 0.9 s.
        float o = 0.9f * std::pow(u1, 1.4f);
        mixInto(out, click(0.15f + 0.35f * u2, 0.0015f, 2000, rng), o, 0.3f);
    }
    mixInto(out, oscillator(0.5f, kSine, expGlide(60, 40, 0.4f), attackDecay(0.01f, 0.4f), 0), 0, 0.55f);
    saturate(out, 1.3f);
    soften(out, 6000);
    reverb(out, 0.55f, 0.35f, 0.14f, 0.6f);
    return out;
}

Buffer sTrick(Rng& rng) {
    Buffer out = silence(0.8f);
    const float notes[4] = {587.33f, 739.99f, 880, 1174.66f};
    for (int k = 0; k < 4; ++k) mixInto(out, chime(notes[k], 0.45f, rng, 0.0018f), 0.05f * float(k), 0.36f);
    mixInto(out, swoosh(0.25f, 700, 2600, rng), 0, 0.14f);
    soften(out, 7500);
    reverb(out, 0.5f, 0.35f, 0.18f, 0.45f);
    return out;
}

Buffer sLap(Rng& rng) {
    Buffer out = silence(1.4f);
    mixInto(out, bell(587.33f, 0.9f, rng), 0, 0.55f);
    mixInto(out, bell(880, 1.0f, rng), 0.13f, 0.55f);
    mixInto(out, chime(1174.66f, 0.6f, rng, 0.0018f), 0.13f, 0.2f);
    soften(out, 7000);
    reverb(out, 0.6f, 0.35f, 0.2f, 0.6f);
    return out;
}

Buffer sBeep(float f, float d, Rng& rng) {
    auto envelope = [d](float t) {
        // For d of 0.01 s or more both branches give 0.75 at t = d, so the release begins without
        // a step; after the extra 0.3 s it has fallen to about 0.003.
        float shape = t < d ? 1 - 0.25f * t / std::max(d, 0.01f) : 0.75f * std::exp(-18 * (t - d));
        return std::min(t / 0.008f, 1.0f) * shape;
    };
    Buffer out = oscillator(d + 0.3f, kSine, constant(f), envelope, 0);
    mixInto(out, oscillator(d + 0.3f, kTriangle, constant(2 * f), envelope, 0), 0, 0.18f);
    mixInto(out, chime(2 * f, 0.3f, rng, 0.0018f), 0, 0.25f);
    // The swoosh draws noise, so a long beep takes more from the Rng than a short one; the chord's
    // oscillators start at phase 0 and draw nothing.
    if (d > 0.3f) {  // the start beep: a major chord over it and a swoosh
        for (float ratio : {1.25f, 1.5f, 2.0f})
            mixInto(out, oscillator(d + 0.3f, kSine, constant(f * ratio), envelope, 0), 0, 0.35f);
        mixInto(out, swoosh(0.4f, 600, 3000, rng), 0, 0.15f);
    }
    soften(out, 5000);
    reverb(out, 0.45f, 0.4f, 0.12f, 0.35f);
    return out;
}

Buffer sTick(Rng& rng) {
    Buffer out = modalBank({{1180, 0.6f, 0.05f}, {2900, 0.12f, 0.02f}}, 0.08f, 0.0012f, rng);
    soften(out, 5000);
    return out;
}

Buffer sUiHover(Rng& rng) {
    Buffer out = modalBank({{1250, 0.5f, 0.025f}, {3050, 0.08f, 0.01f}}, 0.05f, 0.0015f, rng);
    soften(out, 5000);
    return out;
}

Buffer sUiClick(Rng& rng) {
    // 2308.207 is 3.93 * 587.33, the ratio of the third partial in chime, which keeps the click
    // close to the pickup sounds in colour.
    Buffer out = modalBank({{587.33f, 0.6f, 0.06f}, {2308.207f, 0.12f, 0.02f}}, 0.09f, 0.0015f, rng);
    mixInto(out, oscillator(0.08f, kSine, expGlide(880, 1174.66f, 0.06f), attackDecay(0.004f, 0.06f), 0), 0, 0.3f);
    soften(out, 6000);
    return out;
}

Buffer sFinish(Rng& rng) {
    Buffer out = silence(2.2f);
    const float notes[4] = {1046.5f, 1318.5f, 1568, 2093};
    for (int k = 0; k < 4; ++k) mixInto(out, bell(notes[k], 1.4f, rng), 0.11f * float(k), 0.5f);
    // The first three notes are struck again together at 0.5 s, 0.17 s after the top note, which
    // is still ringing and completes the chord.
    for (int k = 0; k < 3; ++k) mixInto(out, bell(notes[k], 1.6f, rng), 0.5f, 0.3f);
    reverb(out, 0.7f, 0.3f, 0.25f, 0.8f);
    return out;
}

namespace {
struct Layer {
    // May be empty while the layer is listed; a job's result then takes its place before mixing.
    Buffer buffer;
    float at = 0, gain = 0;
};

// Layers that draw nothing while they are made (their draws are taken, or skipped over, before
// they are handed in), made on two helper threads and, at finish, on the calling thread too.
struct LayerJobs {
    std::vector<std::function<Buffer()>> make;
    // Slot i holds the result of make[i]. The vector is sized before the helpers start and each
    // index is taken once, so the threads write to separate slots without a lock.
    std::vector<Buffer> made;
    std::atomic<size_t> next{0};
    std::thread helpers[2];

    void work() {
        // next++ hands out the old value atomically, so no two threads get the same job. A worker
        // leaves once its index is past the end, so next finishes above make.size().
        for (size_t i = next++; i < make.size(); i = next++) made[i] = make[i]();
    }
    // Every job must be in make before this call, because the helpers read the vector while they
    // run. They also hold the object's address, so it must stay where it is.
    void start() {
        made.resize(make.size());
        for (std::thread& t : helpers) {
            try {
                t = std::thread([this] { work(); });
            } catch (const std::system_error&) {
                break;  // finish() makes whatever is left
            }
        }
    }
    // Must run before the object is destroyed, as a std::thread still joinable then ends the
    // program. The caller works until no job is left to take, but helpers may still be busy with
    // theirs; only after the joins can all of made be read.
    void finish() {
        work();
        for (std::thread& t : helpers)
            if (t.joinable()) t.join();
    }
};
}  // namespace

Buffer sWin(Rng& rng) {
    Buffer out = silence(4.8f);
    mixInto(out, oscillator(0.9f, kSine, expGlide(95, 38, 0.5f), attackDecay(0.003f, 0.7f), 0), 0, 0.9f);
    mixInto(out, crashCym(2.4f, rng), 0, 0.13f);

    // Every layer is mixed in its place in the recipe's order, so the result is that of one
    // thread; the costly layers that need no draws of their own are made beside the rest.
    // The 18 brass notes draw only their voices, one after another.
    std::vector<Layer> brass;
    LayerJobs brassJobs;
    // Takes the note's draws now and puts off the rendering. The layer and the job are pushed
    // together so that they share an index, and [=] copies the voices and numbers because the job
    // runs after this call has returned.
    auto addBrass = [&](float freq, float seconds, float brightness, float at, float gain) {
        BrassVoices voices = brassVoices(rng);
        brass.push_back({{}, at, gain});
        brassJobs.make.push_back([=] { return brassNote(freq, seconds, voices, brightness); });
    };
    for (float note : {261.63f, 329.63f, 392.0f, 523.25f}) addBrass(note, 0.2f, 1.2f, 0, 0.5f);
    const float fanfare[3] = {392, 440, 493.88f};
    for (int k = 0; k < 3; ++k) {
        // The fanfare notes fall at 0.32, 0.43 and 0.54 s, each doubled an octave lower, and step
        // up to the held chord at 0.66 s.
        float at = 0.32f + 0.11f * float(k);
        addBrass(fanfare[k], 0.09f, 0.9f, at, 0.6f);
        addBrass(fanfare[k] / 2, 0.09f, 0.7f, at, 0.35f);
    }
    // 391.995 beside 392: a slightly detuned doubling of the fifth.
    for (float note : {261.63f, 329.63f, 392.0f, 523.25f, 659.25f, 391.995f}) addBrass(note, 1.9f, 1.1f, 0.66f, 0.4f);
    addBrass(130.82f, 1.9f, 0.6f, 0.66f, 0.3f);
    brassJobs.start();

    std::vector<Layer> layers;
    // The two strikes are 40 ms apart, so the first acts as a grace note to the one that lands
    // with the chord.
    layers.push_back({timpani(65.41f, rng), 0.62f, 0.7f});
    layers.push_back({timpani(65.41f, rng), 0.66f, 0.9f});
    layers.push_back({crashCym(3.0f, rng), 0.66f, 0.15f});
    const float bells[8] = {1046.5f, 1318.5f, 1568, 2093, 1568, 2093, 2637, 3136};
    for (int k = 0; k < 8; ++k) layers.push_back({bell(bells[k], 1.3f, rng), 0.9f + 0.085f * float(k), 0.16f});
    for (int n = 0; n < 14; ++n) {  // sparkles
        float u1 = rng.uniform(), u2 = rng.uniform();
        layers.push_back({tine(2093 * std::exp2(u2), 0.6f, rng), 1.7f + 1.4f * u1, 0.05f});
    }
    // Crowd: six swelling, wandering voices. Each draws one value per sample of its noise and
    // nothing else, so it starts from a copy of the generator, which then skips its draws.
    const size_t firstCrowd = layers.size();
    LayerJobs crowdJobs;
    for (int n = 0; n < 6; ++n) {
        float u1 = rng.uniform(), u2 = rng.uniform(), u3 = rng.uniform();
        float c = 500 + 1100 * u1, r = 3 + 4 * u2, p = kTau * u3;
        layers.push_back({{}, 0.55f, 0.09f});
        // from is copied after this voice's three draws and before the skip, so it stands just
        // where the noise begins. The job copies it once more because a captured value is const
        // there, while the noise needs an Rng it can advance.
        crowdJobs.make.push_back([c, r, p, from = rng] {
            Rng own = from;
            return filteredNoise(
                3.6f, kBandPass, [c, p](float t) { return c * (1 + 0.15f * std::sin(kTau * 0.7f * t + p)); }, 2.5f,
                [r, p](float t) { return halfSine(t, 3.6f) * (0.75f + 0.25f * std::sin(kTau * r * t + p)); }, own);
        });
        // The skip must equal the job's draws, one for each sample of its 3.6 s, about 158760 at
        // 44100 Hz. If either length changes the other must follow, or the later voices and the
        // applause would get different values.
        rng.skip(uint32_t(silence(3.6f).size()));
    }
    crowdJobs.start();
    for (int n = 0; n < 70; ++n) {  // applause
        float u = rng.uniform();
        layers.push_back({filteredNoise(0.03f, kBandPass, constant(1500), 1.2f, attackDecay(0.0008f, 0.025f), rng),
                          0.8f + 2.6f * u, 0.05f});
    }

    crowdJobs.finish();
    brassJobs.finish();
    // Float sums depend on their order, so mixing goes by index on this thread and not by which
    // job ended first.
    for (size_t i = 0; i < brass.size(); ++i) mixInto(out, brassJobs.made[i], brass[i].at, brass[i].gain);
    for (size_t i = 0; i < crowdJobs.made.size(); ++i) layers[firstCrowd + i].buffer = std::move(crowdJobs.made[i]);
    for (const Layer& l : layers) mixInto(out, l.buffer, l.at, l.gain);
    reverb(out, 0.82f, 0.35f, 0.3f, 1.4f);
    return out;
}
