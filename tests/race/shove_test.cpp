// The player's shove: who it aims at, when it may start, and what the hit does offline and
// online.
#include <gtest/gtest.h>

#include "race_harness.h"

using harness::Harness;

namespace {
// A running race with every rival parked far behind, the player at (1000, 0).
Rider& shoveRace(Harness& h) {
    RaceSetup s;
    s.laps = 9;
    h.start(s);
    h.toGo();
    // The player is in this list too and is moved to 1000 afterwards. That leaves each rival 500
    // behind, far out of reach until a test places it.
    for (Rider* r : race.riders) {
        r->s = 500;
        r->d = 0;
        // An immune rider is no shove target, so protection left from the start would hide the
        // rivals the tests place.
        r->immunity = 0;
    }
    race.player->s = 1000;
    race.player->d = 0;
    race.shoveCooldown = 0;
    // Pending events are drained before the list is cleared; the other way round, sounds of the
    // start could end up in a test's counts.
    h.drain();
    h.sounds.clear();
    return *race.player;
}

// Keeps the order of race.riders, so index 0 comes before index 1 on the grid. The tie case in the
// target search relies on this.
std::vector<Rider*> rivalsOf() {
    std::vector<Rider*> out;
    for (Rider* r : race.riders)
        if (r != race.player) out.push_back(r);
    return out;
}
}  // namespace

TEST(Shove, TargetSearchBySideReachAndScore) {
    Harness h;
    Rider& p = shoveRace(h);
    std::vector<Rider*> rv = rivalsOf();
    struct Case {
        const char* name;
        // Offsets of the two rivals from the player: ds along the track, dd across it. The player
        // rides at d = 0, so dd is used directly as the lateral position. A ds of 500 takes the
        // second rival out of the choice.
        float ds0, dd0, ds1, dd1;
        int side;
        int expect;  // index into the two rivals placed, -1 none
    };
    const Case cases[] = {
        {"nearest by score", 1, 2, 0.5f, -1.5f, 0, 1},
        {"side picks the right one", 0.5f, -1.5f, 1, 2, 1, 1},
        {"side picks the left one", 0.5f, -1.5f, 1, 2, -1, 0},
        {"too close across", 0, 0.3f, 500, 0, 0, -1},
        {"too far across", 0, 3.8f, 500, 0, 0, -1},
        {"too far along", 3.5f, 1, 500, 0, 0, -1},
        {"a tie goes to the first in grid order", 1, 1, 1, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rv[0]->s = p.s + c.ds0;
        rv[0]->d = c.dd0;
        rv[1]->s = p.s + c.ds1;
        rv[1]->d = c.dd1;
        Rider* want = c.expect < 0 ? nullptr : rv[c.expect];
        EXPECT_EQ(race.findShoveTarget(c.side), want);
    }
    // One ahead and one across is a spot the tie case has shown to be in reach, so a null result
    // below can only come from the immunity or the crash.
    rv[0]->s = p.s + 1;
    rv[0]->d = 1;
    rv[1]->s = 500;
    rv[0]->immunity = 1;  // just respawned
    EXPECT_EQ(race.findShoveTarget(0), nullptr);
    // Cleared again so that the crashed flag is tested on its own.
    rv[0]->immunity = 0;
    rv[0]->crashed = true;
    EXPECT_EQ(race.findShoveTarget(0), nullptr);
}

TEST(Shove, NoShoveInTheCountdownPausedAirborneOrWithinTheCooldown) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas capture nothing and work on the
        // global race.
        void (*set)();
    };
    const Case cases[] = {
        {"countdown", [] { race.phase = kPhaseCountdown; }},
        {"paused", [] { race.paused = true; }},
        {"airborne", [] { race.player->airborne = true; }},
        {"crashed", [] { race.player->crashed = true; }},
        {"cooldown", [] { race.shoveCooldown = 0.1f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        shoveRace(h);
        // Has to follow shoveRace(), which starts a running race and zeroes the cooldown and would
        // wipe out the condition.
        c.set();
        race.startShove(0);
        h.drain();
        // Nobody is in reach here, but a swing at nobody does start in a normal race, so staying
        // inactive shows that the condition blocked it.
        EXPECT_FALSE(race.shoveActive);
        EXPECT_EQ(h.countSound(kSoundShoveSwing), 0);
    }
}

TEST(Shove, NeutralSwingWithNobodyGoesRightAndHitsNothing) {
    Harness h;
    shoveRace(h);
    race.startShove(0);
    EXPECT_TRUE(race.shoveActive);
    // Side 0 means no preference; with no target to take the side from, it becomes 1, the right.
    EXPECT_EQ(race.shoveSide, 1);
    EXPECT_EQ(race.shoveTarget, nullptr);
    EXPECT_EQ(race.shoveCooldown, 0.65f);
    race.resolveShove();
    EXPECT_TRUE(race.shoveResolved);
    h.drain();
    EXPECT_EQ(h.countSound(kSoundShoveSwing), 1);
    EXPECT_EQ(h.countSound(kSoundShoveHit), 0);
}

TEST(Shove, ATargetThatSwitchedSideOrFellBackIsMissed) {
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        Harness h;
        Rider& p = shoveRace(h);
        Rider* t = rivalsOf()[0];
        t->s = p.s + 1;
        t->d = -1.5f;
        race.startShove(0);
        ASSERT_EQ(race.shoveTarget, t);
        // The neutral swing took its side from the target at d = -1.5. The side is fixed from here
        // on, while the target may still move before the shove is resolved.
        EXPECT_EQ(race.shoveSide, -1);
        // In the first variant the target ends up at +1 while the swing still goes to -1. In the
        // second it keeps its side but drops from 1 ahead to 4.3 behind.
        if (variant == 0) t->d = 1.0f;   // crossed over
        else t->s = p.s - 4.3f;           // dropped back
        // Remembered after the start of the swing, so that the comparison covers only what
        // resolveShove() does.
        std::string banner = race.bannerTitle;
        race.resolveShove();
        h.drain();
        EXPECT_FALSE(t->crashed);
        EXPECT_EQ(h.countSound(kSoundShoveHit), 0);
        EXPECT_EQ(race.bannerTitle, banner);
        EXPECT_EQ(p.takedowns, 0);
    }
}

