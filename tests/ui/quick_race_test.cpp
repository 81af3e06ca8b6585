/*
 * Drives the quick race set-up at two levels: the row list built straight from a Settings, and the
 * whole screen drawn and clicked as a player would. The row tests call a row's onChange and look
 * at the Settings it was built from; the screen tests click or press keys, then read menuScreen,
 * the global race and the saved rider file. A choice is followed along its path from race.settings
 * through the file to race.setup once START is hit. The fixture signs a rider in first, because
 * the saves are read back from that rider's file.
 */
#include "ui/quick_race_screen.h"

#include <gtest/gtest.h>

#include "menu_fixture.h"
#include "race/race.h"
#include "race/track_spline.h"

namespace {
constexpr int kEnter = 0x0D, kEscape = 0x1B;

struct QuickRaceTest : MenuTest {
    void SetUp() override {
        // The base set-up has to come first; signing in then gives the saves the name under which
        // the tests read them back, rider_Nova.txt.
        MenuTest::SetUp();
        signedIn("Nova");
        menuScreen = kMenuQuick;
    }
    // The cycler's right arrow of row i (the Mode row's options are too wide for segments).
    void nextOption(int i) {
        // Rows are 64u apart from 170u down, in a block 1000u wide that is centred in the window.
        // For row 5, the rivals, ry is 490u and the click lands at 518u. The numbers are fixed
        // here, so a change to the screen's layout has to be made here too.
        float x0 = (g().clientW - 1000 * u()) / 2, ry = (170 + 64 * float(i)) * u();
        draw(screenQuick, x0 + 928 * u(), ry + 28 * u(), true);
    }
    const OptionRow& row(const std::vector<OptionRow>& rows, const char* label) {
        // The result refers into the caller's vector, so with a temporary list it is good only
        // until the end of the full expression. A missing label throws, since there is no row to
        // refer to.
        for (const OptionRow& r : rows)
            if (std::string(r.label) == label) return r;
        throw std::runtime_error(label);
    }
};
}  // namespace

TEST_F(QuickRaceTest, EachRowStoresThePickedOptionInItsField) {
    struct Case {
        const char* row;
        int index;
        std::function<int(const Settings&)> field;
        int want;
    } cases[] = {
        {"Mode", 3, [](const Settings& s) { return s.quick.mode; }, 3},
        {"Track", 1, [](const Settings& s) { return s.quick.track; }, 2},  // the custom track is id 2
        {"Track", 0, [](const Settings& s) { return s.quick.track; }, 0},
        {"Time of day", 2, [](const Settings& s) { return s.quick.timeOfDay; }, 2},
        {"Weather", 1, [](const Settings& s) { return int(s.quick.weather); }, 1},
        {"Weather", 0, [](const Settings& s) { return int(s.quick.weather); }, 0},
        {"Laps", 0, [](const Settings& s) { return s.laps; }, 1},
        {"Laps", 4, [](const Settings& s) { return s.laps; }, 5},
        {"Rivals", 0, [](const Settings& s) { return s.rivals; }, 1},
        {"Rivals", 6, [](const Settings& s) { return s.rivals; }, 7},
        {"Item boxes", 0, [](const Settings& s) { return int(s.quick.items); }, 0},
        {"Item boxes", 1, [](const Settings& s) { return int(s.quick.items); }, 1},
    };
    for (const Case& c : cases) {
        Settings s;
        // Track starts at an id that neither Track case stores, so picking index 0 or index 1 must
        // really write the field.
        s.quick.track = 1;
        std::vector<OptionRow> rows = quickRaceRows(s, true);
        // onChange writes into the s the rows were built from, so s has to outlive them. An index
        // is not always the value: Rivals index 6 stores 7.
        row(rows, c.row).onChange(c.index);
        EXPECT_EQ(c.field(s), c.want) << c.row << " " << c.index;
        EXPECT_EQ(s.quick.laps, Settings{}.quick.laps) << "the set-up's own laps are not the row's";
        EXPECT_EQ(s.quick.rivals, Settings{}.quick.rivals);
    }
}

TEST_F(QuickRaceTest, TheModeDecidesWhichCountsCanBeChosen) {
    struct Case {
        int32_t mode;
        bool laps, rivals;
    } cases[] = {
        {kModeRace, true, true},          {kModeLastRiderStanding, true, true}, {kModeElimination, false, true},
        {kModeTimeAttack, true, false}, {kModeStuntArena, false, false},
    };
    // A count that cannot be changed keeps its row in the list with enabled false; if it were left
    // out, row() would throw.
    for (const Case& c : cases) {
        Settings s;
        s.quick.mode = c.mode;
        std::vector<OptionRow> rows = quickRaceRows(s, false);
        EXPECT_EQ(row(rows, "Laps").enabled, c.laps) << c.mode;
        EXPECT_EQ(row(rows, "Rivals").enabled, c.rivals) << c.mode;
        EXPECT_TRUE(row(rows, "Mode").enabled && row(rows, "Track").enabled && row(rows, "Item boxes").enabled);
    }
    Settings s;
    s.rivals = 0;  // as a settings file may hold it
    // The index is the number of rivals less one, so a stored 0 would give -1, which is no option.
    // It has to be held at the first one.
    EXPECT_EQ(row(quickRaceRows(s, false), "Rivals").index, 0);
    // The second argument adds the custom track as a second option; without it the row has just
    // one.
    EXPECT_EQ(row(quickRaceRows(s, false), "Track").options.size(), 1u);
    EXPECT_EQ(row(quickRaceRows(s, true), "Track").options.size(), 2u);
}

