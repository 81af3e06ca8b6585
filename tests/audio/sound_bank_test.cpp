#include "audio/sound_bank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "audio/audio_engine.h"
#include "audio/sound_generators.h"
#include "audio/sound_recipes.h"

namespace {
const SoundBank& bank() {
    static const SoundBank b = [] {
        SoundBank s;
        buildSoundBank(s);
        return s;
    }();
    return b;
}

Rng seededFor(int id) { return Rng{uint32_t(id + 1) * 0x9E3779B9u}; }

// The buffer length a recipe gives before finishSound: its canvas plus its reverb tails.
size_t canvasPlusTail(float canvas, float tail) { return silence(canvas).size() + size_t(tail * 44100.0f); }

// Magnitude of the frequency hz in n samples from `from`, under a Hann window.
double magnitudeAt(const Buffer& b, size_t from, size_t n, double hz) {
    std::complex<double> sum = 0;
    for (size_t i = 0; i < n; ++i) {
        double w = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n - 1));
        sum += w * double(b[from + i]) * std::polar(1.0, -2 * M_PI * hz * double(i) / 44100.0);
    }
    return std::abs(sum);
}

double bandEnergy(const Buffer& b, size_t from, size_t n, double lo, double hi) {
    double e = 0;
    for (double hz = lo; hz <= hi; hz += 50) e += std::pow(magnitudeAt(b, from, n, hz), 2);
    return e;
}

struct Expected {
    size_t untrimmed;  // samples before finishSound
    size_t length;     // finished length: the regression baseline
    double energy;     // sum of squares of the finished samples: the regression baseline
};

// Canvas and reverb tail of every recipe; item_box, lap and finish grow past their canvas
// because a ringing layer starts late. The finished lengths and energies are a baseline taken
// from this implementation: change them only on purpose, when a recipe is meant to change.
const Expected kExpected[kSoundIdCount] = {
    {canvasPlusTail(0.8f, 0.45f), 48190, 857.930727},    // nitro_orb
    {silence(0.935f).size() + 13230 + 22050, 60730, 919.71112},  // item_box: a chime of 0.935 s at 0.3 s
    {canvasPlusTail(1.1f, 0.35f), 37100, 644.51989},     // nitro_fire
    {canvasPlusTail(0.8f, 0.35f), 43124, 495.350925},    // boost_pad
    {canvasPlusTail(0.3f, 0), 12249, 498.176218},        // shove_swing
    {canvasPlusTail(0.7f, 0.35f), 33370, 563.116358},    // shove_hit
    {canvasPlusTail(1.2f, 0.8f), 78146, 1401.49301},     // takedown
    {canvasPlusTail(1.6f, 0.7f), 71093, 1293.54925},     // crash
    {canvasPlusTail(0.26f, 0.25f), 22492, 1117.87792},   // quack
    {canvasPlusTail(0.36f, 0), 14044, 521.633625},       // whack_swing
    {canvasPlusTail(1.1f, 0.4f), 38405, 325.61385},      // bonk
    {canvasPlusTail(0.5f, 0.3f), 24127, 189.385088},     // pole_grab
    {canvasPlusTail(0.9f, 0.4f), 33000, 66.011813},      // pole_snap
    {canvasPlusTail(1.8f, 0.9f), 116129, 1843.45844},    // ice_ring
    {canvasPlusTail(1.4f, 0.6f), 60009, 1100.74023},     // fire_ring
    {canvasPlusTail(0.8f, 0.45f), 52347, 989.388657},    // trick
    {silence(1.3f).size() + 5733 + 26460, 63827, 889.022797},  // lap: a 1.3 s bell at 0.13 s
    {canvasPlusTail(0.44f, 0.35f), 34827, 1255.13942},   // count
    {canvasPlusTail(0.75f, 0.35f), 48511, 2315.18372},   // go
    {canvasPlusTail(0.08f, 0), 2397, 115.104879},        // tick
    {canvasPlusTail(0.7f, 0), 20070, 505.960153},        // oil
    {canvasPlusTail(1.2f, 0.4f), 67178, 833.65927},      // mega_slick
    {canvasPlusTail(2.2f, 1.2f), 149941, 2365.35081},    // shockwave
    {canvasPlusTail(1.4f, 0.5f), 49181, 157.538691},     // emp
    {canvasPlusTail(1.0f, 0.4f), 51839, 886.745949},     // gduck_launch
    {canvasPlusTail(1.4f, 1.2f), 114661, 3093.94412},    // gduck_hit: the explosion's buffer
    {canvasPlusTail(1.0f, 0), 39691, 593.215081},        // duck_inflate
    {canvasPlusTail(1.0f, 0), 29609, 400.577836},        // duck_boing
    {canvasPlusTail(0.5f, 0), 12598, 122.104291},        // decoy_drop
    {canvasPlusTail(1.7f, 1.2f), 127880, 4836.32607},    // decoy_boom
    {canvasPlusTail(0.25f, 0), 3297, 249.975153},        // backfire
    {canvasPlusTail(0.45f, 0), 8728, 509.397236},        // land
    {canvasPlusTail(0.05f, 0), 1264, 79.0365387},        // ui_hover
    {canvasPlusTail(0.09f, 0), 2875, 75.7399347},        // ui_click
    {silence(2.08f).size() + 22050 + 35280, 98892, 1948.39123},  // finish: 2.08 s bells at 0.5 s
    {canvasPlusTail(4.8f, 1.4f), 224097, 6679.20412},    // win
};
}  // namespace

