// The menus as the program has them after loading, headless: the race on the default track in
// the menu phase, a profiles folder of its own, the headless renderer whose glyphs read back
// as text, and every global a menu screen touches set back afterwards. A test draws a screen
// for a frame and clicks on what it drew by its text.
#pragma once
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/input.h"
#include "app/paths.h"
#include "app/run_state.h"
#include "app/settings_file.h"
#include "drawn_text.h"
#include "platform/files.h"
#include "race/menu_screen.h"
#include "race/track_file.h"
#include "race/track_select.h"
#include "race/track_spline.h"
#include "tests/race/race_harness.h"
#include "ui/online_view.h"
#include "ui/option_rows.h"
#include "ui/screens.h"
#include "ui/ui_shared.h"
#include "ui/ui_state.h"
#include "ui_fixture.h"

// The race in the menus on the default track from the settings race.settings holds, and the
// headless renderer the screens draw through, its glyphs labelled, animations off.
inline ::testing::AssertionResult startMenuRace(harness::Harness& h, std::unique_ptr<HeadlessUi>& screen) {
    screen.reset();
    gameRng().seed(kGameRngSeed);
    builtTrackId = -1;
    trackScene = {};
    bikeModel = harness::syntheticBike();
    race.now = 0;
    race.autopilot = false;
    std::string err;
    if (!race.init(nullptr, &h.audio, err)) return ::testing::AssertionFailure() << err;
    buildTrack(kTrackFrostbite);
    screen = std::make_unique<HeadlessUi>();
    labelGlyphs(*screen->g);
    uiNoAnimation = 1;
    return ::testing::AssertionSuccess();
}

inline void resetMenuGlobals() {
    AccountForm fresh;  // swapped, not assigned, so the fields give their storage back too
    std::swap(accountForm, fresh);
    playOffline = false;
    onlineView = OnlineView{};
    ui = UiState{};
    menuScreen = kMenuMain;
    settingsTab = kTabGraphics;
    rebindAction = -1;
    rebindSlot = 0;
    customPoints.clear();
    unreadTrackReason.clear();
    toastText.clear();
    toastTime = -10;
    interactiveRun = false;
    running = true;
    uiAccent = kLime;
    optionDrag = 0;
    hoveredOptionLabel = nullptr;
    Paths::profilesFolder.clear();
    Paths::trackFolder.clear();
    Paths::legacySettingsFile.clear();
    Paths::profileSettingsFile.clear();
    Paths::deviceSettingsFile.clear();
}

// Where part stands in text as a whole, with two blanks (a gap between two widgets) or the
// text's end on either side; npos when it does not.
inline size_t partAt(const std::string& text, const std::string& part) {
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        size_t end = at + part.size();
        bool before = at == 0 || (at >= 2 && text.compare(at - 2, 2, "  ") == 0);
        bool after = end == text.size() || text.compare(end, 2, "  ") == 0;
        if (before && after) return at;
    }
    return std::string::npos;
}

struct MenuTest : ::testing::Test {
    harness::Harness h;
    std::unique_ptr<HeadlessUi> screen;
    std::string folder;
    std::vector<DrawnText> texts;  // what the last frame drew

    void SetUp() override {
        resetMenuGlobals();
        char tmpl[] = "/tmp/kv_menus_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        folder = tmpl;
        Paths::profilesFolder = Paths::trackFolder = folder;
        Paths::deviceSettingsFile = folder + "/settings_device.txt";
        loadMenus();
    }
    void TearDown() override {
        screen.reset();
        race.gfx = nullptr;
        race.autopilot = false;
        std::filesystem::remove_all(folder);
        resetMenuGlobals();
    }
    // The race in the menus on the default track, with the renderer the screens draw through.
    void loadMenus(const Settings& settings = Settings{}) {
        race.settings = settings;
        race.onlineRace = false;
        race.paused = false;
        race.settingsDirty = false;
        ASSERT_TRUE(startMenuRace(h, screen));
    }
    Gfx& g() { return *screen->g; }
    float u() const { return float(screen->g->clientH) / 1080.0f; }

