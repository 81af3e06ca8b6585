/*
 * Covers the settings from the stored value to its effect, in both directions. The row tests build
 * rows from a Settings, check which option a stored value selects, and call onChange to see what a
 * pick writes back. The screen tests draw, click, press and scroll, then follow a change into
 * race.settings, the renderer or audio engine and the saved files. Tab, key capture and scroll
 * live in globals, so a test sets the ones it relies on before it draws.
 */
#include "ui/settings_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "menu_fixture.h"

namespace {
constexpr int kEscape = 0x1B;

struct SettingsScreenTest : MenuTest {
    void SetUp() override {
        MenuTest::SetUp();
        signedIn("Nova");
        menuScreen = kMenuSettings;
    }
    // Takes the list by value and returns a copy, so it can be fed a temporary. A missing row is
    // reported with ADD_FAILURE, because the ASSERT macros need a void function, and an empty row
    // is returned.
    static OptionRow find(std::vector<OptionRow> rows, const char* label) {
        for (OptionRow& r : rows)
            if (std::string(r.label) == label) return r;
        ADD_FAILURE() << "no row " << label;
        return {};
    }
};
}  // namespace

TEST_F(SettingsScreenTest, AStoredValueIsShownThroughItsRowsMapping) {
    struct Case {
        int32_t tab;
        const char* row;
        std::function<void(Settings&)> store;
        const char* shown;
    } cases[] = {
        {kTabGameplay, "Field of view", [](Settings& s) { s.fov = 60; }, "62"},
        {kTabGameplay, "Field of view", [](Settings& s) { s.fov = 95; }, "90"},
        {kTabGraphics, "Cloud quality", [](Settings& s) { s.cloudSteps = 56; }, "Ultra"},
        {kTabGraphics, "Cloud quality", [](Settings& s) { s.cloudSteps = 20; }, "Low"},
        {kTabGraphics, "Hold frame rate (dynamic res)", [](Settings& s) { s.dynfps = 75; }, "Off"},
        {kTabGraphics, "Hold frame rate (dynamic res)", [](Settings& s) { s.dynfps = 120; }, "120 FPS"},
        {kTabGraphics, "Render scale", [](Settings& s) { s.scale = 2.0f; }, "150%"},
        {kTabGraphics, "Render scale", [](Settings& s) { s.scale = 0.75f; }, "75%"},
        {kTabGraphics, "Anti-aliasing (MSAA)", [](Settings& s) { s.msaa = 8; }, "4x"},
        {kTabGraphics, "Shadow resolution", [](Settings& s) { s.shadowRes = 1024; }, "1024"},
        {kTabAudio, "Effects", [](Settings& s) { s.sfx = 0.34f; }, "30%"},
        {kTabGameplay, "Online region", [](Settings& s) { s.region = 42; }, "Oceania"},
        {kTabDisplay, "Frame rate limit", [](Settings& s) { s.fpsLimit = 3; }, "60 FPS"},
    };
    // A stored value need not be one of the options. A field of view of 60 is shown as 62 and 95
    // as 90, and region 42 reads as Oceania. The frame rate hold does not look for a near value:
    // 75 reads Off, while 120 finds its own option.
    for (const Case& c : cases) {
        Settings s;
        c.store(s);
        OptionRow r = find(settingsRows(c.tab, s), c.row);
        // Both bounds are asserted before the index is used; a -1 would become a huge number in
        // the cast to size_t.
        ASSERT_GE(r.index, 0) << c.row;
        ASSERT_LT(size_t(r.index), r.options.size()) << c.row;
        EXPECT_EQ(r.options[size_t(r.index)], c.shown) << c.row;
    }
}

