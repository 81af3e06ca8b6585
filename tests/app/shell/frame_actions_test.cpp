/*
 * Drives oneFrameActions and drawScreens against the global game state and checks what they change
 * there. oneFrameActions turns key and pad presses into pausing, the online menu, the end of a
 * replay and photo mode. drawScreens does more than draw: it also starts the finish card's end
 * timer and replaces an unknown menu screen. The tests play the part of the frame loop, so they
 * set and clear the presses and carry the pad state over themselves.
 */
#include "app/shell/frame_actions.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/input.h"
#include "app/shell/globals.h"
#include "app/shell/shell.h"
#include "online/online_screens.h"
#include "platform/virtual_keys.h"
#include "race/race.h"
#include "tests/ui/drawn_text.h"
#include "ui/screens.h"
#include "ui/ui_shared.h"
#include "ui/ui_state.h"

namespace {

struct FrameActionsTest : ::testing::Test {
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    // The baseline is an offline race under way with no key or button down. These are globals, so
    // they are reset before and after each test. State not listed here stays as a test leaves it,
    // so the photo panel test puts back ui.photo.hideHelp and gfx.uiVerts itself.
    static void reset() {
        std::memset(input.held, 0, sizeof input.held);
        std::memset(input.pressed, 0, sizeof input.pressed);
        input.clicked = 0;
        race.phase = kPhaseRacing;
        race.paused = false;
        race.onlineRace = false;
        race.photoMode = false;
        race.replayPlaying = false;
        race.winTime = -1;
        // -1 means the timer is not running; the finish card test sees it become 0.001 once a skip
        // is accepted.
        race.endTimer = -1;
        race.raceOver = false;
        onlineRace.menuOpen = 0;
        menuScreen = 8;
        loop.pad = loop.prevPad = plat::PadState{};
        loop.photoRequest = 0;
    }
    // Leaves exactly one key pressed. It stays pressed through every later oneFrameActions call
    // until the test clears it or presses another.
    static void press(int vk) {
        std::memset(input.pressed, 0, sizeof input.pressed);
        input.pressed[vk] = 1;
    }
};
}  // namespace

TEST_F(FrameActionsTest, EscapePausesAnOfflineRaceAndOpensTheOnlineMenuInstead) {
    press(kKeyEscape);
    oneFrameActions(1 / 60.0f);
    EXPECT_TRUE(race.paused);
    // Escape is still marked as pressed, so this call counts as a second press and resumes the
    // race.
    oneFrameActions(1 / 60.0f);
    EXPECT_FALSE(race.paused);

    race.onlineRace = true;
    oneFrameActions(1 / 60.0f);
    EXPECT_FALSE(race.paused);
    EXPECT_EQ(onlineRace.menuOpen, 1);
    oneFrameActions(1 / 60.0f);
    EXPECT_EQ(onlineRace.menuOpen, 0);
}

TEST_F(FrameActionsTest, PauseKeysDoNothingWhileTheSettingsScreenIsOpenOrOutsideARace) {
    press(kKeyEscape);
    menuScreen = 2;
    oneFrameActions(1 / 60.0f);
    EXPECT_FALSE(race.paused);
    // Back to the value that allows pausing, so only the finished phase can block it in the next
    // call.
    menuScreen = 8;
    race.phase = kPhaseFinished;
    oneFrameActions(1 / 60.0f);
    EXPECT_FALSE(race.paused);
}

TEST_F(FrameActionsTest, PadStartPausesOnlyTheFrameItGoesDown) {
    loop.pad.connected = true;
    loop.pad.buttons = plat::kPadStart;
    oneFrameActions(1 / 60.0f);
    EXPECT_TRUE(race.paused);
    // Without this copy prevPad would still show Start up, and the next call would take it for a
    // new press and resume the race.
    loop.prevPad = loop.pad;  // still held next frame
    oneFrameActions(1 / 60.0f);
    EXPECT_TRUE(race.paused);
}

TEST_F(FrameActionsTest, ReplayTakesEscapeAndNothingElse) {
    race.replayPlaying = true;
    press(kKeyEscape);
    // The race phase would let Escape pause, so this also shows that one press does not both end
    // the replay and pause.
    oneFrameActions(1 / 60.0f);
    EXPECT_FALSE(race.replayPlaying);
    EXPECT_FALSE(race.paused);
}

