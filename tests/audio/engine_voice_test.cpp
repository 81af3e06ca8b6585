#include "audio/engine_voice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "audio/audio_noise.h"
#include "audio/ride_voice.h"

namespace {
EngineVoiceParams running(float rpm, int layout) {
    EngineVoiceParams p;
    p.rpm = rpm, p.throttle = 1, p.gain = 1, p.redline = 14000, p.layout = layout;
    return p;
}

// A voice already at the given rpm and throttle, so counts are not blurred by the smoothing.
std::unique_ptr<EngineVoices> settled(const EngineVoiceParams& p) {
    auto v = std::make_unique<EngineVoices>();
    v->rpm[0] = p.rpm, v->throttle[0] = p.throttle, v->gain[0] = p.gain;
    return v;
}

int firingsInOneSecond(const EngineVoiceParams& p) {
    auto v = settled(p);
    for (int i = 0; i < 44100; ++i) v->sample(p);
    return v->voices[0].pulseCounter;
}
}  // namespace

TEST(EngineVoice, SilentVoiceFreezesEverythingButItsInputs) {
    auto v = std::make_unique<EngineVoices>();
    EngineVoiceParams p = running(5000, 0);
    p.gain = 0;
    audioNoise.seed(99);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(v->sample(p), 0);
    EXPECT_EQ(v->phase[0], 0);
    EXPECT_EQ(v->voices[0].sampleCounter, 0);
    EXPECT_GT(v->rpm[0], 4000);  // the inputs keep gliding
    std::mt19937 fresh(99);
    EXPECT_EQ(audioNoise(), fresh());  // no noise was drawn
}

TEST(EngineVoice, FiringRateFollowsTheLayout) {
    // One cycle is two crank turns: at 6000 rpm 50 cycles a second.
    EXPECT_NEAR(firingsInOneSecond(running(6000, 2)), 50, 1);
    EXPECT_NEAR(firingsInOneSecond(running(6000, 0)), 200, 1);
    EXPECT_NEAR(firingsInOneSecond(running(6000, 1)), 100, 1);
    // rpm 0 still turns slowly, as 300 rpm.
    EXPECT_NEAR(firingsInOneSecond(running(0, 2)), 2.5, 1);
}

TEST(EngineVoice, LayoutOutsideTheTableIsClamped) {
    for (auto [given, used] : {std::pair{7, 3}, std::pair{-2, 0}}) {
        auto a = settled(running(7000, given));
        auto b = settled(running(7000, used));
        audioNoise.seed(5);
        float sa = 0;
        for (int i = 0; i < 4000; ++i) sa += a->sample(running(7000, given));
        audioNoise.seed(5);
        float sb = 0;
        for (int i = 0; i < 4000; ++i) sb += b->sample(running(7000, used));
        EXPECT_EQ(sa, sb) << given;
    }
}

TEST(EngineVoice, IgnitionCutStartsNoPulsesAndLimiterLosesAboutHalf) {
    EngineVoiceParams cut = running(8000, 0);
    cut.cut = true;
    auto v = settled(cut);
    for (int i = 0; i < 44100; ++i) v->sample(cut);
    EXPECT_EQ(v->voices[0].pulseCounter, 0);
    EXPECT_GT(v->pop[0], 0);

    EngineVoiceParams limit = running(14000, 0);  // above 0.985 of the redline at full throttle
    int fired = firingsInOneSecond(limit);
    int cycles = int(14000 / 120.0 * 4);
    EXPECT_GT(fired, cycles * 0.35);
    EXPECT_LT(fired, cycles * 0.65);
}

TEST(EngineVoice, OutputIsFiniteAndBoundedOverARevRange) {
    auto v = std::make_unique<EngineVoices>();
    float peak = 0;
    for (int i = 0; i < 44100 * 2; ++i) {
        EngineVoiceParams p = running(1000 + i * 0.15f, i % 3);
        p.throttle = (i / 20000) % 2 ? 1.0f : 0.05f;
        p.muffle = 0.5f;
        float y = v->sample(p);
        ASSERT_TRUE(std::isfinite(y));
        peak = std::max(peak, std::fabs(y));
    }
    EXPECT_GT(peak, 0.01f);
    EXPECT_LT(peak, 3.0f);
}

TEST(RideVoice, RestingVoiceIsAFaintRumbleAndBrakingSquealsOnlyAtSpeed) {
    auto energy = [](float speed, float brake, float lean, float kerb) {
        RideVoice r;
        r.speed = speed, r.brake = brake, r.lean = lean, r.kerb = kerb;
        double e = 0;
        for (int i = 0; i < 44100; ++i) {
            float y = r.sample(speed, brake, lean, kerb, 0);
            e += double(y) * y;
        }
        return e / 44100;
    };
    double rest = energy(0, 0, 0, 0);
    EXPECT_GT(rest, 0);
    EXPECT_LT(rest, 1e-5);
    EXPECT_GT(energy(30, 1, 0, 0), 4 * energy(30, 0, 0, 0));  // squeal and scrub
    EXPECT_GT(energy(10, 0, 0, 1), 2 * energy(10, 0, 0, 0));  // kerb drumming
    EXPECT_GT(energy(30, 0, 1.0f, 0), energy(30, 0, 0, 0));  // lean scrub without braking
}

