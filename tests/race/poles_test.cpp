// Pole stands and pole whacks: where the stands go, who may take a pole, the swing's timing
// and hit, the snap after three hits, the rivals' swing rate, the head squash and the pose.
#include <gtest/gtest.h>

#include <cmath>

#include "race/poles.h"
#include "race_harness.h"

using harness::Harness;

namespace {
// A running race without item boxes, the riders spread out of each other's reach, the
// player at (1000, 0) holding a fresh pole.
Rider& poleRace(Harness& h, bool items = false) {
    RaceSetup s;
    s.laps = 9;
    s.items = items;
    h.start(s);
    h.toGo();
    float at = 200;
    for (Rider* r : race.riders) {
        r->s = at;
        at += 40;
        r->d = 0;
        r->immunity = 0;
        r->hasPole = false;
        r->aiAggression = 1;
    }
    Rider& p = *race.player;
    p.s = 1000;
    p.d = 0;
    p.hasPole = true;
    p.poleHits = 0;
    p.whackCooldown = 0;
    h.drain();
    h.sounds.clear();
    return p;
}

std::vector<Rider*> rivalsOf() {
    std::vector<Rider*> out;
    for (Rider* r : race.riders)
        if (r != race.player) out.push_back(r);
    return out;
}

// Steps only the poles until the swing ends; returns the swing clocks at which the hit was
// tested and the swing ended.
void runSwing(Rider& r, float dt, float& hitAt, float& endAt) {
    hitAt = endAt = -1;
    for (int i = 0; i < 1000 && r.swingClock >= 0; ++i) {
        bool resolved = r.whackResolved;
        race.updatePoles(dt);
        if (!resolved && r.whackResolved) hitAt = r.swingClock;
        if (r.swingClock < 0) endAt = static_cast<float>(i + 1) * dt;
    }
}

Vec3 translationOf(const Mat4& m) { return {m.m[12], m.m[13], m.m[14]}; }
}  // namespace

TEST(PoleStands, CountSpacingSideAndBlocking) {
    Harness h;
    RaceSetup s;
    h.start(s);
    Track saved = track;
    track.loops.clear();
    track.jumps.clear();

    track.lapLength = 499;
    placePoleStands();
    EXPECT_TRUE(race.poleStands.empty());

    struct Case {
        float lap;
        size_t stands;
    };
    for (const Case& c : {Case{1000, 6}, Case{2400, 10}, Case{3000, 12}}) {
        track.lapLength = c.lap;
        placePoleStands();
        ASSERT_EQ(race.poleStands.size(), c.stands) << c.lap;
        for (size_t i = 0; i < c.stands; ++i) {
            const PoleStand& p = race.poleStands[i];
            EXPECT_FLOAT_EQ(p.s, (static_cast<float>(i) + 0.5f) * c.lap / static_cast<float>(c.stands));
            EXPECT_EQ(p.lateral, i % 2 == 0 ? 7.6f : -7.6f);
            EXPECT_EQ(p.respawn, 0);
            const GroundPoint& g = trackPointRace(p.s, loopLateral(p.s, p.lateral, 1));
            EXPECT_EQ(p.pos.x, g.x);
            EXPECT_EQ(p.pos.z, g.z);
        }
    }

    // 1000 m, six candidates every 166.7 m from 83.3 m. A jump near the third candidate and a
    // loop whose zone reaches back over the fifth and sixth: those are skipped, and the next
    // stand placed takes the side the skipped one would have had.
    track.lapLength = 1000;
    TrackJump j;
    j.race = 416.7f + 60;  // within 70 m of the third candidate only
    track.jumps.push_back(j);
    TrackLoop loop;
    loop.race = 830;  // the fifth is 80 m short of it (within 85), the sixth 86.7 m in
    track.loops.push_back(loop);
    placePoleStands();
    std::vector<float> at, side;
    for (const PoleStand& p : race.poleStands) {
        at.push_back(p.s);
        side.push_back(p.lateral);
    }
    ASSERT_EQ(at.size(), 3u);
    EXPECT_NEAR(at[0], 83.33f, 0.01f);
    EXPECT_NEAR(at[1], 250, 0.01f);
    EXPECT_NEAR(at[2], 583.33f, 0.01f);
    EXPECT_EQ(side, (std::vector<float>{7.6f, -7.6f, 7.6f}));

    track = saved;
    placePoleStands();
}

