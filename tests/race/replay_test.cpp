#include <gtest/gtest.h>

#include <cmath>

#include "race/race.h"
#include "race_harness.h"

using harness::Harness;

namespace {

// Steps the race at a fixed frame step and counts how many replay frames that made.
int framesRecorded(Harness& h, float step, int steps) {
    size_t before = race.replay.size();
    for (int i = 0; i < steps; ++i) {
        h.steerToCentre();
        race.update(step);
    }
    return static_cast<int>(race.replay.size() - before);
}

float quatLength(const Quat& q) { return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w); }

}  // namespace

TEST(QuatNlerp, ShorterArcNormalisedAndIdentityWhenDegenerate) {
    Quat a = Quat::fromAxisAngle({0, 1, 0}, 0.2f);
    Quat b = Quat::fromAxisAngle({0, 1, 0}, 0.8f);
    Quat negB{-b.x, -b.y, -b.z, -b.w};  // the same rotation, the long way round
    for (const Quat& other : {b, negB}) {
        Quat m = quatNlerp(a, other, 0.5f);
        Quat want = Quat::fromAxisAngle({0, 1, 0}, 0.5f);
        EXPECT_NEAR(m.y, want.y, 1e-5f);
        EXPECT_NEAR(m.w, want.w, 1e-5f);
        EXPECT_NEAR(quatLength(m), 1, 1e-6f);
    }
    Quat ends = quatNlerp(a, b, 1);
    EXPECT_NEAR(ends.y, b.y, 1e-6f);
    Quat zero = quatNlerp(Quat{0, 0, 0, 0}, Quat{0, 0, 0, 0}, 0.5f);
    EXPECT_EQ(zero.w, 1);
    EXPECT_EQ(zero.x, 0);
}

TEST(ReplayRecording, OneFramePerThirtiethOfRealTimeAndAtMostOnePerRenderedFrame) {
    Harness h;
    h.startRunning();
    // At 60 frames a second every second frame records; at 20, every frame (the remainder is
    // dropped, not carried).
    EXPECT_EQ(framesRecorded(h, 1.0f / 60, 60), 30);
    EXPECT_EQ(framesRecorded(h, 1.0f / 20, 20), 20);
    {
        const ReplayFrame& f = race.replay.back();
        EXPECT_EQ(f.time, race.now);
        ASSERT_EQ(f.snapshots.size(), race.riders.size());
        for (size_t i = 0; i < race.riders.size(); ++i) {
            EXPECT_EQ(f.snapshots[i].rider, race.riders[i]);
            EXPECT_EQ(f.snapshots[i].translations.size(), race.riders[i]->rig.translations.size());
        }
        const RigState& rig = race.player->rig;
        Vec3 root = rig.translations[rig.rig->rootPivot];
        EXPECT_EQ(f.anchor.x, root.x);
        EXPECT_EQ(f.anchor.z, root.z);
        EXPECT_NEAR(f.facing.length(), 1, 1e-5f);
        EXPECT_EQ(f.speed, race.player->speed);
    }
    // Slow motion does not slow the recording: it follows real time.
    race.slowMoTimer = 5;
    EXPECT_EQ(framesRecorded(h, 1.0f / 60, 60), 30);
    // Nothing is recorded while paused after the finish, where the step still runs.
    race.phase = kPhaseFinished;
    race.paused = true;
    EXPECT_EQ(framesRecorded(h, 1.0f / 20, 10), 0);
    race.paused = false;
}

TEST(ReplayRecording, KeepsTheLastTwelveSecondsOldestFirst) {
    Harness h;
    h.startRunning();
    for (int i = 0; i < 500; ++i) h.step();
    ASSERT_EQ(race.replay.size(), 360u);
    for (size_t i = 1; i < race.replay.size(); ++i) EXPECT_GT(race.replay[i].time, race.replay[i - 1].time);
    EXPECT_NEAR(race.replay.back().time - race.replay.front().time, 359 * harness::kStep, 1e-3f);
    EXPECT_LE(race.replay.back().particles.size(), 900u);
    EXPECT_EQ(race.replay.back().time, race.now);
}

TEST(ReplayPlayback, NeedsASecondOfFramesAndLeavesTheRaceWhereItStands) {
    Harness h;
    h.startRunning();
    while (race.replay.size() < 29) h.step();
    ASSERT_EQ(race.replay.size(), 29u);
    race.startReplay();
    EXPECT_FALSE(race.replayPlaying);
    race.stopReplay();  // not playing: nothing happens
    EXPECT_FALSE(race.replayPlaying);

    for (int i = 0; i < 200; ++i) h.step();
    Rider& p = *race.player;
    float s = p.s, clock = race.raceClock;
    Vec3 root = p.rig.translations[p.rig.rig->rootPivot];
    size_t frames = race.replay.size();
    float newest = race.replay.back().time;

    race.startReplay();
    ASSERT_TRUE(race.replayPlaying);
    EXPECT_EQ(race.replayStart, race.replay.front().time);
    EXPECT_EQ(race.replayShot, -1);
    EXPECT_EQ(race.replayTime, 0);
    for (int i = 0; i < 90; ++i) h.step();
    // The race stands still: the clock, the riders and the buffer.
    EXPECT_EQ(race.raceClock, clock);
    EXPECT_EQ(p.s, s);
    EXPECT_EQ(race.replay.size(), frames);
    EXPECT_EQ(race.replay.back().time, newest);
    // The rigs show the past: three seconds into a replay that starts 6.6 s ago.
    Vec3 shown = p.rig.translations[p.rig.rig->rootPivot];
    EXPECT_GT((shown - root).length(), 20);
    EXPECT_FALSE(race.replayParticles.empty() && !race.replay.front().particles.empty());

    race.stopReplay();
    EXPECT_FALSE(race.replayPlaying);
    EXPECT_TRUE(race.replayParticles.empty());
    Vec3 back = p.rig.translations[p.rig.rig->rootPivot];
    EXPECT_NEAR(back.x, root.x, 1e-4f);
    EXPECT_NEAR(back.z, root.z, 1e-4f);
    // The race carries on from there.
    h.step();
    EXPECT_GT(race.raceClock, clock);
}

