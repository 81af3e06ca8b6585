// A player's whole offline session, headless, through the input record and the frame's own
// actions and screen dispatch: the account form, a quick race ridden by the autopilot, its
// results, a career event, the garage and the settings, back to the main menu and the
// shutdown; then a second start of the program, which must find the profile, the money and
// the settings as the first one left them.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "app/input.h"
#include "app/paths.h"
#include "app/run_state.h"
#include "app/settings_file.h"
#include "app/shell/controls.h"
#include "app/shell/frame_actions.h"
#include "app/shell/shell.h"
#include "race/race.h"
#include "race/track_select.h"
#include "tests/race/race_harness.h"
#include "tests/ui/drawn_text.h"
#include "tests/ui/menu_fixture.h"
#include "ui/screens.h"
#include "ui/text_format.h"
#include "ui/ui_shared.h"

namespace {
constexpr int kEnter = 0x0D;

struct MenuSession : ::testing::Test {
    harness::Harness h;
    std::unique_ptr<HeadlessUi> screen;
    std::string folder;
    std::vector<DrawnText> texts;

    void SetUp() override {
        char tmpl[] = "/tmp/kv_session_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        folder = tmpl;
    }
    void TearDown() override {
        screen.reset();
        race.gfx = nullptr;
        std::filesystem::remove_all(folder);
    }

    // What start-up does for a player: the folders, this computer's settings over the start-up
    // graphics, the race in the menus, and the account form, creating a profile only when
    // there is none.
    void startProgram() {
        screen.reset();
        Paths::profilesFolder = Paths::trackFolder = folder;
        Paths::deviceSettingsFile = folder + "/settings_device.txt";
        Paths::profileSettingsFile.clear();
        AccountForm fresh;
        std::swap(accountForm, fresh);
        playOffline = false;
        interactiveRun = true;
        running = true;
        menuScreen = kMenuMain;
        // The interactive start opens on the online form, whose create mode follows the online
        // accounts on this computer: there are none.
        accountForm.createMode = true;
        accountForm.shown = true;
        race.settings = Settings{};
        race.settings.applyPreset(2);
        loadDeviceSettings(race.settings, Paths::deviceSettingsFile);
        ASSERT_TRUE(startMenuRace(h, screen));
    }

    // One frame as the loop runs it, from the controls to the one-frame input reset, with the
    // mouse at (x, y), clicked or not, and the keys pressed this frame.
    void frame(float x = -100, float y = -100, bool click = false, std::initializer_list<int> keys = {}) {
        screen->frame(x, y, click, click);
        for (int k : keys) input.pressed[k] = 1;
        frameStep = harness::kStep;
        race.input = buildRaceInput(race.settings.keys, loop.pad, menuScreen == kMenuSettings);
        oneFrameActions(frameStep);
        generalKeys();
        race.update(frameStep);
        drawScreens(false);
        if (race.settingsDirty) {  // the career payout's save at the end of the frame
            race.settingsDirty = false;
            std::string err;
            ASSERT_TRUE(saveSettings(race.settings, Paths::profileSettingsFile, Paths::deviceSettingsFile, err)) << err;
        }
        texts = drawnTexts(*screen->g);
        for (uint8_t& p : input.pressed) p = 0;
        input.clicked = input.rightClicked = 0;
        input.wheel = 0;
    }
    void type(const std::string& text) {
        for (char c : text) typeIntoAccountForm(c);
    }
    // Enter on the account form, as the window's event pump hands it over, and the frame.
    void enter() {
        plat::Event e;
        e.kind = plat::EventKind::KeyDown;
        e.key = kEnter;
        accountFormEvent(e);
        frame(-100, -100, false, {kEnter});
    }
    // A label drawn last frame, alone or as a part of a run of texts, clicked in the next.
    ::testing::AssertionResult click(const std::string& label, float nearY = -1) {
        for (const DrawnText& t : texts) {
            if (nearY >= 0 && std::fabs(t.y + t.size / 2 - nearY) > 12) continue;
            for (size_t at = t.text.find(label); at != std::string::npos; at = t.text.find(label, at + 1)) {
                size_t end = at + label.size();
                bool whole = (at == 0 || (at >= 2 && t.text.compare(at - 2, 2, "  ") == 0)) &&
                             (end == t.text.size() || t.text.compare(end, 2, "  ") == 0);
                if (!whole) continue;
                frame(t.x + 0.5f * t.size * (float(at) + 0.5f * float(label.size())), t.y + t.size / 2, true);
                return ::testing::AssertionSuccess();
            }
        }
        return ::testing::AssertionFailure() << "\"" << label << "\" is not on the screen";
    }
    // An option of a row, on the row label's line.
    ::testing::AssertionResult option(const std::string& row, const std::string& value) {
        const DrawnText* r = findText(texts, row);
        if (!r) return ::testing::AssertionFailure() << "no row " << row;
        return click(value, r->y + r->size / 2);
    }
    void rideToTheResults() {
        race.autopilot = true;
        for (int i = 0; i < 30000 && !race.raceOver; ++i) frame();
        frame();
        race.autopilot = false;
    }
};
}  // namespace

