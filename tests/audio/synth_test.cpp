/*
 * Checks the building blocks that sounds are synthesised from: the random generator, buffers,
 * oscillators, filters, modal partials, and the finishing steps. Curves supply values over time,
 * and the generator is passed by reference, so its state afterwards reveals whether a step drew
 * from it. Expected lengths follow from 44100 samples a second.
 */
#include "audio/synth.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
Curve constant(float v) {
    return [v](float) { return v; };
}
}  // namespace

TEST(Synth, RngMatchesTheSeededSequenceOfSoundZero) {
    Rng rng{0x9E3779B9u};
    // Noise is the uniform draw stretched to -1..1: the first draw, 0.261, becomes 2 * 0.261 - 1 =
    // -0.478.
    EXPECT_NEAR(rng.noise(), -0.478f, 1e-3f);
    EXPECT_NEAR(rng.noise(), 0.821f, 1e-3f);
    Rng again{0x9E3779B9u};
    EXPECT_NEAR(again.uniform(), 0.261f, 1e-3f);
}

TEST(Synth, RngSkipLandsWhereSingleDrawsDo) {
    // Zero is included because skipping nothing must leave the state untouched.
    for (uint32_t n : {0u, 1u, 2u, 31u, 158761u}) {
        Rng skipped{0x9E3779B9u}, drawn{0x9E3779B9u};
        skipped.skip(n);
        for (uint32_t i = 0; i < n; ++i) drawn.next();
        EXPECT_EQ(skipped.x, drawn.x) << n;
    }
}

TEST(Synth, SilenceAndMixIntoLengths) {
    EXPECT_EQ(silence(0).size(), 1u);
    // A duration includes both end points, hence one sample more than 44100, and one sample even
    // for 0 s.
    EXPECT_EQ(silence(1).size(), 44101u);
    EXPECT_EQ(silence(-1e-6f).size(), 1u);
    Buffer target;
    Buffer src(10, 1.0f);
    mixInto(target, src, 0.5f, 0.25f);
    // The start of 0.5 s is index 22050, and ten samples follow; the gap before them is filled
    // with zeros.
    ASSERT_EQ(target.size(), 22060u);
    EXPECT_EQ(target[22049], 0);
    EXPECT_EQ(target[22050], 0.25f);
    EXPECT_EQ(target[22059], 0.25f);
    mixInto(target, src, -3, 1);  // a negative start counts as 0 and never shrinks the target
    EXPECT_EQ(target.size(), 22060u);
    EXPECT_EQ(target[0], 1);
}

TEST(Synth, OscillatorPeriodAndStartPhase) {
    Buffer s = oscillator(0.1f, kSine, constant(441), constant(1), 0);
    // At 441 Hz a period is exactly 100 samples. The step of 37 shares no factor with 100, so the
    // probes land on different phases.
    for (size_t i = 0; i + 100 < s.size(); i += 37) EXPECT_NEAR(s[i], s[i + 100], 1e-4f) << i;
    Buffer q = oscillator(0.01f, kSine, constant(441), constant(0.5f), 0.25f);
    // The start phase counts in turns: a quarter turn puts the sine at its crest, here the
    // amplitude 0.5.
    EXPECT_FLOAT_EQ(q[0], 0.5f);
    // A sawtooth at half the sample rate stays finite with the correction over the whole period.
    Buffer saw = oscillator(0.01f, kSawtooth, constant(22050), constant(1), 0);
    for (float x : saw) ASSERT_TRUE(std::isfinite(x) && std::fabs(x) <= 2.0f);
    Buffer sq = oscillator(0.01f, kSquare, constant(100), constant(1), 0.25f);
    EXPECT_NEAR(sq[0], 1, 1e-6f);
}