TEST(PoleStands, TheBuiltTrackKeepsStandsClearOfLoopsAndJumps) {
    Harness h;
    RaceSetup s;
    h.start(s);
    ASSERT_FALSE(race.poleStands.empty());
    float L = track.lapLength;
    for (const PoleStand& p : race.poleStands) {
        for (const TrackJump& j : track.jumps) EXPECT_GE(std::fabs(trackDelta(p.s - j.race)), 70);
        for (const TrackLoop& l : track.loops) {
            float into = wrapDistance(p.s, L) - l.race;
            EXPECT_FALSE(into > -85 && into < 132.9646f + 40) << p.s;
        }
    }
}

TEST(PolePickUp, WhoMayTakeAPoleAndTheStandRespawn) {
    struct Case {
        const char* name;
        bool items, online, airborne, onLoop;
        int phase;
        float ds, dd;
        bool takes;
    };
    const Case cases[] = {
        {"through the stand", true, false, false, false, kPhaseRacing, 2.3f, 2.2f, true},
        {"item boxes off", false, false, false, false, kPhaseRacing, 0, 0, false},
        {"online", true, true, false, false, kPhaseRacing, 0, 0, false},
        {"in the air", true, false, true, false, kPhaseRacing, 0, 0, false},
        {"on a loop", true, false, false, true, kPhaseRacing, 0, 0, false},
        {"after the finish", true, false, false, false, kPhaseFinished, 0, 0, false},
        {"too far along", true, false, false, false, kPhaseRacing, 2.45f, 0, false},
        {"too far across", true, false, false, false, kPhaseRacing, 0, 2.35f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        Rider& p = poleRace(h, c.items);
        ASSERT_FALSE(race.poleStands.empty());
        PoleStand& stand = race.poleStands[0];
        p.hasPole = false;
        p.s = stand.s + c.ds;
        p.d = stand.lateral - (stand.lateral > 0 ? c.dd : -c.dd);
        p.airborne = c.airborne;
        p.onLoop = c.onLoop;
        race.onlineRace = c.online;
        race.phase = c.phase;
        race.updatePoles(0.01f);
        h.drain();
        EXPECT_EQ(p.hasPole, c.takes);
        if (!c.takes) {
            EXPECT_EQ(stand.respawn, 0);
            continue;
        }
        EXPECT_EQ(stand.respawn, 14);
        EXPECT_EQ(p.swingClock, -1);
        EXPECT_FLOAT_EQ(p.whackCooldown, 0.3f);
        EXPECT_EQ(race.scoreLine, "Got a POLE  /  U to whack");
        EXPECT_EQ(h.countSound(kSoundPoleGrab), 1);
        // The stand stays empty for 14 s: nobody else takes its pole meanwhile.
        Rider* other = rivalsOf()[0];
        other->s = stand.s;
        other->d = stand.lateral;
        for (int i = 0; i < 139; ++i) race.updatePoles(0.1f);
        EXPECT_FALSE(other->hasPole);
        for (int i = 0; i < 2; ++i) race.updatePoles(0.1f);
        EXPECT_TRUE(other->hasPole);
    }
}

TEST(PoleWhack, StartNeedsARidingRiderWithAPoleAndPicksTheNearestTarget) {
    Harness h;
    Rider& p = poleRace(h);
    std::vector<Rider*> rv = rivalsOf();
    // Two in reach; the score 0.4 |dd| + |ds| picks the second; the third is too close across.
    rv[0]->s = p.s + 2;
    rv[0]->d = -1;
    rv[1]->s = p.s + 0.5f;
    rv[1]->d = 2;
    rv[2]->s = p.s;
    rv[2]->d = 0.3f;
    struct Gate {
        const char* name;
        void (*spoil)(Rider&);
    };
    const Gate gates[] = {
        {"paused", [](Rider&) { race.paused = true; }},
        {"countdown", [](Rider&) { race.phase = kPhaseCountdown; }},
        {"no pole", [](Rider& r) { r.hasPole = false; }},
        {"cooling down", [](Rider& r) { r.whackCooldown = 0.1f; }},
        {"already swinging", [](Rider& r) { r.swingClock = 0.1f; }},
        {"airborne", [](Rider& r) { r.airborne = true; }},
        {"crashed", [](Rider& r) { r.crashed = true; }},
        {"eliminated", [](Rider& r) { r.eliminated = true; }},
    };
    for (const Gate& g : gates) {
        SCOPED_TRACE(g.name);
        g.spoil(p);
        float clock = p.swingClock;
        race.startWhack(&p);
        EXPECT_EQ(p.swingClock, clock);
        race.paused = false;
        race.phase = kPhaseRacing;
        p.hasPole = true;
        p.whackCooldown = 0;
        p.swingClock = -1;
        p.airborne = p.crashed = p.eliminated = false;
    }
    race.startWhack(&p);
    h.drain();
    EXPECT_EQ(p.swingClock, 0);
    EXPECT_EQ(p.whackTarget, rv[1]);
    EXPECT_EQ(p.whackSide, 1);
    EXPECT_FALSE(p.whackResolved);
    EXPECT_EQ(h.countSound(kSoundWhackSwing), 1);

    // Without a target the player swings left while steering left, right otherwise.
    for (int left = 0; left < 2; ++left) {
        for (Rider* r : rv) r->s = 100;
        p.swingClock = -1;
        race.input.steerLeft = static_cast<uint8_t>(left);
        race.startWhack(&p);
        EXPECT_EQ(p.whackTarget, nullptr);
        EXPECT_EQ(p.whackSide, left ? -1 : 1);
    }
}

TEST(PoleWhack, SwingTimingHitAndWhiff) {
    const float dt = 0.004f;
    for (int side : {1, -1}) {
        SCOPED_TRACE(side);
        Harness h;
        Rider& p = poleRace(h);
        Rider* t = rivalsOf()[0];
        t->s = p.s + 1;
        t->d = 2.0f * static_cast<float>(side);
        race.startWhack(&p);
        ASSERT_EQ(p.whackSide, side);
        float hitAt, endAt;
        runSwing(p, dt, hitAt, endAt);
        float hitFrame = side > 0 ? 20 : 23, endFrame = side > 0 ? 47 : 53;
        EXPECT_GE(hitAt * 60, hitFrame);
        EXPECT_LT(hitAt, hitFrame / 60 + dt * 1.01f);
        EXPECT_GE(endAt, endFrame / 60 - dt * 0.01f);
        EXPECT_LT(endAt, endFrame / 60 + dt * 1.01f);
        EXPECT_TRUE(t->crashed);
        EXPECT_EQ(p.poleHits, 1);
        EXPECT_EQ(p.takedowns, 1);
        EXPECT_FLOAT_EQ(p.whackCooldown, 0.2f);
        EXPECT_TRUE(p.hasPole);
        EXPECT_EQ(race.bannerTitle, "BONK!");
        EXPECT_EQ(race.bannerText, t->name + "  /  +40% nitro");
        // Newest first: the target's revenge wish, then the takedown.
        ASSERT_GE(race.feed.size(), 2u);
        EXPECT_EQ(race.feed[0].suffix, " wants revenge");
        EXPECT_EQ(race.feed[1].prefix, "Pole to the helmet ");
        EXPECT_EQ(race.feed[1].who, t->name);
        h.drain();
        EXPECT_EQ(h.countSound(kSoundBonk), 1);

        // The target moved to the other side before the hit frame: a whiff, the swing spent.
        Rider* u = rivalsOf()[1];
        u->s = p.s;
        u->d = 2.0f * static_cast<float>(side);
        p.whackCooldown = 0;
        race.startWhack(&p);
        ASSERT_EQ(p.whackTarget, u);
        u->d = -u->d;
        runSwing(p, dt, hitAt, endAt);
        EXPECT_FALSE(u->crashed);
        EXPECT_EQ(p.poleHits, 1);
        EXPECT_EQ(race.scoreLine, "Whiff!");
        EXPECT_FLOAT_EQ(p.whackCooldown, 0.2f);
    }
}

TEST(PoleWhack, TheThirdHitSnapsThePoleAtTheEndOfTheSwing) {
    Harness h;
    Rider& p = poleRace(h);
    std::vector<Rider*> rv = rivalsOf();
    rv[0]->revengeMark = true;
    race.nitro = 0;
    int scoreBefore = p.score;
    for (int k = 0; k < 3; ++k) {
        Rider* t = rv[k];
        t->s = p.s;
        t->d = 2;
        p.whackCooldown = 0;
        race.startWhack(&p);
        ASSERT_EQ(p.whackTarget, t);
        // The third swing snaps the pole as it ends, not at the hit.
        for (int i = 0; i < 1000 && p.swingClock >= 0; ++i) {
            race.updatePoles(0.01f);
            if (p.swingClock >= 0) {
                EXPECT_TRUE(p.hasPole);
            }
        }
        EXPECT_TRUE(t->crashed);
        t->s = 100 + 10 * static_cast<float>(k);  // out of the way of the next swing
    }
    h.drain();
    EXPECT_EQ(p.takedowns, 3);
    EXPECT_FLOAT_EQ(race.nitro, 1);
    EXPECT_EQ(p.score, scoreBefore + 500);  // the grudge of the first target
    EXPECT_FALSE(p.hasPole);
    EXPECT_EQ(race.scoreLine, "Pole snapped! Find another");
    EXPECT_EQ(h.countSound(kSoundPoleSnap), 1);
    // The crashes drop their own pieces too: the pole's are the last six.
    ASSERT_GE(race.debris.size(), 6u);
    size_t debrisBefore = race.debris.size() - 6;
    for (size_t j = 0; j < 6; ++j) {
        const Debris& d = race.debris[debrisBefore + j];
        EXPECT_EQ(d.life, 2.5f);
        EXPECT_EQ(d.colour.y, j % 2 == 0 ? 0.93f : 0.05f) << j;
        EXPECT_LE(std::fabs(d.velocity.x), 4);
        EXPECT_GE(d.velocity.y, 2);
        EXPECT_LE(d.velocity.y, 6);
    }
    // Pieces 0 and 3 start at the base, 1 and 4 at the middle, 2 and 5 at the tip.
    const Vec3 a = race.debris[debrisBefore].position, b = race.debris[debrisBefore + 3].position;
    EXPECT_EQ((a - b).length(), 0);
    EXPECT_NEAR((race.debris[debrisBefore + 1].position - a).length(), 0.9f, 1e-3f);
}

TEST(PoleWhack, ARivalBonkingThePlayerAndOnlineRaces) {
    Harness h;
    Rider& p = poleRace(h);
    p.hasPole = false;
    Rider* w = rivalsOf()[0];
    w->hasPole = true;
    w->s = p.s;
    w->d = p.d - 2;
    race.resolveWhack(w, &p, 1);
    EXPECT_TRUE(p.crashed);
    EXPECT_EQ(w->takedowns, 1);
    EXPECT_EQ(race.bannerTitle, "BONKED");
    EXPECT_EQ(race.bannerText, w->name + " got you with a pole");
    EXPECT_FLOAT_EQ(race.flash, 0.3f);
    EXPECT_TRUE(w->revengeMark);

    // Online a pole lands nothing: no hit counted, nobody down, no sound.
    Rider* t = rivalsOf()[1];
    race.onlineRace = true;
    h.drain();
    h.sounds.clear();
    race.resolveWhack(w, t, 1);
    h.drain();
    EXPECT_FALSE(t->crashed);
    EXPECT_EQ(w->poleHits, 1);
    EXPECT_TRUE(h.sounds.empty());
}

TEST(PoleWhack, RivalSwingRateWithAndWithoutAGrudge) {
    // One roll per step at dt 0.1: 2.5 x 0.1 against another rival, 3.75 x 0.1 with a grudge.
    for (bool grudge : {false, true}) {
        SCOPED_TRACE(grudge);
        Harness h;
        Rider& p = poleRace(h);
        p.hasPole = false;
        std::vector<Rider*> rv = rivalsOf();
        Rider* w = rv[0];
        Rider* o = rv[1];
        w->s = o->s = 1500;
        w->d = 0;
        o->d = 2;
        w->revengeMark = grudge;
        int swings = 0;
        const int trials = 4000;
        for (int i = 0; i < trials; ++i) {
            w->hasPole = true;
            w->swingClock = -1;
            w->whackCooldown = 0;
            race.updatePoles(0.1f);
            swings += w->swingClock >= 0;
        }
        EXPECT_NEAR(static_cast<double>(swings) / trials, grudge ? 0.375 : 0.25, 0.03);
    }
}

TEST(PoleWhack, HeadSquashPlaysItsFramesAndRestoresTheScale) {
    Harness h;
    poleRace(h);
    Rider* t = rivalsOf()[0];
    RigState& rig = t->rig;
    ASSERT_GE(rig.head, 0);
    const Vec3 model = rig.rig->nodes[rig.head].scale;
    t->squashClock = 0;
    const float dt = 1.0f / 120;
    int steps = 0;
    while (t->squashClock >= 0 && steps < 200) {
        race.updatePoles(dt);
        ++steps;
        if (t->squashClock < 0) break;
        int k = static_cast<int>(t->squashClock * 60);
        EXPECT_FLOAT_EQ(rig.scales[rig.head].x, model.x * headSquashTable[k][0]);
        EXPECT_FLOAT_EQ(rig.scales[rig.head].y, model.y * headSquashTable[k][1]);
    }
    EXPECT_NEAR(steps * dt, 27.0f / 60, 2 * dt);
    EXPECT_EQ(rig.scales[rig.head].x, model.x);
    EXPECT_EQ(rig.scales[rig.head].y, model.y);
    EXPECT_EQ(rig.scales[rig.head].z, model.z);

    // A reset in the middle of a squash leaves no squashed head behind.
    t->squashClock = 0;
    race.updatePoles(2.0f / 60);
    ASSERT_NE(rig.scales[rig.head].y, model.y);
    race.reset();
    EXPECT_EQ(t->squashClock, -1);
    EXPECT_EQ(rig.scales[rig.head].y, model.y);
}

TEST(PolePose, KeyframesStartAndEndAtTheCarryGripAndBendAboutZ) {
    for (int table = 0; table < 3; ++table) {
        int n = 0;
        const PolePose* f = poleKeyframes(table, n);
        ASSERT_EQ(n, table == 0 ? 54 : table == 1 ? 60 : 48);
        for (int i : {0, n - 1}) {
            EXPECT_NEAR(f[i].grip.x, 0.36f, 1e-4f);
            EXPECT_NEAR(f[i].grip.y, 1.4f, 1e-4f);
            EXPECT_NEAR(f[i].grip.z, 0.02f, 1e-4f);
        }
        float maxB = 0, maxC = 0;
        for (int i = 0; i < n; ++i) {
            for (const Quat& q : {f[i].qB, f[i].qC}) {
                EXPECT_EQ(q.x, 0);
                EXPECT_EQ(q.y, 0);
                EXPECT_NEAR(q.z * q.z + q.w * q.w, 1, 1e-5f);
            }
            maxB = std::max(maxB, std::fabs(f[i].qB.z));
            maxC = std::max(maxC, std::fabs(f[i].qC.z));
        }
        if (table == 1) {
            EXPECT_NEAR(maxB, 0.0349f, 1e-4f);
            EXPECT_NEAR(maxC, 0.0454f, 1e-4f);
        }
    }

    // The hit frames reach out to their sides.
    Rider r;
    r.whackSide = -1;
    r.swingClock = 23.0f / 60;
    PolePose pose = whackArmPose(&r);
    EXPECT_NEAR(pose.grip.x, -0.26f, 2e-3f);
    EXPECT_NEAR(pose.qA.x, -0.628f, 2e-3f);
    EXPECT_NEAR(pose.qC.z, -0.349f, 2e-3f);
    r.whackSide = 1;
    r.swingClock = 20.0f / 60;
    pose = whackArmPose(&r);
    EXPECT_NEAR(pose.grip.x, 0.8f, 2e-3f);
    EXPECT_NEAR(pose.qB.z, 0.191f, 2e-3f);
    // Held at the last frame after the swing's end; the carry loops.
    r.swingClock = 5;
    EXPECT_NEAR(whackArmPose(&r).grip.y, 1.4f, 1e-4f);
    r.swingClock = -1;
    r.poleClock = 59.5f / 60;
    pose = whackArmPose(&r);
    int n = 0;
    const PolePose* carry = poleKeyframes(1, n);
    EXPECT_NEAR(pose.qB.z, 0.5f * (carry[59].qB.z + carry[0].qB.z), 1e-4f);
}

TEST(PolePose, SegmentsAreSpacedAndTheLeanIsTakenBack) {
    Harness h;
    Rider& p = poleRace(h);
    RigState& rig = p.rig;
    Mat4& W = rig.world[rig.rig->modelPivot];
    W = Mat4::identity();
    p.swingClock = -1;
    p.poleClock = 0;
    PoleSegments upright = race.poleTransform(&p);
    EXPECT_NEAR((translationOf(upright.middle) - translationOf(upright.base)).length(), 0.9f, 1e-4f);
    EXPECT_NEAR((translationOf(upright.tip) - translationOf(upright.middle)).length(), 0.85f, 1e-4f);

    // A bike leaning 0.4 rad about its forward axis: a carried pole keeps a quarter of it,
    // a swung one 65 %, turning about the grip.
    for (float clock : {-1.0f, 0.1f}) {
        p.swingClock = clock;
        p.whackSide = 1;
        W = Mat4::identity();
        PoleSegments straight = race.poleTransform(&p);
        W = Mat4::fromTRS({}, Quat::fromAxisAngle({0, 0, 1}, 0.4f), {1, 1, 1});
        PoleSegments leaning = race.poleTransform(&p);
        float keep = clock < 0 ? 0.25f : 0.65f;
        Vec3 a = straight.tip.transformDir({0, 1, 0});
        Vec3 b = leaning.tip.transformDir({0, 1, 0});
        Vec3 back = Quat::fromAxisAngle({0, 0, 1}, 0.4f * keep).rotate(a);
        EXPECT_NEAR((b - back).length(), 0, 1e-4f) << clock;
    }
}

TEST(PoleWhack, ThePlayerSwingsByItselfOnlyUnderAutopilot) {
    for (bool autopilot : {false, true}) {
        SCOPED_TRACE(autopilot);
        Harness h;
        Rider& p = poleRace(h);
        Rider* o = rivalsOf()[0];
        o->s = p.s;
        o->d = 2;
        race.autopilot = autopilot;
        bool swung = false;
        for (int i = 0; i < 200 && !swung; ++i) {
            race.updatePoles(0.1f);
            swung = p.swingClock >= 0;
        }
        EXPECT_EQ(swung, autopilot);
        race.autopilot = false;
    }
}
