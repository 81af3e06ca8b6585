#include <gtest/gtest.h>

#include "app/random.h"
#include "race/race.h"

namespace {
void fill(Race& r, size_t n) {
    r.particles.assign(n, Particle{});
    for (size_t i = 0; i < n; ++i) {
        r.particles[i].life = r.particles[i].maxLife = 10;
        r.particles[i].size = static_cast<float>(i);  // marks the order
    }
}
int sparks(const Race& r) {
    int n = 0;
    for (const Particle& p : r.particles) n += p.kind == kParticleSpark;
    return n;
}
}  // namespace

TEST(Particles, PoolCapDropsTheOldestRefusesSparksOrIgnoresIt) {
    Race r;
    fill(r, 3200);
    r.emitParticle({}, {}, 1, 99, {1, 1, 1}, 0, 0, 0, false, 1);
    ASSERT_EQ(r.particles.size(), 3001u);
    EXPECT_EQ(r.particles.front().size, 200);
    EXPECT_EQ(r.particles.back().size, 99);
    EXPECT_EQ(r.particles.back().floor, 0.05f);
    fill(r, 3200);
    r.emitDebris({}, {}, 1, 0.01f, 1);
    EXPECT_EQ(r.particles.size(), 3200u);
    r.emitParticleAt(kParticleFire, {}, {}, 1, 1, 0, {1, 1, 1}, 2, 0, 1);
    EXPECT_EQ(r.particles.size(), 3201u);
    EXPECT_EQ(r.particles.back().gravity, -2);
}

// A full pool that keeps making room (as the rings' sparkles keep it) holds its 3000 to 3200
// newest in birth order, and the step closes up over dead ones among them in order too,
// without its storage growing past a bound.
TEST(Particles, AFullPoolKeepsItsNewestInOrderThroughManyDrops) {
    Race r;
    for (int i = 0; i < 20000; ++i) {
        r.emitParticle({}, {}, 10, static_cast<float>(i), {1, 1, 1}, 0, 0, 0, false, 1);
        if (i % 1000 == 999) {
            r.particles[5].life = 0;  // dies in the step
            const float gone = r.particles[5].size;
            r.stepParticles(0.001f);
            for (const Particle& p : r.particles) EXPECT_NE(p.size, gone);
        }
    }
    ASSERT_GE(r.particles.size(), 3000u);
    ASSERT_LE(r.particles.size(), 3200u);
    EXPECT_EQ(r.particles.back().size, 19999);
    for (size_t i = 1; i < r.particles.size(); ++i) ASSERT_LT(r.particles[i - 1].size, r.particles[i].size) << i;
    EXPECT_LE(r.particles.slots.capacity(), 4u * kParticleCap);
}

TEST(Particles, CrashBurstSparksGrowWithSpeedAndDebrisStopsAtSixtyFour) {
    struct Case {
        float speed;
        int ground;
    } cases[] = {{0, 24}, {10, 24}, {30, 48}, {50, 80}, {90, 80}};
    for (const Case& c : cases) {
        Race r;
        r.crashBurst({0, 0, 0}, c.speed, {1, 0, 0}, {0, 0, -1});
        EXPECT_EQ(sparks(r), c.ground + 18) << c.speed;
        EXPECT_EQ(r.particles.size(), static_cast<size_t>(c.ground + 18 + 7));
        EXPECT_EQ(r.debris.size(), 10u);
        EXPECT_EQ(r.debris[1].colour.x, 1);  // every third piece in the rider's paint
    }
    Race r;
    for (int i = 0; i < 7; ++i) r.crashBurst({}, 20, {1, 0, 0}, {0, 0, -1});
    EXPECT_EQ(r.debris.size(), 64u);
    // The draws happen whether or not a piece is kept.
    Race a, b;
    a.debris.resize(64);
    std::mt19937 saved = gameRng();
    a.crashBurst({}, 20, {1, 0, 0}, {0, 0, -1});
    std::mt19937 afterFull = gameRng();
    gameRng() = saved;
    b.crashBurst({}, 20, {1, 0, 0}, {0, 0, -1});
    EXPECT_TRUE(afterFull == gameRng());
}

TEST(Particles, SparksBounceSplitOnceAndChildrenWaitAStep) {
    Race r;
    r.emitDebris({0, 0.04f, 0}, {3, -5, 0}, 1, 0.02f, 1.1f);  // always splits
    ASSERT_EQ(r.particles[0].split, 1);
    Particle& s = r.particles[0];
    s.life = 0.3f;  // below any split threshold after the step
    r.stepParticles(0.01f);
    ASSERT_GE(r.particles.size(), 3u);
    ASSERT_LE(r.particles.size(), 6u);
    for (const Particle& c : r.particles) {
        EXPECT_EQ(c.split, 0);
        EXPECT_EQ(c.life, c.maxLife);  // not moved in the step that made them
        EXPECT_GE(c.life, 0.07f);
        EXPECT_LT(c.life, 0.16f);
    }
    // A slow spark on the floor stops bouncing.
    Race q;
    q.emitDebris({0, 0.02f, 0}, {1, -0.5f, 0}, 1, 0.02f, 0);
    q.stepParticles(0.001f);
    EXPECT_EQ(q.particles[0].velocity.y, 0);
    EXPECT_EQ(q.particles[0].position.y, 0.03f);
    // With a full pool a split makes no children.
    Race full;
    fill(full, 3199);
    full.emitDebris({0, 1, 0}, {}, 1, 0.02f, 1.1f);
    full.particles.back().life = 0.3f;
    full.stepParticles(0.01f);
    EXPECT_EQ(full.particles.size(), 3199u);
}

TEST(Particles, InstancesShrinkSpritesAndCarryASparksStreak) {
    Race r;
    r.emitParticle({1, 2, 3}, {}, 2, 1, {0.5f, 0.5f, 0.5f}, 0, 1, 0, false, 0.8f);
    r.emitDebris({0, 1, 0}, {45, 0, 0}, 1, 0.02f, 0);
    r.particles[0].life = 1;  // half its life used
    std::vector<Part> parts;
    r.pushParticleInstances(parts, 900);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_FLOAT_EQ(parts[0].posSize.w, 1.5f * 0.2f);
    EXPECT_FLOAT_EQ(parts[0].col.w, 0.8f * 0.8f);  // fades over the last 62 % of its life
    EXPECT_EQ(parts[0].extra.w, 0);
    EXPECT_EQ(parts[1].col.x, 1);
    EXPECT_EQ(parts[1].extra.w, 6);
    parts.clear();
    r.pushParticleInstances(parts, 1);
    EXPECT_EQ(parts.size(), 1u);
}

TEST(Debris, FallsBouncesAndSpins) {
    Race r;
    Debris d;
    d.position = {0, 0.05f, 0};
    d.velocity = {1, -1, 0};
    d.spin = {0, 10, 0};
    d.life = 1;
    r.debris.push_back(d);
    r.stepParticles(0.1f);
    const Debris& e = r.debris[0];
    EXPECT_EQ(e.position.y, 0.04f);
    EXPECT_GT(e.velocity.y, 0);
    EXPECT_NEAR(e.spin.y, 6, 1e-5f);
    EXPECT_NEAR(e.orientation.w, std::cos(0.3f), 1e-5f);  // turned by the damped 6 x 0.1 rad
    Debris dead = e;
    dead.life = 0;
    r.debris[0] = dead;
    r.stepParticles(0.1f);
    EXPECT_EQ(r.debris[0].position.x, dead.position.x);
}