TEST_F(SettingsScreenTest, TenGraphicsRowsTurnTheProfileToCustomAndFourLeaveIt) {
    const char* keepsProfile[] = {"Hold frame rate (dynamic res)", "Edge smoothing (FXAA)",
                                  "Hardware RT (DXR, may stutter)", "Wet track"};
    // Only lends its labels to the loop. The changes are made on a fresh Settings per row, so a
    // profile already turned to custom by one row cannot hide what the next one does.
    Settings probe;
    std::vector<OptionRow> rows = settingsRows(kTabGraphics, probe);
    ASSERT_EQ(rows.size(), 14u);
    int custom = 0;
    for (const OptionRow& r : rows) {
        Settings s;
        s.applyPreset(2);
        // A copy of the row is enough: its onChange still writes into s, from which it was built.
        OptionRow row = find(settingsRows(kTabGraphics, s), r.label);
        // Picks an option other than the current one, so the value changes whatever the preset had
        // chosen: index 0 goes to 1, another index goes to 0.
        row.onChange(row.index == 0 ? 1 : 0);
        bool keeps = std::find_if(std::begin(keepsProfile), std::end(keepsProfile),
                                  [&](const char* l) { return std::string(l) == r.label; }) != std::end(keepsProfile);
        // Preset 2 has to survive a row that is no part of the profile; 5 is custom.
        EXPECT_EQ(s.preset, keeps ? 2 : 5) << r.label;
        custom += s.preset == 5;
        EXPECT_NE(settingsHelp(r.label), nullptr) << r.label;
    }
    // The 14 rows less the 4 that leave the profile alone.
    EXPECT_EQ(custom, 10);
    EXPECT_EQ(settingsHelp("Not a row"), nullptr);
}

TEST_F(SettingsScreenTest, RowsStoreTheTablesValues) {
    struct Case {
        int32_t tab;
        const char* row;
        int index;
        std::function<bool(const Settings&)> stored;
    } cases[] = {
        {kTabGraphics, "Anti-aliasing (MSAA)", 0, [](const Settings& s) { return s.msaa == 1; }},
        {kTabGraphics, "Render scale", 4, [](const Settings& s) { return s.scale == 1.5f; }},
        {kTabGraphics, "Cloud quality", 3, [](const Settings& s) { return s.cloudSteps == 80; }},
        {kTabGraphics, "Hold frame rate (dynamic res)", 4, [](const Settings& s) { return s.dynfps == 144; }},
        {kTabGameplay, "Field of view", 4, [](const Settings& s) { return s.fov == 90; }},
        {kTabGameplay, "Speed units", 1, [](const Settings& s) { return s.mph; }},
        {kTabGameplay, "Online region", 5, [](const Settings& s) { return s.region == 5; }},
        {kTabAudio, "Master volume", 3, [](const Settings& s) { return std::fabs(s.vol - 0.3f) < 1e-6f; }},
        {kTabDisplay, "Exposure", 3, [](const Settings& s) { return s.grade == 3; }},
        {kTabEffects, "Rubber duck shove", 0, [](const Settings& s) { return !s.quack; }},
    };
    for (const Case& c : cases) {
        Settings s;
        // How an index becomes a value differs by row: region and exposure store the index itself,
        // MSAA index 0 stores 1, and volume index 3 stores 0.3, compared with a tolerance because
        // tenths are not exact in a float. The row found is a temporary that lasts until the call
        // is over.
        find(settingsRows(c.tab, s), c.row).onChange(c.index);
        EXPECT_TRUE(c.stored(s)) << c.row;
    }
}

TEST_F(SettingsScreenTest, TheRegionOptionsNameTheirPingsAndWhatAutomaticWouldUse) {
    EXPECT_EQ(regionOptions()[0], "Automatic");
    EXPECT_EQ(regionOptions()[4], "Europe West");
    // With no pings measured, automatic names the suggested region, without a time.
    onlineView.status.suggestedRegion = 8;
    EXPECT_EQ(regionOptions()[0], "Automatic (Asia)");
    // A ping of 0 means not measured. Regions 4 and 5 tie at 38 ms, the smallest above 0. A
    // measured ping also goes before the suggested region, which is still set to 8.
    float pings[10] = {0, 0, 0, 0, 38, 38, 0, 0, 0, 120.5f};
    std::copy(std::begin(pings), std::end(pings), onlineView.status.regionPingMs);
    std::vector<std::string> o = regionOptions();
    EXPECT_EQ(o[0], "Automatic (Europe West  38 ms)");  // the first of equal pings
    EXPECT_EQ(o[5], "Europe East  38 ms");
    // 120.5 has to read 121; printf's %.0f would round this half to the even number and give 120.
    EXPECT_EQ(o[9], "Oceania  121 ms");
    EXPECT_EQ(o[1], "North America West");
    // The two leading spaces belong to the text and an unmeasured region gives an empty one, so
    // the result can be put straight after the region's name.
    EXPECT_EQ(regionPingText(9), "  121 ms");
    EXPECT_EQ(regionPingText(1), "");
}