TEST(RideVoice, ThumpDecaysAndAKickRestartsIt) {
    RideVoice r;
    r.startThump(0.44f, 95, 0.55f);
    for (int i = 0; i < 100; ++i) r.sample(0, 0, 0, 0, 0);
    EXPECT_NEAR(r.thumpAmp, 0.44f * std::pow(0.9988f, 100), 1e-4f);
    r.startThump(0.8f, 75, 0.8f);
    EXPECT_EQ(r.thumpPhase, 0);
    EXPECT_EQ(r.thumpAmp, 0.8f);
}

TEST(RideVoice, SquealWobbleKeepsTurningInLongSessions) {
    RideVoice r;
    r.squealLfo = 62.8f;  // just below the wrap, as after a long ride
    for (int i = 0; i < 44100; ++i) r.sample(40, 1, 0, 0, 0);
    EXPECT_GT(r.squealLfo, 0);
    EXPECT_LT(r.squealLfo, 40);  // wrapped once and kept advancing (about 33 rad a second)
    EXPECT_GT(r.squealLfo, 25);
}

namespace {
// Slot inputs for block k of a scripted run: voices that rev, cut, change layout, and one that
// falls silent and comes back.
EngineVoiceParams scriptedSlot(int k, int v) {
    EngineVoiceParams p;
    p.layout = (v + k / 7) % 4, p.redline = 12000;
    p.rpm = 900 + 650.0f * float((k * 3 + v * 5) % 19);
    p.throttle = (k + v) % 5 == 0 ? 0.05f : 0.9f;
    p.cut = (k + 2 * v) % 11 == 0;
    p.gain = v == 1 && k >= 12 && k < 22 ? 0.0f : 0.7f;
    p.pitch = 1 + 0.05f * float(v), p.muffle = 0.2f * float(v);
    return p;
}
}  // namespace

TEST(EngineVoice, BlockAtOnceEqualsTheSameSamplesOneAtATime) {
    // Firings, redesigns, silence and the pulses all cross block boundaries: made as one block
    // or as blocks of a single sample, every sample must come out the same.
    std::vector<float> whole, single;
    for (int pass = 0; pass < 2; ++pass) {
        auto voices = std::make_unique<EngineVoices>();
        audioNoise.seed(7);
        std::vector<float>& out = pass == 0 ? whole : single;
        static float others[kMixBlock][EngineVoices::kOtherRow];
        for (int k = 0; k < 40; ++k) {
            EngineVoiceParams slots[kEngineVoices];
            for (int v = 0; v < kEngineVoices; ++v) slots[v] = scriptedSlot(k, v);
            float block[kMixBlock];
            if (pass == 0) voices->render(slots, kMixBlock, block, others[0], 0);
            else
                for (int n = 0; n < kMixBlock; ++n) voices->render(slots, 1, block + n, others[n], 0);
            out.insert(out.end(), block, block + kMixBlock);
        }
    }
    ASSERT_EQ(whole.size(), single.size());
    float peak = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
        ASSERT_EQ(whole[i], single[i]) << "sample " << i;
        peak = std::max(peak, std::fabs(whole[i]));
    }
    EXPECT_GT(peak, 0.05f);  // the run is heard, not silence
}

TEST(RideVoice, BlockAtOnceEqualsTheSameSamplesOneAtATime) {
    RideVoice a, b;
    a.startThump(0.5f, 95, 0.5f), b.startThump(0.5f, 95, 0.5f);
    for (int k = 0; k < 12; ++k) {
        const float speed = 4.0f * float(k), brake = k % 3 == 1 ? 1.0f : 0.0f, lean = 0.1f * float(k % 11);
        const float kerb = k % 4 == 2 ? 1.0f : 0.0f, snow = k >= 6 ? 1.0f : 0.0f;
        audioNoise.seed(11 + k);
        float noise[kMixBlock][3], whole[kMixBlock];
        for (auto& row : noise)
            for (float& x : row) x = audioNoiseValue();
        a.render(speed, brake, lean, kerb, snow, noise[0], 3, kMixBlock, whole);
        audioNoise.seed(11 + k);
        for (int n = 0; n < kMixBlock; ++n) ASSERT_EQ(whole[n], b.sample(speed, brake, lean, kerb, snow)) << k << " " << n;
    }
}
