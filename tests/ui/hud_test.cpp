/*
 * Checks what the race HUD writes in its fixed panels and name tags. Most tests walk a table: each
 * case starts a new race with its mode, overwrites the race and rider fields it cares about, draws
 * through drawHud and looks for texts that must or must not appear. The race is global and shared,
 * so starting it anew is what separates one case from the next. Fields are written directly
 * instead of being reached by driving, which makes the expected text depend on the drawing code
 * alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "race_screen_fixture.h"
#include "ui/race_readouts.h"
#include "ui/screens.h"

namespace {
struct HudTest : RaceScreenTest {
    std::vector<DrawnText> hud() { return draw(drawHud); }
};

// One row of the panel table. The set function runs after the race has started and needs no
// captures because race is global. The coloured text has to be one that is drawn, or the test
// stops at that row.
struct TextCase {
    const char* what;
    int mode;
    std::function<void()> set;
    std::vector<const char*> shown;
    std::vector<const char*> hidden;
    const char* colouredText;  // one of the shown texts and its colour
    uint32_t colour;
};
}  // namespace

TEST_F(HudTest, PanelsShowThePlaceLapTimesAndModeCountersInTheirFormats) {
    const TextCase cases[] = {
        {"on the grid", kModeRace,
         [] {
             // The lap shown is lapsDone + 1 held within 1 and the lap count: -1 on the grid reads
             // 1/3 and not 0/3, and 3 after the last line reads 3/3 and not 4/3.
             race.lapsDone = -1;
             race.raceClock = 0;
         }, {"1/3", "0:00.00", "BEST -", "LAP"}, {"0/3"}, "1/3",
         0xFFFFFF},
        {"after the last line", kModeRace,
         [] {
             race.lapsDone = 3;
             // Hundredths are cut off, not rounded: 83.456 s reads 1:23.45.
             race.raceClock = 83.456f;
             race.bestLap = 27.5f;
         },
         {"3/3", "1:23.45", "BEST 0:27.50"}, {"4/3"}, "3/3", 0xFFFFFF},
        {"stunt arena, 9.5 s left", kModeStuntArena, [] { race.stuntTimer = 9.5f; }, {"TIME", "0:10"}, {"LAP"},
         "0:10", 0xFF4050},
        {"stunt arena, a minute left", kModeStuntArena, [] { race.stuntTimer = 60; }, {"1:00"}, {}, "1:00", 0xFFFFFF},
        {"elimination", kModeElimination,
         [] {
             // The countdown rounds up, so 4.2 s reads 5s, just as the arena's 9.5 s reads 0:10.
             race.eliminationTimer = 4.2f;
             race.riders[0]->eliminated = true;
         },
         {"LEFT", "7", "LAST PLACE OUT IN", "5s"}, {}, "5s", 0xFF4050},
        {"last rider standing, one life", kModeLastRiderStanding, [] { race.player->lives = 1; },
         {"LIVES", "\x7f -  -"}, {}, "\x7f -  -", 0xFF4050},
        {"time attack without a ghost", kModeTimeAttack, [] { race.ghostBest.clear(); }, {"GHOST", "set a lap"}, {},
         "set a lap", 0xFFFFFF},
        {"time attack, a ghost of two samples", kModeTimeAttack,
         [] {
             race.ghostBest.assign(2, GhostSample{});
             race.ghostBestTime = 61.25f;
         },
         {"GHOST 1:01.25", "+0.00s"}, {}, "+0.00s", 0x7DFF9A},
        {"score and takedowns", kModeRace,
         [] {
             race.player->score = 2450;
             race.player->takedowns = 3;
         },
         {"2450 PTS", "3 KO"}, {}, "2450 PTS", 0xFFC653},
    };
    for (const TextCase& c : cases) {
        RaceSetup s;
        s.mode = c.mode;
        s.laps = 3;
        startRacing(s);
        // Has to follow startRacing, which sets up the race that these values then overwrite.
        c.set();
        std::vector<DrawnText> texts = hud();
        for (const char* t : c.shown) EXPECT_TRUE(shows(texts, t)) << c.what << ": " << t;
        for (const char* t : c.hidden) EXPECT_FALSE(shows(texts, t)) << c.what << ": " << t;
        const DrawnText* coloured = findText(texts, c.colouredText);
        ASSERT_NE(coloured, nullptr) << c.what;
        EXPECT_TRUE(sameRgb(coloured->colour, c.colour)) << c.what;
    }
}

TEST_F(HudTest, SpeedometerReadsKilometresOrMilesAndStopsForACrash) {
    startRacing(RaceSetup{});
    // Speeds are held in metres per second: 100 / 3.6 = 27.8 m/s is 100 km/h.
    race.player->speed = 100 / 3.6f;
    race.hudGear = 4;
    std::vector<DrawnText> kmh = hud();
    EXPECT_TRUE(shows(kmh, "100"));
    EXPECT_TRUE(shows(kmh, "KM/H"));
    EXPECT_TRUE(shows(kmh, "4"));
    EXPECT_TRUE(shows(kmh, "360"));  // the scale runs to 360 with a label every 40
    EXPECT_FALSE(shows(kmh, "380"));

    race.settings.mph = true;
    std::vector<DrawnText> mph = hud();
    EXPECT_TRUE(shows(mph, "62"));  // round(100 x 0.6214)
    EXPECT_TRUE(shows(mph, "MPH"));
    EXPECT_TRUE(shows(mph, "200"));
    EXPECT_FALSE(shows(mph, "220"));  // the top of the scale is a minor tick

    // The speed and hudGear set above stay as they are, so the N in place of the 4 comes from the
    // crash flag alone.
    race.player->crashed = true;
    std::vector<DrawnText> down = hud();
    EXPECT_TRUE(shows(down, "0"));
    EXPECT_TRUE(shows(down, "N"));
}

TEST_F(HudTest, NameTagsSayWhoIsLockedOutMarkedOrHowManyLivesAreLeft) {
    struct Case {
        int mode;
        bool emp, revenge;
        int lives;
        const char* tag;
    };
    // EMP comes before the last part. That part is "!" for a revenge mark in a plain race but the
    // number of lives in last rider standing, where the mark is set too and yet not shown.
    const Case cases[] = {
        {kModeRace, false, false, 3, "VEX"},
        {kModeRace, true, true, 3, "VEX / EMP"},
        {kModeRace, false, true, 3, "VEX / !"},
        {kModeLastRiderStanding, true, true, 2, "VEX / EMP / 2"},
    };
    for (const Case& c : cases) {
        RaceSetup s;
        s.mode = c.mode;
        startRacing(s);
        Rider& vex = *race.riders[0];
        // The expected tags spell this name out, so a different first rider should stop the test
        // here and not fail as a wrong tag.
        ASSERT_EQ(vex.name, "VEX");
        vex.nitroOffTimer = c.emp ? 2 : 0;
        vex.revengeMark = c.revenge;
        vex.lives = c.lives;
        g().eye = riderBodyPosition(vex) + Vec3{0, 2.1f, 10};  // 10 m from the tag
        EXPECT_TRUE(shows(hud(), c.tag)) << c.tag;
        // Nothing else changes between the two draws, the eye included, so only the crash can take
        // the tag away.
        vex.crashed = true;
        EXPECT_FALSE(shows(hud(), c.tag)) << "a rider who is down has no tag";
    }
}

TEST_F(HudTest, ItemAndPolePanelsOnlyWithItemBoxesWhileRacing) {
    struct Case {
        int mode;
        bool items;
        int held;
        bool pole;
        int poleHits;
        std::vector<const char*> shown, hidden;
    };
    // The pole's count is what is left of three hits: 0 used reads 3 bonks, 2 used reads 1 bonk in
    // the singular. In the last two rows the rider has a pole, and in one an item too, yet neither
    // panel appears: one race has item boxes switched off, the other is a time attack.
    const Case cases[] = {
        {kModeRace, true, 0, false, 0, {"ITEM", "empty"}, {"POLE"}},
        {kModeRace, true, 4, false, 0, {"GOLDEN DUCK", "X"}, {"empty"}},
        {kModeRace, true, 0, true, 0, {"POLE", "3 bonks", "U"}, {}},
        {kModeRace, true, 0, true, 2, {"1 bonk"}, {"1 bonks"}},
        {kModeRace, false, 2, true, 0, {}, {"ITEM", "SHOCKWAVE", "POLE"}},
        {kModeTimeAttack, true, 0, true, 0, {}, {"ITEM", "POLE"}},
    };
    for (const Case& c : cases) {
        RaceSetup s;
        s.mode = c.mode;
        s.items = c.items;
        startRacing(s);
        race.player->heldItem = c.held;
        race.player->hasPole = c.pole;
        race.player->poleHits = c.poleHits;
        std::vector<DrawnText> texts = hud();
        for (const char* t : c.shown) EXPECT_TRUE(shows(texts, t)) << t;
        for (const char* t : c.hidden) EXPECT_FALSE(shows(texts, t)) << t;
    }
}

TEST_F(HudTest, CameraChipNamesTheCameraAndItsKey) {
    startRacing(RaceSetup{});
    race.cameraMode = 2;
    std::vector<DrawnText> texts = hud();
    EXPECT_TRUE(shows(texts, "CAM  Helmet"));
    EXPECT_TRUE(shows(texts, "C"));
}
