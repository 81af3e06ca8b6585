// Loops, ramps, boost pads and nitro orbs acting on riders.
#include <gtest/gtest.h>

#include <cmath>

#include "race/scenery_results.h"
#include "race/track_features.h"
#include "race_harness.h"

using harness::Harness;
using harness::kStep;

namespace {
// Rides r from just before the first loop's approach to 20 m past its start, holding d.
void rideIntoLoop(Rider& r, float d) {
    const TrackLoop& loop = track.loops[0];
    // Starts 0.1 m inside the 45 m approach zone, so the very first update already finds the loop
    // ahead of the rider.
    r.s = loop.race - 44.9f;
    r.d = d;
    r.speed = 60;
    // Both flags hold an earlier choice between riding and passing beside. They are cleared so
    // that this approach has to decide again.
    r.onLoop = r.bypassingLoop = false;
    while (!r.crashed && r.s < loop.race + 20) {
        // updateFeatures is given a position that has already moved, so the helper advances s
        // itself. trackRate has to be read each step because it rises once the rider is passing
        // beside the loop.
        r.s += r.speed * r.trackRate() * kStep;
        // updateFeatures may push a rider sideways, so d is put back before each call to keep the
        // case's offset exact.
        r.d = d;
        race.updateFeatures(&r, kStep);
    }
}
}  // namespace