TEST(SoundBank, EverySoundHasItsRecipeLengthAPeakOfOneAndAFadedEnd) {
    ASSERT_EQ(bank().size(), size_t(kSoundIdCount));
    for (int id = 0; id < kSoundIdCount; ++id) {
        SCOPED_TRACE(soundNames[id]);
        Rng rng = seededFor(id);
        EXPECT_EQ(synthesiseSound(id, rng).size(), kExpected[id].untrimmed);
        const std::vector<float>& s = bank()[size_t(id)];
        ASSERT_GE(s.size(), 64u);
        EXPECT_LE(s.size(), kExpected[id].untrimmed);
        float peak = 0;
        double energy = 0;
        for (float x : s) {
            ASSERT_TRUE(std::isfinite(x));
            peak = std::max(peak, std::fabs(x));
            energy += double(x) * x;
        }
        EXPECT_NEAR(peak, 1, 1e-6f);
        EXPECT_EQ(s.back(), 0);
        EXPECT_EQ(s.size(), kExpected[id].length);
        EXPECT_NEAR(energy, kExpected[id].energy, kExpected[id].energy * 1e-6);
    }
}

TEST(SoundBank, ParallelBuildEqualsEachSoundBuiltAloneAndIsTheSameEveryTime) {
    SoundBank again;
    buildSoundBank(again);
    EXPECT_EQ(again, bank());
    for (int id = 0; id < kSoundIdCount; ++id) EXPECT_EQ(buildSound(id), bank()[size_t(id)]) << soundNames[id];
    for (int a = 0; a < kSoundIdCount; ++a)
        for (int b = a + 1; b < kSoundIdCount; ++b) EXPECT_NE(bank()[size_t(a)], bank()[size_t(b)]) << a << " " << b;
}

TEST(SoundBank, EachSoundDrawsFromItsOwnSeedInItsRecipesOrder) {
    // Seeds (n + 1) * 0x9E3779B9 mod 2^32, then x * 1664525 + 1013904223 per draw, by hand.
    Rng itemBox = seededFor(kSoundItemBox);
    EXPECT_EQ(itemBox.x, 0x3C6EF372u);
    EXPECT_EQ(itemBox.next(), 1228061737u);
    EXPECT_EQ(itemBox.next(), 2331760500u);
    Rng tick = seededFor(kSoundTick);
    EXPECT_EQ(tick.x, 0x5C558274u);
    EXPECT_NEAR(tick.uniform(), 0.734692f, 1e-6f);
    Rng rng{0x3C6EF372u};
    std::vector<float> made = synthesiseSound(kSoundItemBox, rng);
    finishSound(made);
    EXPECT_EQ(made, bank()[kSoundItemBox]);

    auto drawsOf = [](int id) {
        Rng r = seededFor(id), count = seededFor(id);
        synthesiseSound(id, r);
        int n = 0;
        while (count.x != r.x && n < 100000) count.next(), ++n;
        return n;
    };
    EXPECT_EQ(drawsOf(kSoundTick), 2);          // one phase per partial
    EXPECT_EQ(drawsOf(kSoundUiClick), 2);       // the blip is an oscillator: no draws
    EXPECT_EQ(drawsOf(kSoundDecoyDrop), 9);     // three knocks of three partials
    EXPECT_EQ(drawsOf(kSoundDuckBoing), 0);     // oscillators and a filter only
    EXPECT_EQ(drawsOf(kSoundQuack), 2 * 11467);  // jitter and breath, every sample of 0.26 s
    Rng t = seededFor(0), u = seededFor(0);
    timpani(65.41f, t);
    for (int i = 0; i < 4 + 3529; ++i) u.next();  // four partials, then its 0.08 s of noise
    EXPECT_EQ(t.x, u.x);
}

