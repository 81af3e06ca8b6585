/*
 * Draws the key table on its own, without the rest of the settings screen, and checks how keys are
 * rebound. A click on a cell starts a capture, held in rebindAction and rebindSlot, and a later
 * frame with keys pressed ends it or leaves it running. Bindings are read from the live settings
 * and, after a change, from the saved files too. rebindAction is -1 while nothing is being
 * captured.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "menu_fixture.h"
#include "ui/settings_screen.h"

namespace {
constexpr int kBackspace = 0x08, kEscape = 0x1B, kDelete = 0x2E, kF11 = 0x7A, kWindows = 0x5B;

struct ControlsTableTest : MenuTest {
    void SetUp() override {
        MenuTest::SetUp();
        signedIn("Nova");
        menuScreen = kMenuSettings;
        settingsTab = kTabControls;
    }
    void table() { controlsTable(0, 0, 1000 * u()); }
    // Clicks the key cell of action a, slot s (0 KEY, 1 ALTERNATE).
    void clickCell(int a, int s) {
        draw([this] { table(); }, (560 + 200 * float(s) + 90) * u(), (208 + 44 * float(a) + 19) * u(), true);
    }
    void keys(std::initializer_list<int> pressed) { press([this] { table(); }, pressed); }
    // A reference to the live array, so it shows a rebind at once.
    const uint8_t (&bound() const)[kActionCount][2] { return race.settings.keys; }
};
}  // namespace

TEST_F(ControlsTableTest, AKeyUsedElsewhereMovesOverAndTheToastSaysFromWhere) {
    clickCell(1, 1);
    EXPECT_EQ(rebindAction, 1);
    EXPECT_EQ(rebindSlot, 1);
    EXPECT_EQ(input.clicked, 0);  // the click is the table's
    // W is the throttle's key by default. A key belongs to one action at a time, so giving it to
    // the brake leaves the throttle's slot at 0.
    keys({'W'});
    EXPECT_EQ(rebindAction, -1);
    EXPECT_EQ(bound()[0][0], 0);
    EXPECT_EQ(bound()[1][1], 'W');
    EXPECT_EQ(toastText, "W moved from Throttle to Brake");
    EXPECT_EQ(input.pressed[static_cast<int>('W')], 0);  // consumed
    Settings saved = savedSettings("rider_Nova.txt");
    EXPECT_EQ(saved.keys[0][0], 0);
    EXPECT_EQ(saved.keys[1][1], 'W');
    // Controls are written to the device's file as well as the rider's.
    EXPECT_EQ(savedSettings("settings_device.txt").keys[1][1], 'W');
}

TEST_F(ControlsTableTest, TheCaptureTakesTheFirstAcceptedKeyAndNothingElseEndsIt) {
    // Keys are tried in order of their codes, not of the list: K (0x4B) wins over Z (0x5A), and
    // Backspace (0x08) clears the slot before Z is looked at. Keys that are not accepted leave the
    // capture running and the binding as it was.
    struct Case {
        const char* what;
        std::vector<int> pressed;
        bool capturing;
        int bound;  // action 2, slot 0, afterwards
        const char* toast;
    } cases[] = {
        {"the key already there", {'A'}, false, 'A', ""},
        {"the fullscreen key", {kF11}, true, 'A', ""},
        {"a Windows key", {kWindows}, true, 'A', ""},
        {"mouse buttons", {1, 2, 4}, true, 'A', ""},
        {"the lower of two keys", {'Z', 'K'}, false, 'K', ""},
        {"Esc cancels", {kEscape}, false, 'A', ""},
        {"Backspace clears", {kBackspace, 'Z'}, false, 0, ""},
        {"Delete clears", {kDelete}, false, 0, ""},
        {"a key of another action", {'D'}, false, 'D', "D moved from Steer right to Steer left"},
    };
    for (const Case& c : cases) {
        // Defaults again for each case, because the clearing and moving cases change the very slot
        // that the others expect to hold A.
        race.settings = Settings{};
        toastText.clear();
        clickCell(2, 0);
        // The pointer goes outside the window with no button down, so this frame brings the table
        // nothing but the keys set below.
        screen->frame(-100, -100, false, false);
        for (uint8_t& p : input.pressed) p = 0;
        for (int k : c.pressed) input.pressed[k] = 1;
        table();
        EXPECT_EQ(rebindAction >= 0, c.capturing) << c.what;
        EXPECT_EQ(bound()[2][0], c.bound) << c.what;
        EXPECT_EQ(toastText, c.toast) << c.what;
        // Compared as a std::string, since == on two char pointers would compare addresses.
        if (std::string(c.what) == "Esc cancels") {
            EXPECT_EQ(input.pressed[kEscape], 0) << "consumed";
        }
        // The cases with keys not accepted leave the capture open, and it must not run on into the
        // next one.
        rebindAction = -1;
    }
}

TEST_F(ControlsTableTest, AnActionWithoutKeysIsNamedInRed) {
    race.settings.keys[13][0] = 0;  // pause, whose alternate is empty already
    draw([this] { table(); });
    // Both pointers lead into texts, so they are used before the click below draws again.
    const DrawnText* pause = findText(texts, "Pause");
    const DrawnText* photo = findText(texts, "Photo mode");
    ASSERT_TRUE(pause && photo);
    EXPECT_TRUE(sameRgb(pause->colour, 0xFF8070));
    EXPECT_TRUE(sameRgb(photo->colour, kPaper));
    EXPECT_TRUE(shows(texts, "Click a key to change it.  ESC always pauses.  Controller: RT throttle, LT brake, A nitro, "
                             "B shove, LB / RB shove, D-pad item / pole."));
    clickCell(5, 1);
    // The capture began during the click's frame, so its prompt is checked in the next one.
    draw([this] { table(); });
    EXPECT_TRUE(shows(texts, "PRESS A KEY"));
    EXPECT_TRUE(shows(texts, "Press the new key.  ESC cancels, BACKSPACE clears."));
}

TEST_F(ControlsTableTest, ResetRestoresTheDefaultsAndEndsACapture) {
    // Every slot gets the same wrong key, so an entry that the reset skipped would show in the
    // comparison.
    for (auto& pair : race.settings.keys) pair[0] = pair[1] = 'Q';
    clickCell(7, 1);
    ASSERT_TRUE(clickOn([this] { table(); }, "RESET TO DEFAULTS"));
    EXPECT_EQ(rebindAction, -1);
    const Settings defaults;
    EXPECT_EQ(std::memcmp(race.settings.keys, defaults.keys, sizeof defaults.keys), 0);
    // By default, actions from the fifth on have no alternate key.
    for (int a = 4; a < kActionCount; ++a) EXPECT_EQ(bound()[a][1], 0) << a;
    EXPECT_EQ(toastText, "Controls reset to defaults");
    EXPECT_EQ(std::memcmp(savedSettings("rider_Nova.txt").keys, defaults.keys, sizeof defaults.keys), 0);
}
