// Contact, crash, pole, landing and exhaust sounds.
#include <cmath>

#include "audio/sound_generators.h"
#include "audio/sound_recipes.h"

// The band centre climbs from 350 Hz to 1300 Hz at 0.13 s and returns, while the level peaks at
// 0.14 s, so pitch and loudness swell almost together.
Buffer sShoveSwing(Rng& rng) {
    Buffer out = filteredNoise(
        0.3f, kBandPass, [](float t) { return 350 + 950 * halfSine(t, 0.26f); }, 1.2f,
        [](float t) { return std::pow(halfSine(t, 0.28f), 1.5f); }, rng);
    // A low flutter at 28 Hz under the whoosh.
    auto flutter = [](float t) { return (std::fmod(28 * t, 1.0f) < 0.5f ? 1.0f : 0.4f) * halfSine(t, 0.14f); };
    // The gate switches between full and 0.4 level every 18 ms, so just under four pulses fit into
    // 0.14 s. The layer starts 20 ms late and is over before the whoosh.
    mixInto(out, filteredNoise(0.14f, kLowPass, constant(900), 0.7f, flutter, rng), 0.02f, 0.3f);
    return out;
}

// The thump and two noise bursts start together; the metal follows 5 ms later and the rattle 30 ms
// later, so the blow is heard before what it shakes.
Buffer sShoveHit(Rng& rng) {
    Buffer out = silence(0.7f);
    mixInto(out, oscillator(0.25f, kSine, expGlide(95, 50, 0.18f), attackDecay(0.002f, 0.18f), 0), 0, 1.0f);
    mixInto(out, filteredNoise(0.12f, kLowPass, constant(500), 0.7f, attackDecay(0.001f, 0.08f), rng), 0, 0.6f);
    mixInto(out, filteredNoise(0.05f, kBandPass, constant(1600), 1.2f, attackDecay(0.0005f, 0.03f), rng), 0, 0.7f);
    mixInto(out,
            modalBank({{480, 0.3f, 0.25f}, {1270, 0.25f, 0.15f}, {2210, 0.2f, 0.1f}, {3720, 0.12f, 0.07f}}, 0.3f, 0.0008f,
                      rng),
            0.005f, 0.5f);
    // The rattle's gain draws a fresh value every sample, after that sample's noise draw.
    auto rattle = [&rng](float t) {
        // The reference capture matters: filteredNoise draws from the same Rng, and a copy here
        // would repeat its values instead of taking turns with it. Taking the absolute value
        // doubles the 27 Hz sine to about 54 pulses a second, between half and full envelope.
        float v = rng.uniform();
        return attackDecayAt(t, 0.01f, 0.25f) * (1 + std::fabs(std::sin(v + 170 * t))) / 2;
    };
    mixInto(out, filteredNoise(0.3f, kBandPass, constant(2600), 3, rattle, rng), 0.03f, 0.15f);
    saturate(out, 1.5f);
    reverb(out, 0.3f, 0.4f, 0.1f, 0.35f);
    return out;
}

// Only the drop is saturated, before it is mixed, so it gains overtones without distorting the
// metal. The partials at 2200 and 2208 Hz beat 8 times a second.
Buffer sTakedown(Rng& rng) {
    Buffer out = silence(1.2f);
    // A deep falling drop.
    mixInto(out, saturated(oscillator(1.1f, kSine, expGlide(140, 32, 0.7f), attackDecay(0.002f, 0.9f), 0), 1.8f), 0,
            1.0f);
    mixInto(out, filteredNoise(0.06f, kHighPass, constant(1800), 0.7f, attackDecay(0.0002f, 0.04f), rng), 0, 0.7f);
    mixInto(out,
            modalBank({{2200, 0.25f, 0.6f}, {2208, 0.15f, 0.6f}, {3410, 0.2f, 0.45f}, {5180, 0.12f, 0.3f}}, 0.7f, 0.0005f,
                      rng),
            0.01f, 0.35f);
    reverb(out, 0.65f, 0.3f, 0.22f, 0.8f);
    return out;
}