TEST(Shove, OfflineHitTakesTheRiderDownWithItsRewards) {
    Harness h;
    Rider& p = shoveRace(h);
    Rider* t = rivalsOf()[0];
    t->s = p.s + 1;
    t->d = 2;
    t->revengeMark = true;  // a grudge settled pays extra
    race.nitro = 0.3f;
    int32_t score = p.score;
    race.startShove(1);
    race.resolveShove();
    h.drain();
    EXPECT_TRUE(t->crashed);
    EXPECT_EQ(p.takedowns, 1);
    // 0.3 plus the 40% reward gives 0.7. The sum may round, so this is compared with a float
    // tolerance, while the timers below are compared exactly.
    EXPECT_FLOAT_EQ(race.nitro, 0.7f);
    EXPECT_EQ(race.bannerTitle, "QUACK!");
    EXPECT_EQ(race.bannerText, t->name + "  /  +40% nitro");
    EXPECT_EQ(race.feed.front().prefix, "Clean shove ");
    EXPECT_EQ(race.feed.front().who, t->name);
    // The full 500 is for a marked rival; the score line confirms that the hit was counted as a
    // grudge.
    EXPECT_EQ(p.score, score + 500);
    EXPECT_EQ(race.scoreLine, "Grudge match won");
    EXPECT_NE(race.popupText.find(t->name), std::string::npos);
    EXPECT_EQ(race.slowMoTimer, 0.29f);
    EXPECT_EQ(race.dramaTimer, 0.46f);
    // Quack first, then the takedown at half gain.
    std::vector<int> order;
    for (const auto& s : h.sounds)
        if (s.id == kSoundQuack || s.id == kSoundTakedown) order.push_back(s.id);
    EXPECT_EQ(order, (std::vector<int>{kSoundQuack, kSoundTakedown}));
}

TEST(Shove, OnlineHitOnlyAsksTheServer) {
    Harness h;
    Rider& p = shoveRace(h);
    Rider* t = rivalsOf()[0];
    t->s = p.s + 1;
    t->d = -2;
    race.onlineRace = true;
    Rider* asked = nullptr;
    int side = 0;
    // The callback holds references to locals of this test and the race is global, so it must be
    // removed before the test returns.
    race.onShove = [&](Rider* r, int sd) {
        asked = r;
        side = sd;
    };
    float nitro = race.nitro;
    race.startShove(0);
    race.resolveShove();
    h.drain();
    // Put back before the checks, so the global race is offline again whatever they find.
    race.onlineRace = false;
    race.onShove = nullptr;
    EXPECT_EQ(asked, t);
    EXPECT_EQ(side, -1);
    // The hit is heard at once, while the crash, the takedown and the nitro stay untouched on this
    // side.
    EXPECT_EQ(h.countSound(kSoundShoveHit), 1);
    EXPECT_FALSE(t->crashed);
    EXPECT_EQ(p.takedowns, 0);
    EXPECT_EQ(race.nitro, nitro);
    // The feed may hold other entries, so only a shove message at its head counts as a failure.
    EXPECT_TRUE(race.feed.empty() || race.feed.front().prefix != "Clean shove ");
}
