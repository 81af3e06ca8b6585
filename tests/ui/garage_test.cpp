/*
 * Checks buying, choosing and upgrading bikes in the garage. Each test starts signed in on the
 * garage screen, sets money or ownership in race.settings, clicks a label or swatch or presses a
 * key, and compares the live settings, the toast and often the rider's saved file. Choices of bike
 * and paint are also checked on race.player, which has to follow the settings at once. What is
 * owned is kept as bit masks, with bit n standing for bike or finish n.
 */
#include <gtest/gtest.h>

#include "menu_fixture.h"
#include "race/race_tables.h"
#include "ui/text_format.h"

namespace {
constexpr int kEnter = 0x0D, kEscape = 0x1B, kLeft = 0x25, kRight = 0x27;
const char* const kShort = "Not enough money: win career events";

struct GarageTest : MenuTest {
    void SetUp() override {
        MenuTest::SetUp();
        signedIn("Nova");
        menuScreen = kMenuGarage;
    }
    // Takes layout units and scales them to the window, for swatches, which have no text to click
    // on.
    void clickAt(float x, float y) { draw(screenGarage, x * u(), y * u(), true); }
};
}  // namespace

TEST_F(GarageTest, ABikeIsBoughtWithEnoughMoneyAndOnlyTheToastChangesWithTooLittle) {
    // The first two cases sit on either side of the price: 5000 buys the bike and leaves 0, while
    // 4999 buys nothing and is left untouched.
    struct Case {
        int bike;
        int32_t money;
        bool bought;
        int32_t moneyAfter;
        const char* toast;
    } cases[] = {
        {2, 5000, true, 0, "The Ravir 1290 is yours"},
        {2, 4999, false, 4999, kShort},
        {1, 20000, true, 11000, "The Ridevu DU-D is yours"},
    };
    for (const Case& c : cases) {
        race.settings.money = c.money;
        // Bit 0 alone: the rider owns just the first bike, so the one in each case is still for
        // sale.
        race.settings.owned = 1;
        race.settings.bike = c.bike;
        toastText.clear();
        // The label is built from the price table, so the test finds the button even if a price
        // changes, though the sums expected above would then need changing too.
        ASSERT_TRUE(clickOn(screenGarage, "BUY  " + moneyText(bikePrices[c.bike])));
        EXPECT_EQ(race.settings.money, c.moneyAfter) << c.bike << " " << c.money;
        EXPECT_EQ(bool((race.settings.owned >> c.bike) & 1u), c.bought);
        EXPECT_EQ(toastText, c.toast);
        Settings saved = savedSettings("rider_Nova.txt");
        if (c.bought) {
            EXPECT_EQ(saved.money, c.moneyAfter);
            EXPECT_TRUE((saved.owned >> c.bike) & 1u);
            draw(screenGarage);  // the next frame shows the upgrades
            EXPECT_TRUE(shows(texts, "Owned. Upgrades apply in career events."));
        }
    }
}

TEST_F(GarageTest, FinishesAreChosenWhenOwnedAndBoughtOtherwise) {
    // The cases run in order on the same settings, so each one builds on the purchases before it.
    // A finish not owned is labelled with its price, and an owned one with its name: Pearl is
    // clicked as "$1,500" first and as "Pearl" in the last case, where it costs nothing.
    struct Case {
        const char* label;
        int finish;
        int32_t money, moneyAfter;
        int32_t finishAfter;
        const char* toast;
    } cases[] = {
        {"Metallic", 1, 0, 0, 1, ""},
        {"$1,500", 2, 0, 0, 1, kShort},  // stays on the finish chosen before
        {"$1,500", 2, 1500, 0, 2, "Unlocked the Pearl finish"},
        {"$4,000", 4, 5000, 1000, 4, "Unlocked the Chrome finish"},
        {"Pearl", 2, 1000, 1000, 2, ""},  // owned now
    };
    for (const Case& c : cases) {
        race.settings.money = c.money;
        toastText.clear();
        ASSERT_TRUE(clickOn(screenGarage, c.label)) << c.label;
        EXPECT_EQ(race.settings.money, c.moneyAfter) << c.label;
        EXPECT_EQ(race.settings.finish, c.finishAfter) << c.label;
        EXPECT_EQ(toastText, c.toast) << c.label;
    }
    // Bits 0 and 1 were owned from the start; Pearl added bit 2 (4) and Chrome bit 4 (16).
    EXPECT_EQ(race.settings.finOwned, 3u | 4u | 16u);
    EXPECT_EQ(savedSettings("rider_Nova.txt").finish, 2);
}

