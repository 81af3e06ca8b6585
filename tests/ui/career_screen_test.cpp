/*
 * Checks the career menu from the list of events to a paid prize. Each test starts signed in as a
 * rider on the career screen, changes race.settings or the selection, sends keys or clicks, and
 * reads the drawn texts, the current menu and the toast. An event's entry in settings.ev decides
 * both its own status and whether the next event is open. The last test rides a whole race on
 * autopilot and plays the part of the frame loop that saves the result.
 */
#include <gtest/gtest.h>

#include "menu_fixture.h"
#include "race/race_tables.h"
#include "ui/settings_commit.h"

namespace {
constexpr int kEnter = 0x0D, kEscape = 0x1B, kUp = 0x26, kDown = 0x28;

struct CareerScreenTest : MenuTest {
    void SetUp() override {
        MenuTest::SetUp();
        signedIn("Nova");
        menuScreen = kMenuCareer;
    }
    // The status at the right end of event row i.
    std::string status(int i) {
        float y = (150 + 72 * float(i) + 20) * u();
        for (const DrawnText& t : texts)
            if (std::fabs(t.y - y) < 1 && t.x > g().clientW / 2.0f) return t.text;
        return "";
    }
};
}  // namespace

TEST_F(CareerScreenTest, EventsOpenOneAfterAnotherAndShowTheirBestResult) {
    draw(screenCareer);
    EXPECT_EQ(status(0), "$1,500");
    for (int i = 1; i < kCareerEventCount; ++i) EXPECT_EQ(status(i), "LOCKED") << i;

    // A result of 0 means no goal met yet, and 1 to 3 is the best place. An open event without a
    // result shows its prize. The fifth and seventh events show DONE instead of a place.
    struct Case {
        int results[8];
        const char* want[8];
    } cases[] = {
        // A fourth place met no goal: nothing recorded, the next event stays locked.
        {{0}, {"$1,500", "LOCKED", "LOCKED", "LOCKED", "LOCKED", "LOCKED", "LOCKED", "LOCKED"}},
        {{2}, {"BEST 2nd", "$2,000", "LOCKED", "LOCKED", "LOCKED", "LOCKED", "LOCKED", "LOCKED"}},
        {{1, 3, 1, 1, 1, 1, 1, 0},
         {"BEST 1st", "BEST 3rd", "BEST 1st", "BEST 1st", "DONE", "BEST 1st", "DONE", "$6,000"}},
    };
    for (const Case& c : cases) {
        // All eight entries are written, so no result of an earlier case stays behind to unlock an
        // event.
        for (int i = 0; i < 8; ++i) race.settings.ev[i] = c.results[i];
        draw(screenCareer);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(status(i), c.want[i]) << i;
    }
}

TEST_F(CareerScreenTest, TheKeysMoveTheSelectionWithinTheEightEvents) {
    // Seven presses reach the last event from the first; the eighth shows that the selection stops
    // there and does not wrap. The nine presses back up test the other end the same way.
    for (int i = 0; i < 8; ++i) press(screenCareer, {kDown});
    EXPECT_EQ(ui.careerSelected, 7);
    EXPECT_TRUE(shows(texts, "Three laps at night in a blizzard. Win."));
    EXPECT_TRUE(shows(texts, "Locked: meet the goal of the event before it to unlock this one."));
    for (int i = 0; i < 9; ++i) press(screenCareer, {kUp});
    EXPECT_EQ(ui.careerSelected, 0);
    EXPECT_TRUE(shows(texts, "Goal: Podium (top 3)      Prize $1,500 plus score and takedown bonuses"));
    // 0x7f is the highest code that drawnTexts reads back as a character.
    EXPECT_TRUE(shows(texts, "Riding the DAZO 960 S  \x7f  Engine 0  Turbo 0  Chassis 0"));
}

TEST_F(CareerScreenTest, ALockedEventOrABikeNotOwnedStartsNothing) {
    ui.careerSelected = 3;
    // The fourth event is locked as no results are recorded. Enter on it is ignored without a
    // toast, while the bike not owned below gets one.
    press(screenCareer, {kEnter});
    EXPECT_EQ(menuScreen, kMenuCareer);
    EXPECT_TRUE(toastText.empty());

    ui.careerSelected = 0;
    race.settings.bike = 2;  // browsed to in the garage, not bought
    draw(screenCareer);
    EXPECT_TRUE(shows(texts, "You don't own the Ravir 1290. Buy it in the garage, or pick a bike you own."));
    ASSERT_TRUE(clickOn(screenCareer, "START"));
    EXPECT_EQ(menuScreen, kMenuCareer);
    EXPECT_EQ(toastText, "Buy this bike in the garage first");
}

TEST_F(CareerScreenTest, GarageAndBackLeaveTheScreen) {
    ASSERT_TRUE(clickOn(screenCareer, "GARAGE"));
    EXPECT_EQ(menuScreen, kMenuGarage);
    menuScreen = kMenuCareer;
    press(screenCareer, {kEscape});
    EXPECT_EQ(menuScreen, kMenuMain);
}

// The prize of a career race reaches the rider's file: the race pays it into the settings and
// asks for a save, which the frame loop makes at the end of that frame.
TEST_F(CareerScreenTest, AnEventsPayoutReachesTheProfile) {
    // A result in the first event unlocks the second, which this test rides.
    race.settings.ev[0] = 1;
    // A starting sum other than zero shows that the prize is added to the money and does not
    // replace it.
    race.settings.money = 100;
    ui.careerSelected = 1;  // "Blizzard Dash"
    ASSERT_TRUE(clickOn(screenCareer, "START"));
    ASSERT_EQ(menuScreen, kMenuRacing);
    EXPECT_EQ(race.careerEvent, 1);
    EXPECT_EQ(race.setup.rivals, 7);
    EXPECT_EQ(race.setup.laps, 2);
    EXPECT_TRUE(race.setup.weather);
    EXPECT_TRUE(race.setup.items);

    race.autopilot = true;
    // The frame limit ends the loop if the race never finishes, and the assertion after it then
    // fails.
    for (int frame = 0; frame < 20000 && !race.raceOver; ++frame) {
        race.update(harness::kStep);
        if (race.settingsDirty) {
            // Cleared before saving, so each request from the race leads to one save.
            race.settingsDirty = false;
            saveLiveSettings();
        }
    }
    ASSERT_TRUE(race.raceOver);
    EXPECT_GT(race.careerPrize, 0);
    Settings saved = savedSettings("rider_Nova.txt");
    EXPECT_EQ(saved.money, 100 + race.careerPrize);
    EXPECT_EQ(saved.ev[1], race.settings.ev[1]);
    // The autopilot's place is not fixed, so the test doesn't name one: success has to agree with
    // whether a result was recorded.
    EXPECT_EQ(race.careerSuccess, race.settings.ev[1] > 0);
}
