/*
 * Draws the main menu with a rider signed in and checks its cards, tiles and legend, then clicks
 * or presses keys and checks where that leads. The texts of the latest draw stay in the fixture's
 * texts, so a test has to draw again after changing any state before it looks at them. Clicks act
 * on the global menu, form, settings and run flag, which the tests read back directly.
 */
#include <gtest/gtest.h>

#include "menu_fixture.h"
#include "race/race_tables.h"

namespace {
constexpr int kEnter = 0x0D;

struct MainMenuTest : MenuTest {
    // The base set-up has to come first, as the sign-in builds on the state it prepares.
    void SetUp() override {
        MenuTest::SetUp();
        signedIn("Nova");
    }
};
}  // namespace

TEST_F(MainMenuTest, ThePlayCardSaysWhatTheQuickRaceWillBe) {
    struct Case {
        int32_t mode, laps, rivals;
        // Laps and rivals appear only where the mode uses them: elimination leaves out the laps,
        // time attack the rivals and the stunt arena both. A single lap reads LAP.
        const char* line;
    } cases[] = {
        {kModeRace, 3, 7, "RACE     /     3 LAPS     /     7 RIVALS"},
        {kModeLastRiderStanding, 1, 2, "LAST RIDER STANDING     /     1 LAP     /     2 RIVALS"},
        {kModeElimination, 4, 5, "ELIMINATION     /     5 RIVALS"},
        {kModeTimeAttack, 2, 7, "TIME ATTACK     /     2 LAPS"},
        {kModeStuntArena, 2, 7, "STUNT ARENA"},
    };
    for (const Case& c : cases) {
        race.settings.quick.mode = c.mode;
        race.settings.laps = c.laps;
        race.settings.rivals = c.rivals;
        draw(screenMain);
        EXPECT_TRUE(shows(texts, c.line)) << c.line;
    }
}

TEST_F(MainMenuTest, EachTileAndCardOpensItsScreenAndClearsTheWayBackToThePause) {
    struct Case {
        const char* label;
        int32_t screen;
    } cases[] = {
        {"PLAY", kMenuQuick},          {"MULTIPLAYER", kMenuMultiplayer}, {"TOURNAMENTS", kMenuTournaments},
        {"CAREER", kMenuCareer},       {"CUSTOMISE BIKE", kMenuGarage},   {"TRACK EDITOR", kMenuEditor},
        {"SETTINGS", kMenuSettings},   {"CUSTOMISE", kMenuGarage},
    };
    for (const Case& c : cases) {
        menuScreen = kMenuMain;
        // Set before each click so that the 0 afterwards is the click's doing. Left at 1, it would
        // lead a later visit to the settings back to a pause that no longer exists.
        ui.settingsFromPause = 1;
        ASSERT_TRUE(clickOn(screenMain, c.label));
        EXPECT_EQ(menuScreen, c.screen) << c.label;
        EXPECT_EQ(ui.settingsFromPause, 0) << c.label;
    }
    menuScreen = kMenuMain;
    press(screenMain, {kEnter});
    EXPECT_EQ(menuScreen, kMenuQuick);
}

TEST_F(MainMenuTest, TheEditorStartsFromTheCircuitOnlyWhenTheCustomTrackHasTooFewPoints) {
    // Three points are too few, so the editor takes over the Frostbite circuit's. The four points
    // further down are enough and stay, which puts the limit at four.
    customPoints = {{0, 0}, {500, 0}, {250, 400}};
    ASSERT_TRUE(clickOn(screenMain, "TRACK EDITOR"));
    EXPECT_EQ(customPoints.size(), trackControlPoints(kTrackFrostbite).size());
    customPoints = {{0, 0}, {500, 0}, {500, 500}, {0, 500}};
    menuScreen = kMenuMain;
    ASSERT_TRUE(clickOn(screenMain, "TRACK EDITOR"));
    EXPECT_EQ(customPoints.size(), 4u);
}