TEST_F(FrameActionsTest, PhotoModeCameraAndLeavingIt) {
    race.phase = kPhaseFinished;
    race.camera.eye = Vec3{0, 1, 0};
    race.camera.target = Vec3{0, 1, -1};
    race.gfx = &gfx;  // as start-up sets it
    gfx.exposure = 1.5f;
    press('O');  // photo mode key
    oneFrameActions(1 / 60.0f);
    ASSERT_TRUE(race.photoMode);
    // Clears the O press so that the next call sees only the held movement keys.
    std::memset(input.pressed, 0, sizeof input.pressed);

    input.held[int('W')] = 1;
    input.held[int('Q')] = 1;
    // Half a second at 7 m/s moves the camera 3.5 m from the race camera's z of 0, while Q lowers
    // it from a height of 1.
    oneFrameActions(0.5f);
    EXPECT_NEAR(race.photoCamera.position.z, -3.5f, 1e-5f);  // 7 m/s looking along -z
    EXPECT_FLOAT_EQ(race.photoCamera.position.y, 0.2f);      // Q stops above the ground
    input.held[int('W')] = input.held[int('Q')] = 0;

    press(kKeyEnter);
    oneFrameActions(1 / 60.0f);
    EXPECT_EQ(loop.photoRequest, 1);

    // Changed during photo mode, so finding 1.5 afterwards proves that the earlier value was put
    // back.
    gfx.exposure = 3;
    press(kKeyEscape);
    oneFrameActions(1 / 60.0f);
    EXPECT_FALSE(race.photoMode);
    EXPECT_FLOAT_EQ(gfx.exposure, 1.5f);  // the exposure from before photo mode
    EXPECT_FALSE(race.paused);            // Escape only left photo mode
}

TEST_F(FrameActionsTest, ThePhotoFrameAndTheHiddenHelpShowNoPanel) {
    race.gfx = &gfx;
    gfx.clientW = 1920;
    gfx.clientH = 1080;
    race.photoMode = true;
    struct Case {
        bool photoNow;
        uint8_t hidden;
        bool panel;
    };
    for (Case c : {Case{false, 0, true}, Case{true, 0, false}, Case{false, 1, false}}) {
        ui.photo.hideHelp = c.hidden;
        // Drawn interface vertices collect here, so the list must start empty for each case; any
        // left from the case before would look like a panel.
        gfx.uiVerts.clear();
        drawScreens(c.photoNow);
        EXPECT_EQ(!gfx.uiVerts.empty(), c.panel) << c.photoNow << " " << int(c.hidden);
    }
    gfx.uiVerts.clear();
    ui.photo.hideHelp = 0;
}

TEST_F(FrameActionsTest, FinishCardCannotBeSkippedInItsFirstNineTenths) {
    race.phase = kPhaseFinished;
    press(kKeyEnter);
    race.winTime = 0.5f;
    drawScreens(false);
    EXPECT_FLOAT_EQ(race.endTimer, -1);
    // Enter is still pressed from before the first draw; only winTime has changed, from below 0.9
    // to above it.
    race.winTime = 0.95f;
    drawScreens(false);
    EXPECT_FLOAT_EQ(race.endTimer, 0.001f);
}

TEST_F(FrameActionsTest, UnknownMenuScreenFallsBackToTheMainMenu) {
    race.phase = kPhaseMenus;
    menuScreen = 9;
    drawScreens(false);
    EXPECT_EQ(menuScreen, 0);
}

TEST_F(FrameActionsTest, TheOnlineMenuScreensAreTheOnlineClientsOwn) {
    HeadlessUi screen;
    labelGlyphs(*screen.g);
    race.phase = kPhaseMenus;
    for (auto [id, title] : {std::pair{kMenuMultiplayer, "Multiplayer"}, std::pair{kMenuTournaments, "Tournaments"}}) {
        menuScreen = id;
        screen.frame(-100, -100, false, false);
        drawScreens(false);
        std::vector<DrawnText> texts = drawnTexts(*screen.g);
        EXPECT_TRUE(shows(texts, title)) << title;  // the sign-in gate: nobody is signed in
        EXPECT_TRUE(shows(texts, "SIGN IN ONLINE  >")) << title;
        // An id that drawScreens did not know would have been set to 0, the main menu, so an
        // unchanged id shows that the screen was recognised.
        EXPECT_EQ(menuScreen, id);
    }
}