TEST_F(QuickRaceTest, ChosenOptionsAreSavedAtOnceAndTheRaceGetsThem) {
    nextOption(0);
    nextOption(0);
    EXPECT_EQ(race.settings.quick.mode, kModeElimination);
    // Two clicks on the arrow lead from the default mode to elimination. The file is read straight
    // after them, before START or BACK has been used.
    EXPECT_EQ(savedSettings("rider_Nova.txt").quick.mode, kModeElimination);
    ASSERT_TRUE(clickOption(screenQuick, "Time of day", "Night"));
    ASSERT_TRUE(clickOption(screenQuick, "Weather", "Blizzard"));
    nextOption(5);  // from 7 rivals round to 1
    EXPECT_EQ(race.settings.rivals, 1);
    Settings saved = savedSettings("rider_Nova.txt");
    EXPECT_EQ(saved.quick.timeOfDay, kNight);
    EXPECT_TRUE(saved.quick.weather);
    EXPECT_EQ(saved.rivals, 1);

    ASSERT_TRUE(clickOn(screenQuick, "START"));
    EXPECT_EQ(menuScreen, kMenuRacing);
    EXPECT_EQ(race.phase, kPhaseCountdown);
    EXPECT_EQ(race.careerEvent, -1);
    EXPECT_EQ(race.setup.mode, kModeElimination);
    EXPECT_EQ(race.setup.timeOfDay, kNight);
    EXPECT_TRUE(race.setup.weather);
    EXPECT_EQ(race.setup.rivals, 1);
    // Elimination has its Laps row switched off, yet the stored laps are still copied to the
    // set-up.
    EXPECT_EQ(race.setup.laps, race.settings.laps);
    EXPECT_EQ(race.setup.track, kTrackFrostbite);
    // One rival and the player.
    EXPECT_EQ(race.riders.size(), 2u);
}

TEST_F(QuickRaceTest, ATimeAttackRacesAloneAndTheRowKeepsItsRivals) {
    race.settings.quick.mode = kModeTimeAttack;
    race.settings.rivals = 7;
    press(screenQuick, {kEnter});
    EXPECT_EQ(menuScreen, kMenuRacing);
    // The mode overrides the set-up alone: race.setup gets no rivals and no items, while
    // race.settings keeps the 7 for a mode that uses them.
    EXPECT_EQ(race.setup.rivals, 0);
    EXPECT_FALSE(race.setup.items);
    EXPECT_EQ(race.settings.rivals, 7);
    EXPECT_EQ(race.riders.size(), 1u);
}

TEST_F(QuickRaceTest, TheSideBlockDescribesTheModeTrackAndRecord) {
    race.settings.quick.mode = kModeTimeAttack;
    draw(screenQuick);
    EXPECT_TRUE(shows(texts, "Alone against the clock and your ghost."));
    EXPECT_TRUE(shows(texts, "Season 1. Snowy pines, candy canes, ice rings. Fast sweepers."));
    EXPECT_TRUE(shows(texts, "Best lap here: -"));
    EXPECT_TRUE(shows(texts, "Draw a layout in the track editor to race it here."));
    // 83.25 s is one minute and 23.25 s. Until now no lap was stored, which the first frame shows
    // as a dash.
    race.settings.lap[0] = 83.25f;
    draw(screenQuick);
    EXPECT_TRUE(shows(texts, "Best lap here: 1:23.25"));
    race.settings.quick.mode = kModeStuntArena;
    race.settings.stunt[0] = 15200;
    draw(screenQuick);
    EXPECT_TRUE(shows(texts, "Best score here: 15200"));
}

TEST_F(QuickRaceTest, ATrackNoRowOffersReadsAsTheCircuit) {
    // Neither id is on offer here: Neon City has no option in the row, and the custom track has
    // none before customPoints is filled below. Drawing the screen is enough to rewrite the stored
    // id, so that the row and the setting agree.
    for (int32_t stored : {kTrackNeonCity, kTrackCustom}) {
        race.settings.quick.track = stored;
        draw(screenQuick);
        EXPECT_EQ(race.settings.quick.track, kTrackFrostbite) << stored;
    }
    // A custom track that may be raced is offered and kept.
    customPoints = trackControlPoints(kTrackNeonCity);
    // The same id as in the loop above now survives the draw, so the fallback depends on a layout
    // being there and not on the id.
    race.settings.quick.track = kTrackCustom;
    draw(screenQuick);
    EXPECT_EQ(race.settings.quick.track, kTrackCustom);
    EXPECT_TRUE(shows(texts, "Your own layout from the track editor, dressed for winter."));
    EXPECT_FALSE(shows(texts, "Draw a layout in the track editor to race it here."));
}

TEST_F(QuickRaceTest, BackOrEscReturnsToTheMainMenu) {
    ASSERT_TRUE(clickOn(screenQuick, "BACK"));
    EXPECT_EQ(menuScreen, kMenuMain);
    menuScreen = kMenuQuick;
    press(screenQuick, {kEscape});
    EXPECT_EQ(menuScreen, kMenuMain);
}