TEST_F(MainMenuTest, TheRiderCardShowsTheNameTheConnectionAndTheBalance) {
    race.settings.money = 12500;
    draw(screenMain);
    EXPECT_TRUE(shows(texts, "N"));
    EXPECT_TRUE(shows(texts, "Nova"));
    EXPECT_TRUE(shows(texts, "OFFLINE PROFILE"));
    EXPECT_TRUE(shows(texts, "$12,500"));

    onlineView.status.signedIn = true;
    // The lobby state counts once the rider is signed in online: 1 reads as reconnecting, 2 as
    // online.
    onlineView.status.lobby = 1;
    draw(screenMain);
    EXPECT_TRUE(shows(texts, "RECONNECTING"));
    onlineView.status.lobby = 2;
    draw(screenMain);
    EXPECT_TRUE(shows(texts, "ONLINE"));

    // A long name is drawn smaller, never cut; an empty one shows "?".
    accountForm.riderName = "Abcdefghijklmnop";
    draw(screenMain);
    const DrawnText* name = findText(texts, "Abcdefghijklmnop");
    ASSERT_NE(name, nullptr);
    // A character is half the size wide. At the full 34u, 16 of them would take 272u, so fitting
    // into 190u brings the size down to 23.75u or less.
    EXPECT_LE(name->size * 0.5f * 16, 190 * u() + 0.5f);
    EXPECT_LT(name->size, 34 * u());
    accountForm.riderName.clear();
    draw(screenMain);
    EXPECT_TRUE(shows(texts, "?"));
}

TEST_F(MainMenuTest, TheLegendShowsEachActionsFirstKeyOrElseItsSecond) {
    race.settings.keys[0][0] = 0;  // throttle only on its second key, Up
    // Nitro's second key is empty by default as well, so the legend falls back to "-".
    race.settings.keys[4][0] = 0;  // nitro unbound
    draw(screenMain);
    // Ride shows throttle's and brake's chips side by side: "UP", then "S".
    auto startsWith = [&](const std::string& head) {
        for (const DrawnText& t : texts)
            if (t.text.rfind(head, 0) == 0) return true;
        return false;
    };
    EXPECT_TRUE(startsWith("UP "));
    EXPECT_FALSE(startsWith("W "));
    EXPECT_TRUE(shows(texts, "-"));
    EXPECT_FALSE(shows(texts, "SHIFT"));
    EXPECT_TRUE(shows(texts, "SPACE"));
}

TEST_F(MainMenuTest, TheLiveTagShowsOnlyWhileATournamentIsLive) {
    draw(screenMain);
    EXPECT_FALSE(shows(texts, "LIVE"));
    onlineView.status.tournamentLive = true;
    draw(screenMain);
    EXPECT_TRUE(shows(texts, "LIVE"));
}

TEST_F(MainMenuTest, SignOutShowsTheAccountFormAndQuitEndsTheProgram) {
    race.settings.money = 800;
    // Static, so that the lambda below can count without capturing anything. It is set to 0
    // separately because a static keeps its value when the test is repeated in one process.
    static int onlineSignOuts;
    onlineSignOuts = 0;
    onlineView.status.signedIn = true;
    onlineView.requests.signOut = [] { ++onlineSignOuts; };
    ASSERT_TRUE(clickOn(screenMain, "SIGN OUT"));
    EXPECT_EQ(onlineSignOuts, 1);
    EXPECT_TRUE(accountForm.shown);
    EXPECT_TRUE(Paths::profileSettingsFile.empty());
    EXPECT_EQ(race.settings.money, 0);
    ASSERT_NE(race.player, nullptr);
    EXPECT_EQ(race.player->name, "YOU");
    // The 800 reached the file although the live balance is already 0, so the save came before the
    // reset.
    EXPECT_EQ(savedSettings("rider_Nova.txt").money, 800);

    ASSERT_TRUE(clickOn(screenMain, "QUIT"));
    EXPECT_FALSE(running);
}

TEST_F(MainMenuTest, TheBikeCardLightsItsBarsByTheBikesBaseRow) {
    // Segment j is lit below 8.5 f + 1.5 for the fraction f of the bar's range: the Ridevu's
    // top speed 83 of 66..84 lights 10, its handling 0.86 of 0.8..1.35 lights 3.
    race.settings.bike = 1;
    // Worked out: (83 - 66) / 18 = 0.944 gives a limit of 9.53, so segments 0 to 9 are lit; (0.86
    // - 0.8) / 0.55 = 0.109 gives 2.43, so 0 to 2 are.
    draw(screenMain);
    EXPECT_TRUE(shows(texts, "Ridevu DU-D"));
    EXPECT_TRUE(shows(texts, "HYPERBIKE"));
    float top = g().clientH - 284 * u(), pitch = 246 * u() / 10;
    // Counts the lime rectangles of one row by their shape: ten segments share 246u, each 3u
    // narrower than its pitch of 24.6u. Rows lie 26u apart, so row 2 is looked for 163u below the
    // card's top, within half a pixel.
    auto lit = [&](int row) {
        float y = top + (108 + 26 * float(row) + 3) * u();
        return countRects(kLime, pitch - 3 * u(), 10 * u(), y - 0.5f, y + 0.5f);
    };
    EXPECT_EQ(lit(0), 10);  // top speed
    EXPECT_EQ(lit(2), 3);   // handling
}