Buffer sCrash(Rng& rng) {
    Buffer out = silence(1.6f);
    mixInto(out, oscillator(0.5f, kSine, expGlide(70, 35, 0.35f), attackDecay(0.002f, 0.35f), 0), 0, 1.0f);
    mixInto(out, filteredNoise(0.2f, kLowPass, constant(1200), 0.7f, attackDecay(0.001f, 0.15f), rng), 0, 0.8f);
    for (int n = 0; n < 7; ++n) {  // scattered thuds
        float u1 = rng.uniform(), u2 = rng.uniform();
        mixInto(out,
                filteredNoise(0.03f, kBandPass, constant(1200 + 3300 * u1), 1.5f, attackDecay(0.0005f, 0.025f), rng),
                0.12f * u2, 0.5f);
    }
    for (int k = 0; k < 6; ++k) {  // debris clanks, each quieter than the last
        float u1 = rng.uniform(), u2 = rng.uniform(), u3 = rng.uniform();
        // c runs from 300 to 900 Hz and T from 0.1 to 0.25 s. The gain step is an eighth of 0.35,
        // so the sixth clank still has about 0.13.
        float c = 300 + 600 * u1, T = 0.1f + 0.15f * u2;
        mixInto(out,
                modalBank({{c, 1.0f, T}, {2.4f * c, 0.6f, 0.7f * T}, {3.9f * c, 0.4f, 0.5f * T}, {5.7f * c, 0.2f, 0.3f * T}},
                          1.1f * T, 0.0006f, rng),
                0.02f + 0.68f * u3, 0.35f - 0.04375f * float(k));
    }
    // The scrape's level follows a slow random walk, one draw per sample after the noise draw.
    float walk = 0;
    auto scrape = [&rng, &walk](float t) {
        // Each call moves 1 % of the way to a fresh noise value, which smooths over some 100
        // samples. walk lives outside the curve so that it lasts from call to call, and the 0.4
        // keeps the scrape from dropping out when walk crosses zero.
        walk += (rng.noise() - walk) * 0.01f;
        return (2 * std::fabs(walk) + 0.4f) * attackDecayAt(t, 0.05f, 1.1f);
    };
    mixInto(out, filteredNoise(1.3f, kBandPass, constant(2200), 2, scrape, rng), 0.1f, 0.25f);
    mixInto(out, filteredNoise(1.3f, kLowPass, constant(500), 0.7f, attackDecay(0.05f, 1.0f), rng), 0.1f, 0.2f);
    for (int n = 0; n < 20; ++n) {  // gravel
        float u1 = rng.uniform(), u2 = rng.uniform();
        mixInto(out, click(0.2f + 0.4f * u2, 0.001f, 5000, rng), 0.05f + 0.55f * u1, 0.3f);
    }
    saturate(out, 1.4f);
    reverb(out, 0.5f, 0.35f, 0.16f, 0.7f);
    return out;
}

Buffer sWhackSwing(Rng& rng) {
    // The band sweeps from 700 Hz up to 3500 Hz at 0.16 s and back.
    Buffer out = filteredNoise(
        0.36f, kBandPass, [](float t) { return 700 * std::pow(5.0f, halfSine(t, 0.32f)); }, 2.5f,
        [](float t) {
            // Squared, so the level is gathered more tightly around 0.16 s than the band sweep and
            // the low layer, which use the plain swell.
            float s = halfSine(t, 0.32f);
            return s * s;
        },
        rng);
    mixInto(out, filteredNoise(0.36f, kLowPass, constant(400), 0.7f, [](float t) { return halfSine(t, 0.32f); }, rng), 0,
            0.25f);
    return out;
}

// The knock comes first, the bar at 2 ms and the twang at 40 ms; the knock's partials are over
// within 0.1 s and leave room for the ringing.
Buffer sBonk(Rng& rng) {
    Buffer out = silence(1.1f);
    mixInto(out,
            modalBank({{420, 0.8f, 0.07f}, {980, 0.5f, 0.05f}, {1720, 0.35f, 0.035f}, {2650, 0.2f, 0.025f}}, 0.1f, 0.0006f,
                      rng),
            0, 1.0f);
    mixInto(out, click(1.0f, 0.003f, 2000, rng), 0, 0.5f);
    mixInto(out, metalBar(620, 0.9f, rng, 0.0008f), 0.002f, 0.55f);
    mixInto(out, boing(92, 450, 0.8f, rng), 0.04f, 0.5f);
    reverb(out, 0.35f, 0.35f, 0.1f, 0.4f);
    return out;
}

