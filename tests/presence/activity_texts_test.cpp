/*
 * Checks the details text, state text and start time that activityFor derives from a race, the
 * open screen, the account form flag and the current time, along with the ordinal helper.
 * RaceFixture supplies a race with known standings, and the tests then set its phase and other
 * fields directly. An ActivityClock carries start times from one call to the next, so the order of
 * calls on one clock matters.
 */
#include "presence/activity_texts.h"

#include <gtest/gtest.h>

#include <memory>

#include "race/race.h"

namespace {

// The separator is a middle dot in UTF-8 with a space on either side, spelled as bytes here and as
// the character itself in the details texts below.
const std::string kDot = " \xC2\xB7 ";

// A race of n riders on the grid; the player is placed at `place` (1-based) by race distance.
struct RaceFixture {
    // The riders list and the player pointer both point into riderStore, so the store must not be
    // resized once the constructor has filled them.
    std::unique_ptr<Race> race = std::make_unique<Race>();
    RaceFixture(int n, int place) {
        race->riderStore.resize(n);
        for (int i = 0; i < n; ++i) {
            Rider& r = race->riderStore[i];
            // Each rider is 10 behind the one before, so index order is also the standings: with
            // place 2 the player is riders[1] at 990, behind 1000. The place must lie between 1
            // and n.
            r.s = 1000.0f - 10.0f * i;
            race->riders.push_back(&r);
        }
        race->player = race->riders[place - 1];
        race->player->isPlayer = true;
        race->setup.laps = 3;
    }
};

// 11, 12, 13 and 111 take "th" although 1, 2 and 3 end in other suffixes, while 21 and 22 go back
// to following the last digit. Zero and negative numbers take "th" as well.
TEST(ActivityTexts, OrdinalSuffixes) {
    struct {
        int n;
        const char* text;
    } cases[] = {{1, "1st"}, {2, "2nd"}, {3, "3rd"},    {4, "4th"},    {11, "11th"}, {12, "12th"},
                 {13, "13th"}, {21, "21st"}, {22, "22nd"}, {111, "111th"}, {0, "0th"},  {-1, "-1th"}};
    for (auto& c : cases) EXPECT_EQ(ordinal(c.n), c.text) << c.n;
}

TEST(ActivityTexts, StartUpAndMenuScreens) {
    RaceFixture f(8, 1);
    ActivityClock clock;
    f.race->phase = kPhaseStartup;
    // This first call fixes the run start at 1000. The same clock serves the whole test, so the
    // later times 1234 and 2000 must not replace it.
    Activity a = activityFor(clock, *f.race, 0, false, 1000);
    EXPECT_EQ(a.details, "Starting up");
    EXPECT_EQ(a.state, "");
    EXPECT_EQ(a.start, 1000u);

    // Screens 0 and 2 and the unknown 99 share the plain menu text, so an unexpected screen number
    // still gives something to show.
    f.race->phase = kPhaseMenus;
    struct {
        int screen;
        const char* details;
        const char* state;
    } cases[] = {{0, "In the menus", ""},
                 {1, "In the garage", "Tuning a bike"},
                 {2, "In the menus", ""},
                 {3, "Setting up a quick race", ""},
                 {4, "Career", "Picking an event"},
                 {5, "Drawing a track", ""},
                 {6, "Online", "In the lobby"},
                 {7, "Online", "Browsing tournaments"},
                 {99, "In the menus", ""}};
    for (auto& c : cases) {
        a = activityFor(clock, *f.race, c.screen, false, 1234);
        EXPECT_EQ(a.details, c.details) << c.screen;
        EXPECT_EQ(a.state, c.state) << c.screen;
        EXPECT_EQ(a.start, 1000u) << "the run start never moves";
    }
    // The account form wins over the phase, in the menus and in a race alike.
    for (int phase : {kPhaseMenus, kPhaseRacing}) {
        f.race->phase = phase;
        // Screen 1 would read "In the garage" in the menus, so getting "Starting up" shows that
        // the flag is looked at before the screen.
        a = activityFor(clock, *f.race, 1, true, 2000);
        EXPECT_EQ(a.details, "Starting up");
        EXPECT_EQ(a.state, "");
        EXPECT_EQ(a.start, 1000u);
    }
}

TEST(ActivityTexts, RaceStates) {
    // The lap shown is lapsDone + 1 held between 1 and the 3 laps of the fixture: -1 and 0 both
    // give lap 1, 1 gives lap 2, and 5 gives lap 3.
    struct Case {
        const char* what;
        int mode, track, career, phase, place, riders, eliminated, lapsDone, score;
        float bestLap;
        bool paused, online;
        const char* details;
        std::string state;
    };
    // Riders left is the field minus the eliminated: 8 - 3 = 5 and 8 - 6 = 2. A best lap of 83.25
    // seconds reads 1:23.25, and 1e9 is used where no lap time is set. An out-of-range mode 9
    // gives the same name as mode 4, and track -4 the same as track 0.
    const Case cases[] = {
        {"grid", 0, 0, -1, kPhaseCountdown, 2, 8, 0, -1, 0, 1e9f, false, false, "Race · Frostbite Circuit",
         "On the grid"},
        {"first lap", 0, 0, -1, kPhaseRacing, 2, 8, 0, -1, 0, 1e9f, false, false, "Race · Frostbite Circuit",
         "Lap 1/3" + kDot + "2nd of 8"},
        {"paused", 0, 0, -1, kPhaseRacing, 2, 8, 0, 0, 0, 1e9f, true, false, "Race · Frostbite Circuit",
         "Lap 1/3" + kDot + "2nd of 8" + kDot + "paused"},
        {"past the last lap", 0, 1, -1, kPhaseRacing, 1, 4, 0, 5, 0, 1e9f, false, false, "Race · Neon City",
         "Lap 3/3" + kDot + "1st of 4"},
        {"career", 0, 0, 7, kPhaseRacing, 1, 8, 0, 1, 0, 1e9f, false, false,
         "Career · Kestrelvox Winter Grand Prix", "Lap 2/3" + kDot + "1st of 8"},
        {"online", 0, 2, -1, kPhaseRacing, 3, 5, 0, 0, 0, 1e9f, false, true, "Online race · Custom Track",
         "Lap 1/3" + kDot + "3rd of 5"},
        {"elimination", 2, 0, -1, kPhaseRacing, 4, 8, 3, 0, 0, 1e9f, false, false,
         "Elimination · Frostbite Circuit", "4th" + kDot + "5 riders left"},
        {"last rider standing", 1, 0, -1, kPhaseRacing, 1, 8, 6, 0, 0, 1e9f, false, false,
         "Last Rider Standing · Frostbite Circuit", "1st" + kDot + "2 riders left"},
        {"time attack, no lap", 3, 0, -1, kPhaseRacing, 1, 1, 0, 0, 0, 1e9f, false, false,
         "Time Attack · Frostbite Circuit", "Time attack" + kDot + "first lap"},
        {"time attack, a lap", 3, 0, -1, kPhaseRacing, 1, 1, 0, 1, 0, 83.25f, false, false,
         "Time Attack · Frostbite Circuit", "Time attack" + kDot + "best 1:23.25"},
        {"stunt arena", 4, 0, -1, kPhaseRacing, 1, 1, 0, 0, 1450, 1e9f, false, false,
         "Stunt Arena · Frostbite Circuit", "Stunt arena" + kDot + "1450 pts"},
        {"stunt arena done", 4, 0, -1, kPhaseFinished, 1, 1, 0, 0, 1450, 1e9f, false, false,
         "Stunt Arena · Frostbite Circuit", "Finished"},
        {"time attack done", 3, 0, -1, kPhaseFinished, 1, 1, 0, 3, 0, 60.0f, false, false,
         "Time Attack · Frostbite Circuit", "Finished"},
        {"finished race", 0, 0, -1, kPhaseFinished, 11, 12, 0, 3, 0, 1e9f, false, false,
         "Race · Frostbite Circuit", "Finished 11th of 12"},
        {"mode and track out of range", 9, -4, -1, kPhaseCountdown, 1, 2, 0, -1, 0, 1e9f, false, false,
         "Stunt Arena · Frostbite Circuit", "On the grid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaceFixture f(c.riders, c.place);
        Race& r = *f.race;
        r.setup.mode = c.mode;
        r.setup.track = c.track;
        r.careerEvent = c.career;
        r.phase = c.phase;
        r.paused = c.paused;
        r.onlineRace = c.online;
        r.lapsDone = c.lapsDone;
        r.bestLap = c.bestLap;
        r.eliminatedCount = c.eliminated;
        r.player->score = c.score;
        // The eliminated riders are the last ones, behind the player in the standings.
        for (int i = 0; i < c.eliminated; ++i) {
            // Counting from the back, three eliminations among 8 riders take indices 7, 6 and 5,
            // which leaves the player at index 3 untouched. The assertion below stops a new case
            // whose numbers would eliminate the player.
            Rider* out = r.riders[c.riders - 1 - i];
            ASSERT_NE(out, r.player);
            out->eliminated = true;
            // The times rise towards the front, so the rider furthest back went out first and the
            // elimination order agrees with the race distances.
            out->eliminatedAt = static_cast<float>(i);
        }
        // A new clock for each case means no earlier race start can carry over, so the start must
        // equal the 5000 passed in.
        ActivityClock clock;
        Activity a = activityFor(clock, r, 8, false, 5000);
        EXPECT_EQ(a.details, c.details);
        EXPECT_EQ(a.state, c.state);
        EXPECT_EQ(a.start, 5000u);
    }
}

// Two starts are in play on one clock: the run start, 100, shown in the menus, and the race start,
// 150, shown from the countdown to the finish.
TEST(ActivityTexts, RaceStartKeepsCountingAcrossRestartsAndClearsInTheMenus) {
    RaceFixture f(2, 1);
    ActivityClock clock;
    Race& r = *f.race;
    r.phase = kPhaseMenus;
    EXPECT_EQ(activityFor(clock, r, 3, false, 100).start, 100u);
    r.phase = kPhaseCountdown;
    EXPECT_EQ(activityFor(clock, r, 8, false, 150).start, 150u);
    r.phase = kPhaseRacing;
    EXPECT_EQ(activityFor(clock, r, 8, false, 160).start, 150u);
    r.phase = kPhaseFinished;
    EXPECT_EQ(activityFor(clock, r, 8, false, 300).start, 150u);
    r.phase = kPhaseCountdown;  // a restart straight from the finish
    // The countdown alone does not begin a new count: the race start is still set, so the restart
    // at 310 keeps showing 150.
    EXPECT_EQ(activityFor(clock, r, 8, false, 310).start, 150u);
    r.phase = kPhaseMenus;
    EXPECT_EQ(activityFor(clock, r, 0, false, 400).start, 100u);
    // Zero marks that no race is being timed. This reset is what lets the next countdown take 500
    // as its start instead of 150.
    EXPECT_EQ(clock.raceStart, 0u);
    r.phase = kPhaseCountdown;
    EXPECT_EQ(activityFor(clock, r, 8, false, 500).start, 500u);
}

}  // namespace