TEST(SoundRecipes, CurveShapes) {
    Curve ad = attackDecay(0.004f, 0.06f);
    EXPECT_EQ(ad(-0.001f), 0);
    EXPECT_EQ(ad(0), 0);
    EXPECT_FLOAT_EQ(ad(0.004f), 1);
    EXPECT_NEAR(ad(0.064f), 0.001f, 1e-5f);
    Curve g = expGlide(880, 1174.66f, 0.06f);
    EXPECT_FLOAT_EQ(g(0), 880);
    EXPECT_NEAR(g(0.03f), std::sqrt(880 * 1174.66f), 0.01f);
    EXPECT_FLOAT_EQ(g(0.5f), 1174.66f);
    Rng rng{3};
    Buffer c = click(1, 0.01f, 1000, rng);
    EXPECT_EQ(c.size(), silence(0.01f).size());
}

TEST(SoundRecipes, ModalPartialDecaysAtItsStatedRate) {
    // tine's 4f partial has t60 = 0.3 T: over 0.1 s at T = 1 it falls by 20 dB.
    Rng rng{11};
    Buffer b = tine(1000, 1, rng);
    const size_t n = 2048;
    double early = magnitudeAt(b, 4410 - n / 2, n, 4000), late = magnitudeAt(b, 8820 - n / 2, n, 4000);
    EXPECT_NEAR(20 * std::log10(late / early), -20, 0.5);
    // Its 10f partial has t60 = 0.1 T: 12 dB lost in 0.02 s.
    const size_t m = 512;
    double a = magnitudeAt(b, 1323 - m / 2, m, 10000), z = magnitudeAt(b, 2205 - m / 2, m, 10000);
    EXPECT_NEAR(20 * std::log10(z / a), -12, 0.5);
}

TEST(SoundRecipes, CountdownBeepSitsOnItsNote) {
    const std::vector<float>& beep = bank()[kSoundCountdownBeep];
    double bestHz = 0, best = 0;
    for (double hz = 400; hz <= 800; hz += 0.5) {
        double m = magnitudeAt(beep, 2205, 8192, hz);
        if (m > best) best = m, bestHz = hz;
    }
    EXPECT_NEAR(bestHz, 587.33, 1.5);
    // Its strongest partial above is the octave (triangle and chime at 2f).
    EXPECT_GT(magnitudeAt(beep, 2205, 8192, 1174.66), 10 * magnitudeAt(beep, 2205, 8192, 880));
}

TEST(SoundRecipes, WhackSwingBandRisesAndFalls) {
    // The band-pass centre is 700 * 5^sin(pi t / 0.32): about 1300 Hz at 0.04 s, 3500 Hz at 0.16 s.
    const std::vector<float>& w = bank()[kSoundWhackSwing];
    const size_t n = 1024;
    auto ratio = [&](float t) {
        size_t at = size_t(t * 44100) - n / 2;
        return bandEnergy(w, at, n, 2900, 4100) / bandEnergy(w, at, n, 900, 1700);
    };
    EXPECT_LT(ratio(0.04f), 0.5);
    EXPECT_GT(ratio(0.16f), 2.0);
    EXPECT_LT(ratio(0.28f), 0.5);
}