TEST_F(GarageTest, UpgradesCostByLevelUpToTheMaximum) {
    race.settings.money = 10000;
    // The first index is the bike, the second the part: 0 is the engine, 1 the turbo.
    race.settings.upg[0][1] = 2;
    draw(screenGarage);
    EXPECT_TRUE(shows(texts, "$4,500"));  // the turbo's third level
    ASSERT_TRUE(clickOn(screenGarage, "$4,500"));
    EXPECT_EQ(race.settings.upg[0][1], 3);
    // 10000 less 4500 for the turbo leaves 5500, and the engine's 1200 then brings it to 4300.
    EXPECT_EQ(race.settings.money, 5500);
    draw(screenGarage);
    EXPECT_TRUE(shows(texts, "MAX"));
    ASSERT_TRUE(clickOn(screenGarage, "$1,200"));  // the engine's first
    EXPECT_EQ(race.settings.upg[0][0], 1);
    EXPECT_EQ(race.settings.money, 4300);
    Settings saved = savedSettings("rider_Nova.txt");
    EXPECT_EQ(saved.upg[0][0], 1);
    EXPECT_EQ(saved.upg[0][1], 3);
    race.settings.money = 100;
    toastText.clear();
    // With one engine level bought, the next costs $2,500, which 100 cannot pay, so the level
    // stays at 1.
    ASSERT_TRUE(clickOn(screenGarage, "$2,500"));
    EXPECT_EQ(race.settings.upg[0][0], 1);
    EXPECT_EQ(toastText, kShort);
}

TEST_F(GarageTest, TheCarouselWrapsAndPutsTheBikeOnTheRiderAtOnce) {
    // From the first bike, left wraps to the fifth, and right wraps back to the first.
    press(screenGarage, {kLeft});
    EXPECT_EQ(race.settings.bike, 4);
    // The rider points into the shared table of bikes, so the address itself is compared.
    EXPECT_EQ(race.player->bike, &bikes[4]);
    EXPECT_EQ(savedSettings("rider_Nova.txt").bike, 4);
    press(screenGarage, {kRight});
    EXPECT_EQ(race.settings.bike, 0);
    ASSERT_TRUE(clickOn(screenGarage, ">"));
    EXPECT_EQ(race.settings.bike, 1);
    EXPECT_TRUE(shows(texts, "Free to ride in quick races. Career events need it bought."));
}

TEST_F(GarageTest, ASwatchSetsItsColourOnTheRiderAndIsSaved) {
    // The paint row's fourth swatch (0x27B85A) and the helmet row's first (0xD8102A).
    clickAt(70 + 42 * 3 + 17, 470 + 32 + 17);
    clickAt(70 + 17, 774 + 32 + 17);
    EXPECT_EQ(race.settings.paint, 0x27B85Au);
    EXPECT_EQ(race.settings.helmet, 0xD8102Au);
    EXPECT_EQ(race.player->paint, 0x27B85A);
    Settings saved = savedSettings("rider_Nova.txt");
    EXPECT_EQ(saved.paint, 0x27B85Au);
    EXPECT_EQ(saved.helmet, 0xD8102Au);
}

TEST_F(GarageTest, EnterAndEscLeaveOnTheFrameTheyArePressed) {
    press(screenGarage, {kEnter});
    EXPECT_EQ(menuScreen, kMenuQuick);
    // Enter has already left the garage, so the screen is put back before Esc is tried.
    menuScreen = kMenuGarage;
    press(screenGarage, {kEscape});
    EXPECT_EQ(menuScreen, kMenuMain);
}