TEST(Synth, BandPassHasUnitGainAtItsCentreAndCutoffsAreClamped) {
    Buffer tone = oscillator(0.5f, kSine, constant(1000), constant(1), 0);
    filterBuffer(tone, kBandPass, constant(1000), 1);
    float peak = 0;
    // Only the second half is measured, after the filter has settled.
    for (size_t i = tone.size() / 2; i < tone.size(); ++i) peak = std::max(peak, std::fabs(tone[i]));
    EXPECT_NEAR(peak, 1, 0.02f);
    // Equal seeds give equal noise, so the first two buffers can differ only through their cutoff;
    // 30000 Hz must act as 19845 Hz, 0.45 of the sample rate.
    Rng a{7}, b{7}, c{7};
    Buffer high = filteredNoise(0.05f, kLowPass, constant(30000), 0.7f, constant(1), a);
    Buffer top = filteredNoise(0.05f, kLowPass, constant(19845), 0.7f, constant(1), b);
    Buffer nan = filteredNoise(0.05f, kHighPass, constant(NAN), 0.7f, constant(1), c);
    EXPECT_EQ(high, top);
    for (float x : nan) ASSERT_TRUE(std::isfinite(x));
}

TEST(Synth, ModalBankStartsSilentEndsAtItsFloorAndSkipsBadPartials) {
    Rng rng{1};
    Buffer m = modalBank({{1000, 1, 0.5f}}, 1.0f, 0.001f, rng);
    EXPECT_EQ(m[0], 0);
    EXPECT_NE(m[size_t(0.8f * 44100)], 0);
    // Falling 60 dB in 0.5 s, the partial passes 1e-5 near 0.833 s, between the two probes; from
    // there on the samples must be exact zeros.
    for (size_t i = size_t(0.84f * 44100); i < m.size(); ++i) ASSERT_EQ(m[i], 0) << i;
    Rng skip{1};
    Buffer none = modalBank({{0, 1, 0.5f}, {20000, 1, 0.5f}}, 0.1f, 0.001f, skip);
    // A skipped partial must not draw a phase, or the random values of whatever comes after it
    // would shift.
    EXPECT_EQ(skip.x, 1u);
    for (float x : none) ASSERT_EQ(x, 0);
}

TEST(Synth, SaturateKeepsThePeakAndReverbWithoutWetOnlyLengthens) {
    Buffer b{1.0f, -1.0f, 0.5f};
    saturate(b, 3);
    EXPECT_FLOAT_EQ(b[0], 1);
    EXPECT_FLOAT_EQ(b[1], -1);
    EXPECT_GT(b[2], 0.5f);
    Buffer r{1.0f, 0.5f, -0.25f};
    // With no wet signal the samples stay as they were, and the 0.1 s tail adds 4410 zeros.
    reverb(r, 0.5f, 0.5f, 0, 0.1f);
    ASSERT_EQ(r.size(), 3u + 4410u);
    EXPECT_EQ(r[0], 1);
    EXPECT_EQ(r[2], -0.25f);
    EXPECT_EQ(r.back(), 0);
    Buffer wet(100, 0.0f);
    wet[0] = 1;
    reverb(wet, 0.5f, 0.5f, 1, 0.2f);
    float tail = 0;
    // The input is a single impulse at index 0, so anything this late can only be an echo.
    for (size_t i = 2000; i < wet.size(); ++i) tail += std::fabs(wet[i]);
    EXPECT_GT(tail, 0);
}

TEST(Synth, FinishSoundNormalisesTrimsAndFades) {
    Buffer zero(1000, 0.0f);
    finishSound(zero);
    // Silence has no peak to divide by, and trimming stops at the minimum of 64 samples.
    EXPECT_EQ(zero.size(), 64u);
    Buffer shortOne(30, 0.5f);
    finishSound(shortOne);
    ASSERT_EQ(shortOne.size(), 64u);
    EXPECT_EQ(shortOne.back(), 0);
    // Normalising lifts 0.5 to 1, then the 64-sample fade starts at 63/64 and reaches 0 on the
    // last sample.
    EXPECT_NEAR(shortOne[0], 63.0f / 64.0f, 1e-6f);  // the whole buffer lies in the fade
    Buffer s = oscillator(0.2f, kSine, constant(300), [](float t) { return t < 0.1f ? 0.25f : 0.0f; }, 0);
    finishSound(s);
    float peak = 0;
    for (float x : s) peak = std::max(peak, std::fabs(x));
    EXPECT_NEAR(peak, 1, 1e-3f);
    EXPECT_LT(s.size(), size_t(0.1f * 44100) + 2);  // the silent half is trimmed
    EXPECT_EQ(s.back(), 0);
}
