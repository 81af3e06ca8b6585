// Every line the race writes to the kill feed, made by the event that writes it. The HUD draws
// an entry's three parts edge to edge, so each line must read right as they are joined.
#include <gtest/gtest.h>

#include <functional>

#include "race/items.h"
#include "race_harness.h"

using harness::Harness;
using harness::kStep;

namespace {
// A running race where every rider is out of the way (eliminated) until a row brings it in.
void emptyRoad(Harness& h) {
    RaceSetup s;
    s.laps = 9;
    h.start(s);
    h.toGo();
    for (Rider* r : race.riders) r->eliminated = true;
    // The start may have written lines of its own, and fed searches the whole feed.
    race.feed.clear();
}

// The player, or the n-th rival, in play at (s, d) and riding at speed.
Rider* bring(int rival, float s, float d, float speed = 30) {
    Rider* r = race.player;
    // With -1 the test on rival fails at once and the player is kept. Otherwise rival counts down
    // past each rival and is -1 after the match, so no later rider replaces it. Asking for more
    // rivals than there are gives the player.
    for (Rider* o : race.riders)
        if (rival >= 0 && o != race.player && rival-- == 0) r = o;
    r->eliminated = r->crashed = r->airborne = r->onLoop = false;
    r->immunity = r->wobbleTimer = 0;
    r->revengeMark = false;
    r->heldItem = 0;
    r->s = s;
    r->d = d;
    r->speed = speed;
    return r;
}
Rider* player(float s, float d, float speed = 30) { return bring(-1, s, d, speed); }

bool fed(const std::string& line) {
    // All entries are searched because one event can write several: a takedown may be followed by
    // a grudge line. The parts are joined without a separator, so the spaces must be in the parts.
    for (const FeedEntry& e : race.feed)
        if (e.prefix + e.who + e.suffix == line) return true;
    return false;
}

// Repeats an event that takes a rider down only on some draws until it has.
void untilDown(Rider* r, const std::function<void()>& event) {
    // After 200 tries the loop gives up, and the row then fails on its missing line instead of
    // hanging.
    for (int i = 0; i < 200 && !r->crashed; ++i) event();
}

// A fast rival over a slick of owner's (or nobody's) until a draw makes it slide down.
Rider* slideOnOil(Rider* owner) {
    // This takes rival 0, so an owner must be the player or another rival. Otherwise it would be
    // moved onto its own slick.
    Rider* v = bring(0, 3000, 0, 60);
    race.slicks.assign(1, Slick{3000, 0, 22, 5, owner, 1});
    untilDown(v, [v] {
        // A skid cuts the speed to 78 % and leaves a wobble during which the slick is ignored.
        // Both are put back, or later tries would be slower or not count at all.
        v->s = 3000, v->d = 0, v->speed = 60, v->wobbleTimer = 0;
        stepSlicks(race, 0);
    });
    return v;
}
}  // namespace