    // One frame of the screen with the mouse at (x, y), clicked or not; keys: pressed this frame.
    const std::vector<DrawnText>& draw(const std::function<void()>& screenFn, float mx = -100, float my = -100,
                                       bool click = false, std::initializer_list<int> keys = {}) {
        screen->frame(mx, my, click, click);
        for (uint8_t& p : input.pressed) p = 0;
        for (int k : keys) input.pressed[k] = 1;
        input.rightClicked = 0;
        input.wheel = 0;
        race.now += 1.0f / 60.0f;
        screenFn();
        texts = drawnTexts(g());
        return texts;
    }
    const std::vector<DrawnText>& press(const std::function<void()>& screenFn, std::initializer_list<int> keys) {
        return draw(screenFn, -100, -100, false, keys);
    }
    // The middle of a text the last frame drew (a button's label is centred on the button). Texts
    // of one colour and size side by side read back as one with blanks between them, so a label
    // is also found as a blank-separated part of another.
    bool centreOf(const std::string& label, float& x, float& y) const {
        if (const DrawnText* t = findText(texts, label)) {
            x = t->x + 0.5f * t->size * 0.5f * float(label.size());
            y = t->y + 0.5f * t->size;
            return true;
        }
        for (const DrawnText& t : texts) {
            size_t at = partAt(t.text, label);
            if (at == std::string::npos) continue;
            x = t.x + 0.5f * t.size * (float(at) + 0.5f * float(label.size()));
            y = t.y + 0.5f * t.size;
            return true;
        }
        return false;
    }
    // Draws a frame, then clicks the text in the next one.
    ::testing::AssertionResult clickOn(const std::function<void()>& screenFn, const std::string& label) {
        draw(screenFn);
        float x, y;
        if (!centreOf(label, x, y)) return ::testing::AssertionFailure() << "\"" << label << "\" is not drawn";
        draw(screenFn, x, y, true);
        return ::testing::AssertionSuccess();
    }
    // Clicks the option text drawn on the same line as a row's label (segments side by side
    // read back as one text with blanks between them).
    ::testing::AssertionResult clickOption(const std::function<void()>& screenFn, const std::string& rowLabel,
                                           const std::string& option) {
        draw(screenFn);
        const DrawnText* row = findText(texts, rowLabel);
        if (!row) return ::testing::AssertionFailure() << "no row \"" << rowLabel << "\"";
        for (const DrawnText& t : texts) {
            if (t.x <= row->x || std::fabs((t.y + t.size / 2) - (row->y + row->size / 2)) > 12 * u()) continue;
            size_t at = partAt(t.text, option);
            if (at == std::string::npos) continue;
            draw(screenFn, t.x + 0.5f * t.size * (float(at) + 0.5f * float(option.size())), t.y + t.size / 2, true);
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "no option \"" << option << "\" in row \"" << rowLabel << "\"";
    }
    // Flat rectangles of the last frame in a colour, width x height pixels (to half a pixel),
    // whose top lies in [top, bottom).
    int countRects(uint32_t rgb, float width, float height, float top = -1e9f, float bottom = 1e9f) const {
        const std::vector<UiVertex>& v = screen->g->uiVerts;
        int n = 0;
        for (size_t i = 0; i + 6 <= v.size(); i += 6) {
            const UiVertex &a = v[i], &c = v[i + 2];
            if (a.u >= 0) continue;  // a glyph
            Vec4 col{a.r, a.g, a.b, a.a};
            n += sameRgb(col, rgb) && std::fabs(c.x - a.x - width) < 0.5f && std::fabs(c.y - a.y - height) < 0.5f &&
                 a.y >= top && a.y < bottom;
        }
        return n;
    }
    std::string fileText(const std::string& name) const {
        std::string bytes;
        plat::readFile(folder + "/" + name, bytes);
        return bytes;
    }
    // The record a settings file holds, read over the defaults.
    Settings savedSettings(const std::string& name) const {
        Settings s;
        EXPECT_TRUE(s.load(folder + "/" + name)) << name;
        return s;
    }
    // A signed-in rider without the password derivation: what a sign-in and activation leave.
    void signedIn(const std::string& name) {
        accountForm.name = accountForm.riderName = name;
        accountForm.shown = false;
        Paths::profileSettingsFile = folder + "/rider_" + name + ".txt";
    }
};
