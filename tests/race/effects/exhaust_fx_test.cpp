#include <gtest/gtest.h>

#include "tests/race/fresh_state.h"
#include "tests/race/race_harness.h"

namespace {
int countKind(int kind) {
    int n = 0;
    for (const Particle& p : race.particles) n += p.kind == kind;
    return n;
}

// A race with the player riding, the camera on it, ready for a backfire on lift-off.
Rider& riding(harness::Harness& h) {
    RaceSetup setup;
    setup.rivals = 0;
    h.start(setup);
    for (int i = 0; i < 300; ++i) h.step();
    Rider& p = *race.player;
    race.particles.clear();
    race.camera.position = p.rig.translations[race.rig.rootPivot];
    p.speed = 40;
    p.exhaustThrottle = 0.9f;
    p.throttleSmooth = 0.1f;
    p.nitroOn = false;
    p.boostTimer = 0;
    return p;
}
}  // namespace

TEST(ExhaustFx, LiftOffBackfiresOnEachPipeAndNothingWhilePaused) {
    for (char letter : {'S', 'G'}) {
        harness::Harness h;
        Rider& p = riding(h);
        p.rig.bikeLetter = letter;
        race.updateExhaustFx(0);
        EXPECT_TRUE(race.particles.empty());
        // 15 % of the triggers fizzle: try a few times.
        for (int i = 0; i < 20 && race.particles.empty(); ++i) {
            p.exhaustThrottle = 0.9f;
            race.updateExhaustFx(1.0f / 60);
        }
        int pipes = letter == 'G' ? 2 : 1;
        EXPECT_EQ(countKind(kParticleFire), 26 * pipes) << letter;
        EXPECT_EQ(countKind(kParticleSmoke), pipes) << letter;
        EXPECT_NEAR(p.backfireTimer, 0.12f, 1e-6f);
        EXPECT_EQ(p.exhaustThrottle, 0.1f);
    }
}

TEST(ExhaustFx, NitroFlamesFarRidersAndTheFlamesSwitch) {
    harness::Harness h;
    Rider& p = riding(h);
    p.exhaustThrottle = p.throttleSmooth = 1;
    p.nitroOn = true;
    for (int i = 0; i < 60; ++i) race.updateExhaustFx(1.0f / 60);
    int flames = countKind(kParticleFire) + countKind(kParticleNitroFlame);
    EXPECT_NEAR(flames, 420, 40);  // about 420 a second from one pipe
    // Every third of a step's flames is a blue core.
    EXPECT_GT(countKind(kParticleNitroFlame) * 3, flames);
    EXPECT_LT(countKind(kParticleNitroFlame) * 2, flames);
    race.particles.clear();
    race.settings.flames = false;
    race.updateExhaustFx(1.0f / 60);
    EXPECT_TRUE(race.particles.empty());
    race.settings.flames = true;
    race.camera.position = race.camera.position + Vec3{0, 0, 141};
    race.updateExhaustFx(1.0f / 60);
    EXPECT_TRUE(race.particles.empty());
}

TEST(ExhaustFx, RingEmittersByDistanceBand) {
    harness::Harness h;
    RaceSetup setup;
    setup.rivals = 0;
    h.start(setup);
    race.camera.position = {};
    auto emitted = [](float distance) {
        race.particles.clear();
        for (int i = 0; i < 100; ++i) race.emitRingFx({distance, 6, 0}, 5, 0.3f, 0.01f);
        return static_cast<int>(race.particles.size());
    };
    // 270 particles a second near, 0.55 of it in the middle band, 0.3 far, none past 280 m.
    EXPECT_NEAR(emitted(50), 270, 45);
    EXPECT_NEAR(emitted(120), 148, 35);
    EXPECT_NEAR(emitted(279), 81, 28);
    EXPECT_EQ(emitted(281), 0);
}