TEST_F(MenuSession, FromTheAccountFormThroughRacesGarageAndSettingsAndBackAfterARestart) {
    startProgram();
    frame();
    ASSERT_TRUE(click("PLAY OFFLINE"));
    frame();
    EXPECT_TRUE(shows(texts, "Create account"));  // nobody has ridden on this computer yet
    type("Nova");
    enter();
    type("secret1");
    enter();
    type("secret1");
    enter();
    frame();
    EXPECT_TRUE(shows(texts, "Account created. Sign in to ride."));
    type("secret1");
    enter();
    ASSERT_FALSE(accountForm.shown);
    frame();
    EXPECT_TRUE(shows(texts, "OFFLINE PROFILE"));

    // A quick race of one lap at night, ridden by the autopilot.
    ASSERT_TRUE(click("PLAY"));
    ASSERT_EQ(menuScreen, kMenuQuick);
    frame();
    ASSERT_TRUE(option("Laps", "1"));
    frame();
    ASSERT_TRUE(option("Time of day", "Night"));
    frame();
    ASSERT_TRUE(click("START"));
    ASSERT_EQ(menuScreen, kMenuRacing);
    EXPECT_EQ(race.setup.laps, 1);
    EXPECT_EQ(race.setup.timeOfDay, kNight);
    EXPECT_EQ(race.careerEvent, -1);
    rideToTheResults();
    ASSERT_TRUE(race.raceOver);
    EXPECT_GT(race.player->finishTime, 0);
    ASSERT_TRUE(click("MENU"));
    ASSERT_EQ(menuScreen, kMenuMain);
    EXPECT_EQ(race.phase, kPhaseMenus);

    // The first career event pays its prize into the profile.
    frame();
    ASSERT_TRUE(click("CAREER"));
    frame();
    ASSERT_TRUE(click("START"));
    ASSERT_EQ(race.careerEvent, 0);
    rideToTheResults();
    ASSERT_TRUE(race.raceOver);
    int32_t prize = race.careerPrize, firstEvent = race.settings.ev[0];
    EXPECT_GT(prize, 0);
    EXPECT_EQ(race.settings.money, prize);
    ASSERT_TRUE(click("CAREER"));
    ASSERT_EQ(menuScreen, kMenuCareer);

    // The garage: a new paint, and the engine's first upgrade when the prize pays for it.
    frame();
    ASSERT_TRUE(click("GARAGE"));
    ASSERT_EQ(menuScreen, kMenuGarage);
    float u = screen->g->clientH / 1080.0f;
    frame((70 + 42 * 5 + 17) * u, (470 + 32 + 17) * u, true);  // the sixth swatch of the paint row
    EXPECT_EQ(race.settings.paint, 0x1F8FFFu);
    frame();
    ASSERT_TRUE(click("$1,200"));
    bool upgraded = prize >= 1200;
    EXPECT_EQ(race.settings.upg[0][0], upgraded ? 1 : 0);
    int32_t money = prize - (upgraded ? 1200 : 0);
    EXPECT_EQ(race.settings.money, money);
    ASSERT_TRUE(click("BACK"));
    ASSERT_EQ(menuScreen, kMenuMain);

    // The settings: a graphics change and a gameplay change, then DONE.
    frame();
    ASSERT_TRUE(click("SETTINGS"));
    ASSERT_EQ(menuScreen, kMenuSettings);
    frame();
    ASSERT_TRUE(click("GRAPHICS"));
    frame();
    ASSERT_TRUE(option("Anti-aliasing (MSAA)", "2x"));
    EXPECT_EQ(screen->g->settings.msaa, 2);
    frame();
    ASSERT_TRUE(click("GAMEPLAY"));
    frame();
    ASSERT_TRUE(option("Speed units", "mph"));
    EXPECT_TRUE(race.settings.mph);
    frame();
    ASSERT_TRUE(click("DONE"));
    ASSERT_EQ(menuScreen, kMenuMain);
    frame();
    EXPECT_TRUE(shows(texts, moneyText(money)));
    appShutdown();

    // The second start.
    startProgram();
    frame();
    ASSERT_TRUE(click("PLAY OFFLINE"));
    frame();
    ASSERT_TRUE(click("ALREADY REGISTERED?   SIGN IN"));
    type("Nova");
    enter();
    type("secret1");
    enter();
    ASSERT_FALSE(accountForm.shown) << accountForm.message;
    EXPECT_EQ(accountForm.riderName, "Nova");
    const Settings& s = race.settings;
    EXPECT_EQ(s.money, money);
    EXPECT_EQ(s.ev[0], firstEvent);
    EXPECT_EQ(s.upg[0][0], upgraded ? 1 : 0);
    EXPECT_EQ(s.paint, 0x1F8FFFu);
    EXPECT_EQ(s.laps, 1);
    EXPECT_EQ(s.quick.timeOfDay, kNight);
    EXPECT_EQ(s.msaa, 2);
    EXPECT_EQ(s.preset, 5);
    EXPECT_TRUE(s.mph);
    EXPECT_EQ(screen->g->settings.msaa, 2);  // handed to the renderer at the sign-in
    EXPECT_EQ(race.player->name, "Nova");
    EXPECT_EQ(race.player->paint, 0x1F8FFF);
}