TEST(ReplayPlayback, ShotsCutEveryThreePointTwoSecondsAndDramaHalvesThePace) {
    Harness h;
    h.startRunning();
    for (int i = 0; i < 400; ++i) h.step();
    race.startReplay();
    ASSERT_TRUE(race.replayPlaying);
    auto flat = [](Vec3 v) { return std::sqrt(v.x * v.x + v.z * v.z); };
    // Each shot by its field of view and where its eye stands against its target.
    struct Shot {
        float at;  // playback seconds
        int shot;
        float fov;    // degrees
        float rise;   // eye height over the target
        float reach;  // horizontal distance eye to target, < 0: not checked
    };
    const Shot shots[] = {{1.0f, 0, 34, -1, -1},
                          {4.2f, 1, 50, 0.2f, 5.5f},
                          {7.4f, 2, 42, 13.1f, std::sqrt(16.0f * 16 + 6 * 6)},
                          {10.6f, 3, 58, -0.15f, -1}};
    float fed = 0;
    Vec3 tracksideEye;
    for (const Shot& want : shots) {
        while (fed < want.at) {
            race.update(harness::kStep);
            fed += harness::kStep;
            if (race.replayShot == 0 && fed > 0.2f) {
                EXPECT_EQ(race.camera.eye.x, tracksideEye.x);
            }
            if (race.replayShot == 0) tracksideEye = race.camera.eye;  // the trackside camera stands still
        }
        SCOPED_TRACE(want.shot);
        EXPECT_EQ(race.replayShot, want.shot);
        EXPECT_NEAR(race.camera.fov, want.fov, 0.01f);
        EXPECT_EQ(race.camera.up.y, 1);
        Vec3 off = race.camera.eye - race.camera.target;
        if (want.shot == 0) {
            EXPECT_EQ(race.camera.eye.x, race.replayCamPos.x);
            EXPECT_GE(race.camera.eye.y, 1.4f);
            EXPECT_GT(flat(off), 13);  // 13 m to the side of a point ahead
        } else {
            EXPECT_NEAR(off.y, want.rise, 1e-3f);
        }
        if (want.reach > 0) {
            EXPECT_NEAR(flat(off), want.reach, 1e-3f);
        }
    }
    // Past the stored span the replay loops and the first shot comes again.
    while (race.replayShot != 0) race.update(harness::kStep);
    EXPECT_LT(race.replayTime, 0.1f);

    float t0 = race.replayTime;
    race.dramaTimer = 10;
    for (int i = 0; i < 30; ++i) race.update(harness::kStep);
    EXPECT_NEAR(race.replayTime - t0, 0.5f, 1e-3f);
    race.stopReplay();
}

TEST(ReplayPlayback, NoBlendAcrossACrashAndEliminatedRidersHiddenAfterwards) {
    Harness h;
    h.startRunning();
    for (int i = 0; i < 60; ++i) h.step();
    Rider* r = race.riders[0];
    // Two hand-made frames: the rider upright, then down in its wreck.
    ReplayFrame up = race.replay.back();
    ReplayFrame down = up;
    RiderSnapshot& snap = down.snapshots[0];
    snap.ragdoll = true;
    for (Vec3& t : snap.translations) t = t + Vec3{10, 0, 0};
    down.time = up.time + harness::kStep;
    race.applyReplayFrame(up, down, 0.5f);
    EXPECT_FALSE(r->rig.ragdoll);
    EXPECT_EQ(r->rig.translations[0].x,
              up.snapshots[0].translations[0].x);  // not half way
    // Once both agree on the crash the frames blend again.
    ReplayFrame down2 = down;
    for (Vec3& t : down2.snapshots[0].translations) t = t + Vec3{10, 0, 0};
    race.applyReplayFrame(down, down2, 0.5f);
    EXPECT_TRUE(r->rig.ragdoll);
    EXPECT_NEAR(r->rig.translations[0].x, down.snapshots[0].translations[0].x + 5, 1e-3f);

    // A rider eliminated after the frames were stored shows in the replay, then hides again.
    for (int i = 0; i < 30; ++i) h.step();
    r->eliminated = true;
    r->rig.visible = false;
    race.startReplay();
    ASSERT_TRUE(race.replayPlaying);
    race.update(harness::kStep);
    EXPECT_TRUE(r->rig.visible);
    race.stopReplay();
    EXPECT_FALSE(r->rig.visible);
}

TEST(ReplayPlayback, ResetEndsPlaybackAndEmptiesTheBuffer) {
    Harness h;
    h.startRunning();
    for (int i = 0; i < 60; ++i) h.step();
    race.startReplay();
    ASSERT_TRUE(race.replayPlaying);
    race.reset();
    EXPECT_FALSE(race.replayPlaying);
    EXPECT_TRUE(race.replay.empty());
    // With the buffer gone under it a playback stops by itself.
    race.replayPlaying = true;
    race.playReplay(harness::kStep);
    EXPECT_FALSE(race.replayPlaying);
}