Buffer sPoleGrab(Rng& rng) {
    Buffer out = silence(0.5f);
    mixInto(out, metalBar(780, 0.35f, rng, 0.0015f), 0, 0.55f);
    mixInto(out, filteredNoise(0.04f, kBandPass, constant(1200), 1.0f, attackDecay(0.0005f, 0.025f), rng), 0, 0.6f);
    mixInto(out, filteredNoise(0.12f, kBandPass, constant(3000), 4, attackDecay(0.01f, 0.1f), rng), 0.03f, 0.15f);
    reverb(out, 0.3f, 0.4f, 0.08f, 0.3f);
    return out;
}

Buffer sPoleSnap(Rng& rng) {
    Buffer out = silence(0.9f);
    for (int k = 0; k < 10; ++k) {  // the crack: overlapping clicks, fading
        float u = rng.uniform();
        // The clicks are 4.5 ms apart and the random shift is at most 2 ms, so they stay in order;
        // the last has an amplitude of 0.37.
        mixInto(out, click(1 - 0.07f * float(k), 0.0015f, 1500, rng), 0.0045f * float(k) + 0.002f * u, 1.0f);
    }
    mixInto(out, filteredNoise(0.08f, kBandPass, constant(2500), 1.0f, attackDecay(0.0002f, 0.06f), rng), 0, 0.7f);
    mixInto(out, oscillator(0.12f, kSine, expGlide(130, 70, 0.1f), attackDecay(0.001f, 0.1f), 0), 0, 0.5f);
    // Uneven gaps of 0.12, 0.07 and 0.14 s keep the pieces from falling into a rhythm.
    const float pieces[4] = {0.12f, 0.24f, 0.31f, 0.45f};
    for (int k = 0; k < 4; ++k) {  // falling metal pieces
        float u = rng.uniform();
        mixInto(out, metalBar(900 + 1100 * u, 0.25f, rng, 0.0008f), pieces[k], 0.3f - 0.054f * float(k));
    }
    for (int n = 0; n < 12; ++n) {  // splinters
        float u1 = rng.uniform(), u2 = rng.uniform();
        mixInto(out, click(0.2f + 0.3f * u2, 0.001f, 3500, rng), 0.02f + 0.33f * u1, 0.3f);
    }
    reverb(out, 0.35f, 0.35f, 0.1f, 0.4f);
    return out;
}

Buffer sBackfire(Rng& rng) {
    Buffer out = silence(0.25f);
    mixInto(out, click(1.0f, 0.002f, 2000, rng), 0, 1.0f);
    mixInto(out, filteredNoise(0.08f, kBandPass, constant(900), 0.8f, attackDecay(0.0005f, 0.05f), rng), 0, 0.9f);
    mixInto(out, oscillator(0.1f, kSine, expGlide(95, 55, 0.07f), attackDecay(0.001f, 0.07f), 0), 0, 0.7f);
    // The three layers peak together at the start, so this strong drive squashes them into one
    // bang. No reverb follows, which leaves the sound dry.
    saturate(out, 2.5f);
    return out;
}

// The weight comes from the sine falling from 72 to 42 Hz; the two faint partials enter 4 ms late
// and are over within about 0.1 s.
Buffer sLand(Rng& rng) {
    Buffer out = silence(0.45f);
    mixInto(out, oscillator(0.25f, kSine, expGlide(72, 42, 0.18f), attackDecay(0.002f, 0.18f), 0), 0, 1.0f);
    mixInto(out, filteredNoise(0.15f, kLowPass, constant(350), 0.7f, attackDecay(0.001f, 0.12f), rng), 0, 0.5f);
    mixInto(out, filteredNoise(0.06f, kBandPass, constant(900), 1.0f, attackDecay(0.0005f, 0.04f), rng), 0, 0.45f);
    mixInto(out, modalBank({{1150, 0.15f, 0.08f}, {1730, 0.1f, 0.06f}}, 0.1f, 0.0005f, rng), 0.004f, 0.3f);
    saturate(out, 1.3f);
    return out;
}