// A graphics change is applied to the renderer and saved the frame it is made.
TEST_F(SettingsScreenTest, AGraphicsChangeReachesTheRendererAndTheFiles) {
    // A row can be clicked only on the tab that is drawn, so the tab is chosen first.
    settingsTab = kTabGraphics;
    ASSERT_TRUE(clickOption(screenSettings, "Anti-aliasing (MSAA)", "2x"));
    EXPECT_EQ(race.settings.msaa, 2);
    EXPECT_EQ(race.settings.preset, 5);
    // The renderer has settings of its own beside race.settings, and the change has to arrive in
    // both without a further step to apply it.
    EXPECT_EQ(g().settings.msaa, 2);
    EXPECT_EQ(savedSettings("rider_Nova.txt").msaa, 2);
    EXPECT_EQ(savedSettings("settings_device.txt").msaa, 2);

    // A profile card: the whole block of its preset.
    ASSERT_TRUE(clickOn(screenSettings, "LOW"));
    EXPECT_EQ(race.settings.preset, 0);
    // The 2x chosen above is overwritten: LOW sets anti-aliasing, scale, clouds and shadows
    // together.
    EXPECT_EQ(g().settings.msaa, 1);
    EXPECT_EQ(g().settings.scale, 0.75f);
    EXPECT_EQ(g().settings.cloudSteps, 20);
    EXPECT_EQ(savedSettings("rider_Nova.txt").shadowRes, 1024);
    // CUSTOM only marks the mix as one's own.
    ASSERT_TRUE(clickOn(screenSettings, "CUSTOM"));
    EXPECT_EQ(race.settings.preset, 5);
    EXPECT_EQ(race.settings.msaa, 1);
}

TEST_F(SettingsScreenTest, TheLiveRenderTimeNeverRunsIntoTheImageSize) {
    settingsTab = kTabGraphics;
    g().clientW = 1024;  // a 4:3 window, where the help column is at its narrowest
    g().clientH = 768;
    g().renderW = 1920;
    g().renderH = 1080;
    // The text grows from 6 to 8 to 10 characters, so the layout is tried well beyond the width of
    // a usual frame time.
    for (float ms : {4.2f, 544.9f, 98765.4f}) {
        g().cpuFrameMs = ms;
        draw(screenSettings);
        char want[32];
        std::snprintf(want, sizeof want, "%.1f ms", double(ms));
        const DrawnText* time = findText(texts, want);
        const DrawnText* size = findText(texts, "1920 x 1080");
        ASSERT_TRUE(time && size) << want;
        // A glyph counts as half its size wide, so x plus half the size per character is the
        // text's right edge. For 98765.4 ms that is ten half sizes, and they must end before the
        // image size begins.
        EXPECT_LT(time->x + 0.5f * time->size * float(std::strlen(want)), size->x) << want;
    }
}

TEST_F(SettingsScreenTest, AVolumeChangeReachesTheAudioEngine) {
    settingsTab = kTabAudio;
    draw(screenSettings);
    const DrawnText* readout = findText(texts, "80%");  // the default master volume
    ASSERT_NE(readout, nullptr);
    // The slider's track ends 92u short of the readout's right edge: a press there is 100%.
    float trackEnd = readout->x + 0.5f * readout->size * 3 - 92 * u();
    // Half the size below the top of the readout is the middle of its line, which is also the
    // slider's height. This one press has to set the value; no drag follows.
    draw(screenSettings, trackEnd, readout->y + readout->size / 2, true);
    EXPECT_FLOAT_EQ(race.settings.vol, 1.0f);
    // The engine has a volume of its own, an atomic read through load(), and it must follow in the
    // same frame as the setting.
    EXPECT_FLOAT_EQ(h.audio.masterVolume.load(), 1.0f);
    EXPECT_FLOAT_EQ(savedSettings("rider_Nova.txt").vol, 1.0f);
}

TEST_F(SettingsScreenTest, TabsSwitchOnAClickAndCancelAKeyCapture) {
    // An action is waiting for a key here; -1 means that none is. Changing the tab has to drop the
    // capture, or a later key would still be bound to it.
    rebindAction = 3;
    ASSERT_TRUE(clickOn(screenSettings, "EFFECTS"));
    EXPECT_EQ(settingsTab, kTabEffects);
    EXPECT_EQ(rebindAction, -1);
    // A fresh frame, so that texts holds the rows of the new tab.
    draw(screenSettings);
    EXPECT_TRUE(shows(texts, "Cinematic loops"));
    EXPECT_TRUE(shows(texts, "MENU     /     SETTINGS"));
}

