// Item boxes, firing the held items and the hazards they leave on the road, stepped directly
// on a running race with the riders placed by hand.
#include <gtest/gtest.h>

#include "race/items.h"
#include "race_harness.h"

using harness::Harness;
using harness::kStep;

namespace {
// A running race where every rider is out of the way (eliminated) until a test brings it in.
void itemRace(Harness& h, bool boxes = false) {
    RaceSetup s;
    s.laps = 9;
    h.start(s);
    h.toGo();
    // Written straight into the running race after the start, so the test decides about boxes
    // whatever the setup holds. updateItems looks at the flag on each call, which lets a test
    // switch it between steps.
    race.setup.items = boxes;
    // Eliminated riders neither act nor get hit, so only riders passed to bring afterwards can
    // touch a box, a hazard or a blast.
    for (Rider* r : race.riders) r->eliminated = true;
    race.slicks.clear();
    race.ducks.clear();
    race.duckBlocks.clear();
    race.decoys.clear();
    // Drain before clearing: sounds still queued from the start are collected first and then
    // thrown away, so countSound begins at zero.
    h.drain();
    h.sounds.clear();
}

// The reference points into the rig itself, so assigning to it moves the rider in world space. The
// golden duck tests its hit there and not at (s, d).
Vec3& root(Rider* r) { return r->rig.translations[r->rig.rig->rootPivot]; }

// Brings a rider into play at (s, d), riding at the given speed.
Rider* bring(int index, float s, float d, float speed = 30) {
    // Only the fields below are reset. Others, such as aiItemTimer, nitroOffTimer and squashClock,
    // keep their value, so a test that depends on them sets them itself.
    Rider* r = race.riders[index];
    r->eliminated = false;
    r->crashed = false;
    r->airborne = false;
    r->onLoop = false;
    r->immunity = 0;
    r->wobbleTimer = 0;
    r->heldItem = 0;
    r->takedowns = 0;
    r->s = s;
    r->d = d;
    r->speed = speed;
    r->yaw = 0;
    return r;
}

int playerIndex() {
    for (size_t i = 0; i < race.riders.size(); ++i)
        if (race.riders[i] == race.player) return static_cast<int>(i);
    return -1;
}

// A rival index other than the player's, the n-th one.
int rivalIndex(int n) {
    // The short-circuit lowers n only for rivals. With the player at index 0, n = 1 passes over
    // index 1 and returns 2. The -1 below means too few rivals and must not reach bring, which
    // indexes without a check.
    for (size_t i = 0; i < race.riders.size(); ++i)
        if (race.riders[i] != race.player && n-- == 0) return static_cast<int>(i);
    return -1;
}
}  // namespace

