#include "audio/engine_voice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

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