TEST(Loops, CommitBypassOrCrashByLateralOffset) {
    struct Case {
        const char* name;
        bool player;
        float d;
        float immunity;
        const char* outcome;  // "ride", "beside" or "crash"
    };
    // For the player the line between riding and crashing lies somewhere from -1.2 to -0.5, and 14
    // m to either side passes beside. Offset 3 appears three times: it crashes a player, but an
    // immune player and a rival both ride from there.
    const Case cases[] = {
        {"player in the left lane", true, -4, 0, "ride"},
        {"player just left of the line", true, -1.2f, 0, "ride"},
        {"player on the line", true, -0.5f, 0, "crash"},
        {"player in the right lane", true, 3, 0, "crash"},
        {"player far left", true, -14, 0, "beside"},
        {"player far right", true, 14, 0, "beside"},
        {"immune player in the right lane", true, 3, 5, "ride"},
        {"rival in the right lane", false, 3, 0, "ride"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.startRunning();
        Rider& r = c.player ? *race.player : *race.riders[0];
        r.immunity = c.immunity;
        // Emptied first, so that a "Hit the loop!" found later can only come from this ride.
        race.bannerTitle.clear();
        rideIntoLoop(r, c.d);
        // The order matters: a crash outranks the two flags, and "?" shows that the approach ended
        // with no decision at all.
        std::string outcome = r.crashed ? "crash" : r.bypassingLoop ? "beside" : r.onLoop ? "ride" : "?";
        EXPECT_EQ(outcome, c.outcome);
        if (outcome == "crash" && c.player) {
            EXPECT_EQ(race.bannerTitle, "Hit the loop!");
        }
    }
}

TEST(Loops, PassingBesideRunsFasterAndDriftingInCrashesUnlessImmune) {
    Harness h;
    h.startRunning();
    Rider& p = *race.player;
    rideIntoLoop(p, 14);
    ASSERT_TRUE(p.bypassingLoop);
    // The loop's 87.9646 m of ride cover 87.9646 - 70.68584 = 17.27876 m of centre line. A rider
    // beside it goes straight along that centre line, so race distance passes 87.9646 / 17.27876 =
    // 5.090909 times as fast.
    EXPECT_NEAR(p.trackRate(), 5.090909f, 1e-5f);
    p.immunity = 1;
    p.d = 12;
    race.updateFeatures(&p, kStep);
    // With immunity left, drifting in to 12 is answered by a push back out to 12.6. The same
    // offset without immunity is a crash, which also ends the bypass.
    EXPECT_EQ(p.d, 12.6f);
    EXPECT_FALSE(p.crashed);
    p.immunity = 0;
    p.d = 12;
    race.updateFeatures(&p, kStep);
    EXPECT_TRUE(p.crashed);
    EXPECT_FALSE(p.bypassingLoop);
    EXPECT_EQ(p.crashSide, -1);  // thrown away from the loop
}

TEST(Loops, TheTopNeedsAbout8Point66MetresASecondAndLeavingPays600) {
    for (float speed : {8.5f, 8.8f}) {
        SCOPED_TRACE(speed);
        Harness h;
        h.startRunning();
        Rider& r = *race.riders[0];
        // The ride is 28 pi m long and satisfies 14 a + 5.5 sin(a) = distance. At a = pi the sine
        // vanishes, which leaves 14 pi, about 43.98 m.
        r.s = track.loops[0].race + 14 * kPi;  // the top: angle pi
        r.onLoop = true;
        r.speed = speed;
        race.updateFeatures(&r, kStep);
        EXPECT_EQ(r.crashed, speed < 8.66f);
    }
    Harness h;
    h.startRunning();
    Rider& r = *race.riders[0];
    r.score = 0;
    r.onLoop = true;
    // One metre past the end of the ride with onLoop still set: this is the state in which an
    // update pays the 600 and clears the flag.
    r.s = track.loops[0].race + kLoopRide + 1;
    race.updateFeatures(&r, kStep);
    EXPECT_FALSE(r.onLoop);
    EXPECT_EQ(r.score, 600);
}

TEST(Ramps, TakeOffNeedsMoreThan8MetresASecondAtTheLip) {
    for (float speed : {7.99f, 30.0f}) {
        SCOPED_TRACE(speed);
        Harness h;
        h.startRunning();
        Rider& r = *race.riders[0];
        const TrackJump& j = track.jumps[0];
        r.d = 0;
        r.speed = speed;
        // The first update, 5 cm before the lip, puts the rider on the ramp at nearly full height.
        // The second, 25 cm past the lip, decides between flight and dropping to the ground.
        r.s = j.race + j.length - 0.05f;
        race.updateFeatures(&r, kStep);
        EXPECT_NEAR(r.height, j.height, 0.02f);
        r.s += 0.3f;
        race.updateFeatures(&r, kStep);
        EXPECT_EQ(r.airborne, speed > 8);
        if (speed > 8) {
            // Ramp height grows with the square of the distance, so the slope at the lip is 2 *
            // height / length. A ramp 5 m high and 50 m long gives 0.2, or 6 m/s upwards at 30
            // m/s, less one step of gravity.
            EXPECT_NEAR(r.vSpeed, speed * 2 * j.height / j.length - 9.81f * kStep, 0.05f);
        } else {
            EXPECT_EQ(r.height, 0);
        }
    }
}

TEST(BoostPads, FireOncePerSecondAndCapTheSpeed) {
    Harness h;
    h.startRunning();
    Rider& p = *race.player;
    const BoostPad& pad = track.boostPads[0];
    p.s = pad.race;
    p.d = pad.lateral;
    p.speed = 100;
    race.updateFeatures(&p, kStep);
    // The pad adds 16 m/s, as the later step from 50 to 66 shows. Here 100 + 16 would be 116, and
    // the cap holds it at 108.
    EXPECT_EQ(p.speed, 108);
    EXPECT_EQ(p.boostTimer, 1.6f);
    EXPECT_EQ(race.scoreLine, "Boost pad");
    p.speed = 50;
    race.updateFeatures(&p, kStep);  // within the cooldown: nothing
    EXPECT_EQ(p.speed, 50);
    // The rider stays on the pad for these 30 updates, yet the gain is a single 16 m/s: the
    // cooldown runs out once and then starts again.
    for (int i = 0; i < 30; ++i) race.updateFeatures(&p, kStep);
    EXPECT_EQ(p.speed, 66);  // a second later it fires again
    int pad2;
    p.d = pad.lateral + 2.4f;
    EXPECT_FALSE(boostPadUnder(p, pad2));
}

TEST(NitroOrbs, AFastChainClimbsAMajorScale) {
    const float semitones[] = {0, 2, 4, 7, 9, 12, 14, 16, 0, 2};
    // A semitone is a twelfth of a doubling, so step 3, at 7 semitones, gives exp2(7 / 12), about
    // 1.498. After eight notes the list starts over at 0.
    for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(orbPitch(i), std::exp2(semitones[i] / 12)) << i;

    Harness h;
    h.startRunning();
    Rider& p = *race.player;
    NitroOrb& orb = track.nitroOrbs[0];
    // Places the player on the orb at the given time, runs one step and tells whether the orb's
    // sound was played. The orb is made available again each time, so only the time between calls
    // affects the chain.
    auto take = [&](float now) {
        race.now = now;
        orb.respawn = 0;
        p.s = orb.race;
        p.d = orb.lateral;
        p.height = 0;
        // Sounds still waiting are drained and thrown away before the step, or one from an earlier
        // pickup could be taken for this one.
        h.drain();
        h.sounds.clear();
        race.updateFeatures(&p, kStep);
        h.drain();
        for (const auto& s : h.sounds)
            if (s.id == kSoundNitroOrb) return true;
        return false;
    };
    ASSERT_TRUE(take(100));
    EXPECT_EQ(race.orbChain, 0);
    EXPECT_EQ(orb.respawn, 12);
    // A gap of 2 seconds continues the chain, while the next one, from 102 to 105, is 3 seconds
    // and starts it again at 0.
    ASSERT_TRUE(take(102));
    EXPECT_EQ(race.orbChain, 1);  // a whole tone up
    ASSERT_TRUE(take(105));
    EXPECT_EQ(race.orbChain, 0);  // too late: the base pitch again
    p.height = 3;
    p.airborne = true;
    p.vSpeed = 0;
    p.speed = 40;
    orb.respawn = 0;
    race.updateFeatures(&p, kStep);
    EXPECT_EQ(orb.respawn, 0);  // flying over it takes nothing
}

TEST(IceRings, OnlyThePlayerPassingInsideTheRimScores) {
    struct Case {
        const char* name;
        bool player;
        float d, heightOffset;
        bool scores;
    };
    // The ring's radius is 5.6, but the scoring limit is narrower: 4.9 m off centre counts and 5.0
    // m does not. Height is held to a limit too, so 5.1 m above the middle misses.
    const Case cases[] = {
        {"through the middle", true, 0, 0, true},
        {"inside the rim", true, 4.9f, 0, true},
        {"too wide", true, 5.0f, 0, false},
        {"too high", true, 0, 5.1f, false},
        {"a rival", false, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.startRunning();
        JumpRing ring;
        ring.jump = 0;
        ring.radius = 5.6f;
        // jumpRings is shared by the whole program, so it gets exactly one ring here and is
        // emptied after each step, before the checks.
        jumpRings.assign(1, ring);
        const TrackJump& j = track.jumps[0];
        Rider& r = c.player ? *race.player : *race.riders[0];
        r.airborne = true;
        r.speed = 60;
        r.d = c.d;
        r.height = j.ringHeight + c.heightOffset;
        r.vSpeed = 9.81f * kStep / 2;  // the flight step leaves the height where it was
        r.s = track.lapLength + j.ringRace + 1;  // on the second lap, just past the ring
        int32_t score = r.score;
        // Starting at half leaves room for the 0.3 a ring adds, so the expected 0.8 is not hidden
        // by a full tank.
        race.nitro = 0.5f;
        race.particles.clear();
        race.updateFeatures(&r, kStep);
        jumpRings.clear();
        EXPECT_EQ(r.score - score, c.scores ? 500 : 0);
        if (!c.scores) continue;
        EXPECT_EQ(race.scoreLine, "Ice ring");
        EXPECT_FLOAT_EQ(race.nitro, 0.8f);
        EXPECT_EQ(race.particles.size(), 130u);  // 90 shards and 40 glints
        // One step further on it is behind the rider: no second pass.
        jumpRings.assign(1, ring);
        r.s += r.speed * kStep;
        race.updateFeatures(&r, kStep);
        jumpRings.clear();
        EXPECT_EQ(r.score - score, 500);
    }
}