TEST_F(SettingsScreenTest, DoneOrEscReturnsWhereTheScreenWasOpenedFrom) {
    struct Case {
        uint8_t fromPause;
        bool esc;
        int32_t want;
    } cases[] = {{0, false, kMenuMain}, {0, true, kMenuMain}, {1, false, kMenuRacing}, {1, true, kMenuRacing}};
    for (const Case& c : cases) {
        // The case before has left the screen, so it is opened again.
        menuScreen = kMenuSettings;
        ui.settingsFromPause = c.fromPause;
        if (c.esc) press(screenSettings, {kEscape});
        else ASSERT_TRUE(clickOn(screenSettings, "DONE"));
        EXPECT_EQ(menuScreen, c.want) << int(c.fromPause) << c.esc;
    }
    // While a key is being captured Esc belongs to the capture: the screen stays open.
    menuScreen = kMenuSettings;
    ui.settingsFromPause = 0;
    settingsTab = kTabControls;
    rebindAction = 2;
    // The first Esc only ends the capture and sets rebindAction to -1; the second one, with
    // nothing left to cancel, leaves the screen.
    press(screenSettings, {kEscape});
    EXPECT_EQ(menuScreen, kMenuSettings);
    EXPECT_EQ(rebindAction, -1);
    press(screenSettings, {kEscape});
    EXPECT_EQ(menuScreen, kMenuMain);
}

TEST_F(SettingsScreenTest, TheHelpPanelExplainsTheHoveredRow) {
    // Compares only the beginning, so the rest of a help text may change freely.
    auto begins = [&](const std::string& head) {
        for (const DrawnText& t : texts)
            if (t.text.rfind(head, 0) == 0) return true;
        return false;
    };
    settingsTab = kTabGameplay;
    // No row is hovered in this first frame, so the general hint stands in the panel. The frame
    // also has to come before the position of a row is asked for.
    draw(screenSettings);
    EXPECT_TRUE(begins("Point at a setting"));
    float x = 0, y = 0;
    ASSERT_TRUE(centreOf("Camera shake", x, y));
    draw(screenSettings, x, y);
    EXPECT_TRUE(shows(texts, "ABOUT THIS SETTING"));
    EXPECT_FALSE(begins("Point at a setting"));
    EXPECT_TRUE(begins("The camera shakes on hits"));
}

TEST_F(SettingsScreenTest, TheWheelScrollsEachTabsListOnlyOverTheRowPanel) {
    settingsTab = kTabGraphics;
    draw(screenSettings);
    float x = 0, y = 0;
    ASSERT_TRUE(centreOf("Shadows", x, y));
    screen->frame(x, y, false, false);
    input.wheel = -2;  // towards the player: down the list
    screenSettings();
    EXPECT_GT(ui.settings.scroll[kTabGraphics], 0);
    float scrolled = ui.settings.scroll[kTabGraphics];
    screen->frame(20 * u(), y, false, false);  // over the tab column
    // The wheel is turned again before the screen is called, so this frame has a movement it must
    // ignore.
    input.wheel = -2;
    screenSettings();
    EXPECT_EQ(ui.settings.scroll[kTabGraphics], scrolled);
    // Scroll is kept per tab: graphics has moved, gameplay has not.
    EXPECT_EQ(ui.settings.scroll[kTabGameplay], 0);
    screen->frame(x, y, false, false);
    input.wheel = -50;  // never past the last row
    screenSettings();
    float most = ui.settings.scroll[kTabGraphics];
    // Fourteen rows of 76u are the height of the whole list. The furthest scroll has to be less
    // than that, since part of the list must stay in the panel.
    EXPECT_LT(most, 14 * 76 * u());
    // No new frame is begun, so the mouse is still over the panel. Scrolling up by more than there
    // is stops at 0.
    input.wheel = 100;
    screenSettings();
    EXPECT_EQ(ui.settings.scroll[kTabGraphics], 0);
    // input is global, so a turned wheel is not left behind for the next test.
    input.wheel = 0;
}