TEST(KillFeed, EveryLineReadsAsOneSentence) {
    struct Row {
        const char* what;
        std::function<std::string()> make;  // makes the event, gives the line it must leave
    } rows[] = {
        {"the player's shove",
         [] {
             Rider* t = bring(0, 1001, 2);
             player(1000, 0);
             race.shoveCooldown = 0;
             // Side 1 is towards the target at d = 2. Resolving by hand lands the shove without
             // playing the swing.
             race.startShove(1);
             race.resolveShove();
             return "Clean shove " + t->name;
         }},
        {"a shove the server confirmed",
         [] {
             // Only a name comes in here, so no rider has to be placed.
             race.shoveLanded("Kite");
             return std::string("Clean shove Kite");
         }},
        {"a rival's shove at the player",
         [] {
             Rider* r = bring(0, 1000, 0);
             Rider* p = player(1000, 1.5f);
             // The swing is set up as already under way with less than a step left, so a single
             // updateAi lands it.
             r->aiSwingTimer = 0.001f, r->aiShoveTarget = p, r->aiShoveSide = 1;
             race.updateAi(r, kStep);
             return r->name + " took you out";
         }},
        {"a rival's shove at a rival",
         [] {
             Rider* r = bring(0, 1000, 0);
             Rider* t = bring(1, 1000, 1.5f);
             r->aiSwingTimer = 0.001f, r->aiShoveTarget = t, r->aiShoveSide = 1;
             race.updateAi(r, kStep);
             return r->name + " took out " + t->name;
         }},
        {"a rival's overcooked trick",
         [] {
             Rider* r = bring(0, 1000, 0);
             untilDown(r, [r] {
                 // The plan is set before each try so that each landing counts as a trick, which
                 // then fails only on some draws.
                 r->aiTrickPlanned = true;
                 r->personality = 3;
                 race.land(r);
             });
             return r->name + " overcooked it";
         }},
        {"an elimination",
         [] {
             Rider* r = bring(0, 1000, 0);
             // These two ride ahead, which makes r last on the road. The reason is handed over as
             // text and appears in brackets.
             bring(1, 1100, 0);
             player(1200, 0);
             race.eliminate(r, "last place");
             return r->name + " is out (last place)";
         }},
        {"a grudge",
         [] {
             Rider* r = bring(0, 1000, 0);
             race.markRevenge(r);
             return r->name + " wants revenge";
         }},
        {"the player's shockwave",
         [] {
             Rider* p = player(1000, 0);
             // 5 m along and 3 m across is inside the blast, and the rider is neither immune nor
             // on a loop.
             Rider* v = bring(0, 1005, -3);
             p->heldItem = kShockwave;
             race.useItem(p);
             return "Your shockwave hit " + v->name;
         }},
        {"a rival's shockwave",
         [] {
             Rider* u = bring(0, 1000, 0);
             Rider* v = bring(1, 1005, -3);
             u->heldItem = kShockwave;
             race.useItem(u);
             return u->name + " blasted " + v->name;
         }},
        {"a rival's EMP",
         [] {
             Rider* u = bring(0, 1000, 0);
             // The pulse needs somebody ahead to hit; 50 m is well inside its reach.
             bring(1, 1050, 0);
             u->heldItem = kEmp;
             race.useItem(u);
             return u->name + " fired an EMP";
         }},
        {"oil nobody dropped", [] { return slideOnOil(nullptr)->name + " slid on the oil"; }},
        {"the player's oil", [] { return slideOnOil(player(500, 0))->name + " slid on your oil"; }},
        {"a rival's oil",
         [] {
             // Rival 1, because slideOnOil puts rival 0 on the slick.
             Rider* owner = bring(1, 500, 0);
             return slideOnOil(owner)->name + " slid on " + owner->name + "'s oil";
         }},
        {"a rival's golden duck",
         [] {
             Rider* owner = bring(1, 1000, -2);
             Rider* t = bring(0, 1050, 1);
             // The duck hits by world position, so the target's root is placed next to it by hand.
             t->rig.translations[t->rig.rig->rootPivot] = {10, 0, -20};
             race.ducks.assign(1, GoldenDuck{{10, 1.3f, -20.5f}, {0, 0, 0}, owner, t, 1});
             stepGoldenDucks(race, kStep);
             return owner->name + " golden-ducked " + t->name;
         }},
        {"the player's duck block",
         [] {
             Rider* p = player(500, 0);
             race.duckBlocks.assign(1, DuckBlock{1000, 0, 18, 5, 0, p});
             // At 60 the rider goes down, and it is the takedown that writes the line.
             Rider* v = bring(0, 1000.5f, 0.5f, 60);
             stepDuckBlocks(race, 0);
             return v->name + " bounced off your duck";
         }},
        {"a rival's duck block",
         [] {
             Rider* owner = bring(1, 500, 0);
             race.duckBlocks.assign(1, DuckBlock{1000, 0, 18, 5, 0, owner});
             Rider* v = bring(0, 1000.5f, 0.5f, 60);
             stepDuckBlocks(race, 0);
             // A rival's block is not credited by name, unlike a rival's oil.
             return v->name + " bounced off a duck";
         }},
        {"a rival's decoy",
         [] {
             Rider* owner = bring(1, 500, 0);
             // The age of 5 s is past the time in which a decoy spares its owner, and the step
             // sets it off at once.
             race.decoys.assign(1, DecoyBox{1000, 0, 40, 5, owner, {0, 1, 0}});
             Rider* v = bring(0, 1000, 0);
             stepDecoys(race, kStep);
             return v->name + " fell for a decoy";
         }},
        {"the player's pole",
         [] {
             Rider* p = player(1000, 0);
             Rider* t = bring(0, 1000, 2);
             // Called directly, so the hit lands without a pole in hand or a swing to wait for.
             // Side 1 is where the target rides.
             race.resolveWhack(p, t, 1);
             return "Pole to the helmet " + t->name;
         }},
        {"a rival's pole",
         [] {
             Rider* w = bring(1, 1000, 0);
             Rider* t = bring(0, 1000, 2);
             race.resolveWhack(w, t, 1);
             return w->name + " bonked " + t->name;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new race for each row, so hazards, timers and feed lines from one event cannot reach
        // the next.
        Harness h;
        emptyRoad(h);
        // The event has to run before the feed is searched; the text is built from the names of
        // the riders the row picked.
        std::string line = row.make();
        // On failure the newest entry is shown beside the expected line. The check for an empty
        // feed keeps the message from reading an entry that is not there.
        EXPECT_TRUE(fed(line)) << "no feed line \"" << line << "\""
                               << (race.feed.empty() ? std::string()
                                                     : ", newest \"" + race.feed[0].prefix + race.feed[0].who +
                                                           race.feed[0].suffix + "\"");
    }
}