TEST(ItemBoxes, FirstRiderInOrderTakesTheBoxAndTheDrawPicksTheItem) {
    Harness h;
    itemRace(h, true);
    ASSERT_FALSE(track.itemBoxes.empty());
    ItemBox& box = track.itemBoxes[0];
    Rider* p = bring(playerIndex(), box.race, box.lateral);
    // Also within reach of the box, 1 m along and 0.5 m across, so only the order of the riders
    // decides who gets it.
    Rider* later = bring(static_cast<int>(race.riders.size()) - 1, box.race + 1, box.lateral + 0.5f);
    // If the player were the last rider, both calls to bring would have returned the same one and
    // the order would prove nothing.
    ASSERT_GT(static_cast<int>(race.riders.size()) - 1, playerIndex());

    // A copy of the generator gives the number the game will draw next without using it up. This
    // holds only while the item pick is the first draw updateItems makes; the timer checked below
    // has to come after it.
    std::mt19937 copy = gameRng();
    int32_t expected = itemWeights[copy() % 12u];
    race.updateItems(kStep);
    h.drain();
    EXPECT_EQ(p->heldItem, expected);
    EXPECT_GE(p->aiItemTimer, 0.6f);
    EXPECT_LT(p->aiItemTimer, 2.5f);
    // Still exactly 9 after a whole step, so the countdown does not run on a box in the step that
    // empties it.
    EXPECT_EQ(box.respawn, 9);
    EXPECT_EQ(race.scoreLine, std::string("Got ") + itemNames[expected]);
    EXPECT_EQ(h.countSound(kSoundItemBox), 1);
    EXPECT_EQ(later->heldItem, 0) << "the box was respawning";
    p->eliminated = later->eliminated = true;

    // Boxes off, in the air, on a loop or already holding: nobody takes anything.
    struct Case {
        const char* name;
        bool boxes, airborne, onLoop;
        int32_t held;
    };
    // Each row breaks a single condition, so a row that fails names the rule that was lost.
    const Case cases[] = {
        {"boxes off", false, false, false, 0},
        {"airborne", true, true, false, 0},
        {"on a loop", true, false, true, 0},
        {"holding one", true, false, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first part left the box at 9 s. Without this reset each case would pass merely
        // because the box was empty.
        box.respawn = 0;
        race.setup.items = c.boxes;
        Rider* r = bring(rivalIndex(1), box.race, box.lateral);
        r->airborne = c.airborne;
        r->onLoop = c.onLoop;
        // Item 3 waits for a rider ahead and nobody else is in play, so the rival cannot fire it
        // during the step and blur the result.
        r->heldItem = c.held;
        race.updateItems(kStep);
        EXPECT_EQ(r->heldItem, c.held);
        // A refused box stays ready for the next rider.
        EXPECT_EQ(box.respawn, 0);
        r->eliminated = true;
    }
}

TEST(ItemRivals, FireOnlyWhenSomeoneIsInTheRightPlace) {
    Harness h;
    itemRace(h);
    Rider* rival = bring(rivalIndex(0), 1000, 0);
    // 300 m ahead is twice the duck's range, so the first look finds no target.
    Rider* other = bring(rivalIndex(1), 1300, 0);
    rival->heldItem = 4;  // golden duck: 5 to 150 m ahead
    // Less than one step, so the rival looks for a chance in this very update.
    rival->aiItemTimer = 0.01f;
    race.updateItems(kStep);
    EXPECT_EQ(rival->heldItem, 4) << "nobody in range: kept";
    // After a look in vain the timer is drawn again, so the rival tries again later and not on
    // each step.
    EXPECT_GE(rival->aiItemTimer, 0.4f);
    EXPECT_LT(rival->aiItemTimer, 1.2f);
    EXPECT_TRUE(race.ducks.empty());

    other->s = 1050;
    rival->aiItemTimer = 0.01f;
    race.updateItems(kStep);
    EXPECT_EQ(rival->heldItem, 0);
    ASSERT_EQ(race.ducks.size(), 1u);
    EXPECT_EQ(race.ducks[0].target, other);

    // The player fires only by hand, unless on autopilot.
    Rider* p = bring(playerIndex(), 1000, 0);
    rival->eliminated = true;
    // 20 m ahead lies inside the window for item 3, and with the timer at 0 the only thing left to
    // hold the player's fire is the rule about hand firing.
    other->s = 1020;
    p->heldItem = 3;
    p->aiItemTimer = 0;
    race.updateItems(kStep);
    EXPECT_EQ(p->heldItem, 3);
    race.autopilot = true;
    race.updateItems(kStep);
    EXPECT_EQ(p->heldItem, 0);
    // The effect on the other rider shows that the item was really fired and not just lost from
    // the hand.
    EXPECT_EQ(other->nitroOffTimer, 3.5f);
}

TEST(ItemRivals, EachItemWaitsForItsOwnKindOfChance) {
    Harness h;
    itemRace(h);
    struct Case {
        int32_t item;
        float ds, dd;
        bool fires;
    };
    // Negative ds is behind the user. The rows sit close to both sides of a limit: item 4 fires at
    // 6 and 149 m ahead but not at 4.9 or 151, and item 1 fires at 2.9 m across but not at 3.1.
    const Case cases[] = {
        {1, -20, 2.9f, true},   {1, -3.9f, 0, false}, {1, -20, 3.1f, false}, {1, 20, 0, false},
        {2, 5.9f, 4.9f, true},  {2, -5.9f, 0, true},  {2, 6.1f, 0, false},   {2, 0, 5.1f, false},
        {3, 16, 20, true},      {3, 159, 0, true},    {3, 14, 0, false},     {3, -50, 0, false},
        {4, 6, 9, true},        {4, 149, 0, true},    {4, 4.9f, 0, false},   {4, 151, 0, false},
        {5, -3.1f, 2.9f, true}, {5, -29.9f, 0, true}, {5, -2.9f, 0, false},  {5, -10, 3.1f, false},
        {6, -20, 5.9f, true},   {6, -35.1f, 0, false}, {6, -20, 6.1f, false}, {7, -10, -2.5f, true},
        {7, -31, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "item " << c.item << " ds " << c.ds << " dd " << c.dd);
        // Each case puts the same two riders back near 1000 m, where a hazard dropped by the case
        // before would still be lying.
        race.slicks.clear();
        race.ducks.clear();
        race.duckBlocks.clear();
        race.decoys.clear();
        Rider* r = bring(rivalIndex(0), 1000, 0, 20);
        Rider* o = bring(rivalIndex(1), 1000 + c.ds, c.dd, 20);
        o->immunity = 5;  // a shockwave must not matter to the next case
        r->heldItem = c.item;
        // Set again for each case, since a look that finds nobody draws a new, longer wait.
        r->aiItemTimer = 0.01f;
        race.updateItems(kStep);
        EXPECT_EQ(r->heldItem == 0, c.fires);
    }
}

TEST(ItemUse, DroppedHazardsLieBehindTheUser) {
    Harness h;
    itemRace(h);
    // Off the middle on purpose, so that one outer lane meets the road's limit and the other does
    // not.
    Rider* p = bring(playerIndex(), 1000, 6);
    p->heldItem = 6;  // mega slick
    race.useItem(p);
    ASSERT_EQ(race.slicks.size(), 3u);
    // The lanes are 3.6 m apart around the user: 6 - 3.6 = 2.4, while 6 + 3.6 = 9.6 is held at
    // 7.5.
    const float lanes[3] = {2.4f, 6, 7.5f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(race.slicks[i].d, lanes[i]);
        EXPECT_EQ(race.slicks[i].s, 996);
        EXPECT_EQ(race.slicks[i].life, 24);
        EXPECT_EQ(race.slicks[i].size, 1.45f);
        EXPECT_EQ(race.slicks[i].owner, p);
    }
    EXPECT_EQ(race.scoreLine, "Mega slick! Wall to wall");

    p->heldItem = 1;
    race.useItem(p);
    // New slicks go to the end of the list, so back() is the plain one, dropped 3.5 m behind where
    // the mega slick lay 4 m behind.
    EXPECT_EQ(race.slicks.back().s, 996.5f);
    EXPECT_EQ(race.slicks.back().size, 1);
    EXPECT_EQ(race.slicks.back().life, 22);

    // Near the edge the two hazards differ: the duck block is held at 7, the decoy further down
    // stays at the user's 8.
    p->d = 8;
    p->heldItem = 5;
    race.useItem(p);
    ASSERT_EQ(race.duckBlocks.size(), 1u);
    EXPECT_EQ(race.duckBlocks[0].s, 993);
    EXPECT_EQ(race.duckBlocks[0].d, 7);

    p->heldItem = 7;
    race.useItem(p);
    ASSERT_EQ(race.decoys.size(), 1u);
    EXPECT_EQ(race.decoys[0].s, 995);
    EXPECT_EQ(race.decoys[0].d, 8);
    EXPECT_EQ(race.decoys[0].life, 40);
    EXPECT_EQ(race.scoreLine, "Decoy dropped. Hehe.");
    h.drain();
    // One sound for each use, so the mega slick sounds once although it lays three slicks.
    for (int id : {kSoundMegaSlick, kSoundOil, kSoundDuckInflate, kSoundDecoyDrop}) EXPECT_EQ(h.countSound(id), 1);

    // A crashed user, or an empty hand, fires nothing; the item stays held.
    p->heldItem = 1;
    p->crashed = true;
    race.useItem(p);
    EXPECT_EQ(p->heldItem, 1);
    // Three lanes and one plain slick from before, nothing added.
    EXPECT_EQ(race.slicks.size(), 4u);
}

TEST(ItemUse, ShockwaveSparesLoopsImmunityAndTheFarSide) {
    Harness h;
    itemRace(h);
    Rider* p = bring(playerIndex(), 1000, 0);
    // About 5.8 m away (5 along, 3 across), further than the looping rider at 2.2 m and the immune
    // one at 2.8 m. Distance therefore cannot be what spares those two.
    Rider* hit = bring(rivalIndex(0), 1005, -3);
    Rider* looping = bring(rivalIndex(1), 1002, 1);
    looping->onLoop = true;
    Rider* immune = bring(rivalIndex(2), 998, 2);
    immune->immunity = 1;
    Rider* wide = bring(rivalIndex(3), 1000, 7);
    p->heldItem = 2;
    race.useItem(p);
    EXPECT_TRUE(hit->crashed);
    EXPECT_EQ(hit->crashSide, -1);
    EXPECT_FALSE(looping->crashed);
    EXPECT_FALSE(immune->crashed);
    EXPECT_FALSE(wide->crashed);
    EXPECT_EQ(p->takedowns, 1);
    EXPECT_EQ(race.bannerTitle, "Shockwave");
    EXPECT_EQ(race.bannerText, "1 rider down");
    EXPECT_EQ(race.popupText, "Shockwave! Nobody's safe!");
    ASSERT_EQ(race.feed.size(), 2u);  // newest first: the grudge, then the hit
    EXPECT_EQ(race.feed[1].prefix, "Your shockwave hit ");
    EXPECT_TRUE(hit->revengeMark);
    EXPECT_GE(race.rumbleLow, 0.8f);

    // Nobody in reach: only the score line.
    race.announce("", "", 0);
    p->heldItem = 2;
    race.useItem(p);
    EXPECT_EQ(race.bannerTitle, "");
    EXPECT_EQ(race.scoreLine, "Shockwave");
}

TEST(ItemUse, EmpSlowsEveryoneAheadImmuneOrNot) {
    Harness h;
    itemRace(h);
    // Distances ahead of the user: 1.5 m is too close, 2 and 170 m are hit, 171 m is too far. This
    // reaches further than the window in which a rival decides to fire.
    Rider* last = bring(rivalIndex(0), 1000, 0);
    Rider* p = bring(playerIndex(), 1002, 0);
    p->immunity = 2;
    Rider* far = bring(rivalIndex(1), 1170, 0);
    Rider* beyond = bring(rivalIndex(2), 1171, 0);
    Rider* close = bring(rivalIndex(3), 1001.5f, 0);
    last->heldItem = 3;
    race.useItem(last);
    EXPECT_EQ(p->nitroOffTimer, 3.5f);
    EXPECT_EQ(far->nitroOffTimer, 3.5f);
    EXPECT_EQ(beyond->nitroOffTimer, 0);
    EXPECT_EQ(close->nitroOffTimer, 0);
    // The pulse only takes the nitro away, which is why immunity to crashes does not help.
    EXPECT_FALSE(p->crashed);
    EXPECT_EQ(race.bannerTitle, "EMP!");
    EXPECT_EQ(race.bannerText, last->name + " fried your nitro");
    EXPECT_EQ(race.feed.front().suffix, " fired an EMP");
    EXPECT_EQ(race.particles.size() >= 48, true);

    // Fired by the leader: nobody ahead.
    beyond->eliminated = true;
    far->eliminated = true;
    p->s = 2000;
    p->heldItem = 3;
    race.useItem(p);
    EXPECT_EQ(race.bannerTitle, "EMP");
    EXPECT_EQ(race.bannerText, "Nobody in range");
}

TEST(GoldenDuck, TargetChoiceAndTheHomingFlight) {
    Harness h;
    itemRace(h);
    Rider* p = bring(playerIndex(), 1000, 0);
    // Nearer than the rider ahead, 30 m against 100 m, so choosing by distance alone would give
    // the wrong target.
    Rider* behind = bring(rivalIndex(0), 970, 0);
    Rider* ahead = bring(rivalIndex(1), 1100, 0);
    p->heldItem = 4;
    race.useItem(p);
    ASSERT_EQ(race.ducks.size(), 1u);
    EXPECT_EQ(race.ducks[0].target, ahead) << "ahead beats close behind";
    EXPECT_EQ(race.scoreLine, "Golden Duck locked on " + ahead->name);
    // Emptied after each shot so that ducks[0] is the next one fired.
    race.ducks.clear();

    ahead->s = 1200;  // nobody within 160 ahead: the one close behind
    p->heldItem = 4;
    race.useItem(p);
    EXPECT_EQ(race.ducks[0].target, behind);
    race.ducks.clear();

    behind->s = 950;  // and nobody within 40 behind: no target, it climbs away
    p->heldItem = 4;
    race.useItem(p);
    ASSERT_EQ(race.ducks[0].target, nullptr);
    EXPECT_EQ(race.scoreLine, "Golden Duck away!");
    int steps = 0;
    // The cap ends the test if a duck never expires. The 5 s life is checked to within two steps
    // because the age is a sum of steps.
    while (!race.ducks.empty() && steps < 400) {
        stepGoldenDucks(race, kStep);
        ++steps;
    }
    EXPECT_TRUE(race.ducks.empty());
    EXPECT_NEAR(steps * kStep, 5, 2 * kStep);
    EXPECT_FALSE(behind->crashed || ahead->crashed);

    // The launch speed is the target speed until 0.35 s, then 25 age + 58 at rate 7.
    for (float age : {0.3f, 0.345f}) {
        SCOPED_TRACE(age);
        race.ducks.assign(1, GoldenDuck{{0, 100, 0}, {0, 0, -30}, p, nullptr, age});
        stepGoldenDucks(race, 0.01f);
        const GoldenDuck& d = race.ducks[0];
        float desired = age < 0.34f ? 30 : 25 * d.age + 58;
        // The share of the way to the wanted velocity is rate times 0.01 s, with rate 1.5 at
        // launch and 7 later. Without a target the wanted direction is straight up, so at age
        // 0.355 the speed is 66.875, y becomes 4.68 and z falls from -30 to -27.9.
        float k = age < 0.34f ? 0.015f : 0.07f;
        EXPECT_NEAR(d.vel.y, desired * k, 1e-4);
        EXPECT_NEAR(d.vel.z, -30 * (1 - k), 1e-4);
    }
}

TEST(GoldenDuck, AHitSendsTheTargetIntoOrbit) {
    Harness h;
    itemRace(h);
    Rider* owner = bring(rivalIndex(0), 1000, -2);
    Rider* p = bring(playerIndex(), 1050, 1);
    // Set by hand to put the rider beside the duck below, since its place on the road at 1050 m
    // plays no part in the hit.
    root(p) = {10, 0, -20};
    race.ducks.push_back(GoldenDuck{{10, 1.3f, -20.5f}, {0, 0, 0}, owner, p, 1});
    stepGoldenDucks(race, kStep);
    EXPECT_TRUE(race.ducks.empty());
    EXPECT_TRUE(p->crashed);
    EXPECT_EQ(p->crashSide, 1);
    EXPECT_EQ(p->wreckVel.y, 17);
    EXPECT_EQ(p->bodyVel.y, 19);
    // Zero starts the head squash; -1 is its idle value.
    EXPECT_EQ(p->squashClock, 0);
    EXPECT_EQ(owner->takedowns, 1);
    EXPECT_EQ(race.bannerTitle, "Into orbit");
    EXPECT_EQ(race.bannerText, owner->name + "'s Golden Duck");
    h.drain();
    EXPECT_EQ(h.countSound(kSoundGduckHit), 1);

    // A target already down is dropped: the duck climbs away.
    race.ducks.push_back(GoldenDuck{{10, 1.3f, -20.5f}, {0, 0, 0}, owner, p, 1});
    stepGoldenDucks(race, kStep);
    ASSERT_EQ(race.ducks.size(), 1u);
    EXPECT_EQ(race.ducks[0].target, nullptr);
    EXPECT_GT(race.ducks[0].vel.y, 0);
}

TEST(OilSlick, SlowRidersSkidAndTheOwnerIsSafeAtFirst) {
    Harness h;
    itemRace(h);
    // At 60 the owner is fast enough to fall, so only the age of the slick, still under 2 s,
    // protects it.
    Rider* owner = bring(rivalIndex(0), 1000, 0, 60);
    Rider* slow = bring(rivalIndex(1), 1000, 0.5f, 39);
    race.slicks.push_back(Slick{1000, 0, 22, 0, owner, 1});
    stepSlicks(race, kStep);
    EXPECT_FALSE(slow->crashed);
    EXPECT_FLOAT_EQ(slow->speed, 39 * 0.78f);
    EXPECT_EQ(slow->wobbleTimer, 1.4f);
    EXPECT_FALSE(owner->crashed);
    EXPECT_EQ(owner->wobbleTimer, 0) << "its own slick spares it for 2 s";
    stepSlicks(race, kStep);
    EXPECT_FLOAT_EQ(slow->speed, 39 * 0.78f) << "no second touch while wobbling";

    // A mega slick lane reaches 3.19 m along and 2.61 m across.
    race.slicks.clear();
    // The reach grows with the size: 2.2 x 1.45 = 3.19 along and 1.8 x 1.45 = 2.61 across.
    race.slicks.push_back(Slick{2000, 0, 24, 0, nullptr, 1.45f});
    struct Case {
        float ds, dd;
        bool touched;
    };
    const Case cases[] = {{3.18f, 0, true}, {3.2f, 0, false}, {0, 2.6f, true}, {0, -2.62f, false}};
    for (const Case& c : cases) {
        Rider* r = bring(rivalIndex(2), 2000 + c.ds, c.dd, 20);
        // A step of 0 tests the touch alone and does not age the slick, so the cases cannot affect
        // each other.
        stepSlicks(race, 0);
        EXPECT_EQ(r->wobbleTimer > 0, c.touched) << c.ds << " " << c.dd;
    }

    // Fast riders go down on some draws: the owner gets the takedown.
    race.slicks.clear();
    race.slicks.push_back(Slick{3000, 0, 22, 5, owner, 1});
    int downs = 0;
    // Bringing the same rider back clears the crash and the wobble, so each round is a fresh draw.
    // Twenty rounds must show both outcomes.
    for (int i = 0; i < 20; ++i) {
        Rider* r = bring(rivalIndex(3), 3000, 0, 60);
        stepSlicks(race, 0);
        if (r->crashed) {
            ++downs;
            EXPECT_EQ(race.feed.front().suffix, " slid on " + owner->name + "'s oil");
        } else {
            EXPECT_FLOAT_EQ(r->speed, 60 * 0.78f);
        }
    }
    EXPECT_GT(downs, 0);
    EXPECT_LT(downs, 20);
    EXPECT_EQ(owner->takedowns, downs);
    race.slicks[0].life = 0.01f;
    stepSlicks(race, kStep);
    EXPECT_TRUE(race.slicks.empty());
}

TEST(DuckBlock, SlowRidersBounceBackFastOnesGoDown) {
    Harness h;
    itemRace(h);
    Rider* p = bring(playerIndex(), 500, 0);
    race.duckBlocks.push_back(DuckBlock{1000, 0, 18, 5, 0, p});
    // Already 1 m past the middle, yet thrown back to the near side at 997.9 and out to its own
    // side of the block. The speed drops from 26 to 9.1.
    Rider* slow = bring(rivalIndex(0), 1001, -1, 26);
    stepDuckBlocks(race, 0);
    EXPECT_FALSE(slow->crashed);
    EXPECT_FLOAT_EQ(slow->s, 1000 - 2.1f);
    EXPECT_EQ(slow->d, -2.4f);
    EXPECT_FLOAT_EQ(slow->speed, 26 * 0.35f);
    EXPECT_EQ(race.duckBlocks[0].squash, 1);

    Rider* immune = bring(rivalIndex(1), 999.5f, 1, 60);
    // Fast enough to crash, but immunity turns the crash into a bounce.
    immune->immunity = 1;
    stepDuckBlocks(race, 0);
    EXPECT_FALSE(immune->crashed);
    EXPECT_EQ(immune->d, 2.4f);

    Rider* fast = bring(rivalIndex(2), 1000.5f, 0.5f, 60);
    stepDuckBlocks(race, 0);
    EXPECT_TRUE(fast->crashed);
    EXPECT_EQ(fast->s, 1000.5f) << "a crash is not also a bounce";
    EXPECT_EQ(p->takedowns, 1);
    EXPECT_EQ(race.popupText, fast->name + " meets the giant duck!");
    ASSERT_GE(race.feed.size(), 2u);
    EXPECT_EQ(race.feed[1].prefix, fast->name);
    EXPECT_EQ(race.feed[1].who, " bounced off your duck");
    h.drain();
    // One for each rider. Those pushed aside are clear of the block and do not touch it again in
    // the later steps.
    EXPECT_EQ(h.countSound(kSoundDuckBoing), 3);
}

TEST(Decoy, OnlyTheFirstRiderSetsItOffAndImmunityMeansNoCrash) {
    Harness h;
    itemRace(h);
    Rider* owner = bring(rivalIndex(0), 500, 0);
    race.decoys.push_back(DecoyBox{1000, 0, 40, 5, owner, {0, 1, 0}});
    Rider* first = bring(rivalIndex(1), 1000, 0);
    first->immunity = 1;
    // Without immunity and 0.5 m away, so it would crash if the decoy could go off a second time.
    Rider* second = bring(rivalIndex(2), 1000, 0.5f);
    stepDecoys(race, kStep);
    EXPECT_TRUE(race.decoys.empty()) << "went off and left in the same step";
    EXPECT_FALSE(first->crashed);
    EXPECT_FALSE(second->crashed);
    h.drain();
    EXPECT_EQ(h.countSound(kSoundDecoyBoom), 1);

    Rider* p = bring(playerIndex(), 2000, 0);
    race.decoys.push_back(DecoyBox{2000, 1, 40, 5, owner, {0, 1, 0}});
    stepDecoys(race, kStep);
    EXPECT_TRUE(p->crashed);
    EXPECT_EQ(owner->takedowns, 1);
    EXPECT_EQ(race.bannerTitle, "PSYCH!");
    EXPECT_EQ(race.bannerText, "That box was " + owner->name + "'s decoy");

    // The owner rides through its own decoy unharmed for 2 s.
    race.decoys.push_back(DecoyBox{3000, 0, 40, 0, owner, {0, 1, 0}});
    owner->s = 3000;
    stepDecoys(race, kStep);
    EXPECT_EQ(race.decoys.size(), 1u);
}
