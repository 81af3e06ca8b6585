#include "app/shell/options.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "app/command_line.h"

TEST(SetupOptions, ClampedNumbersAndDryWinsOverRain) {
    const struct {
        const char* line;
        int mode, track, tod;
        bool weather;
    } cases[] = {
        {"--mode 9 --track 1 --tod -4", 4, 1, 0, false},
        {"--mode", 2, 0, 1, false},  // without its blank the option is not found
        {"--rain", 2, 0, 1, true},
        {"--rain --dry", 2, 0, 1, false},
        {"x--mode 3y", 3, 0, 1, false},  // found inside other words
    };
    for (const auto& c : cases) {
        setCommandLineText(c.line);
        RaceSetup s;
        s.mode = 2;
        s.timeOfDay = 1;
        applySetupOptions(s);
        EXPECT_EQ(s.mode, c.mode) << c.line;
        EXPECT_EQ(s.track, c.track) << c.line;
        EXPECT_EQ(s.timeOfDay, c.tod) << c.line;
        EXPECT_EQ(s.weather, c.weather) << c.line;
    }
    setCommandLineText("");
}

TEST(StartOptions, ScreensAndGraphicsInTheirOrder) {
    setCommandLineText("--garage --settings --screen career --novsync --wet --nohwrt --replayat 12");
    Settings s;
    StartOptions o = applyStartOptions(s, false);
    EXPECT_EQ(o.menuScreen, 2);  // settings is tested after garage and the screen option
    EXPECT_FALSE(s.vsync);
    EXPECT_TRUE(s.wet);
    EXPECT_FALSE(s.hwrt);
    EXPECT_EQ(o.replayAt, 0);  // only for runs that start their own race
    EXPECT_EQ(applyStartOptions(s, true).replayAt, 12);

    setCommandLineText("--screen editor --ultraplus --nort");
    Settings u;
    o = applyStartOptions(u, false);
    EXPECT_EQ(o.menuScreen, 5);
    EXPECT_TRUE(o.editorReset);
    EXPECT_EQ(u.preset, 4);
    EXPECT_FALSE(u.rt);  // tested after the preset
    setCommandLineText("");
}

TEST(StartOptions, EnvironmentOverridesOnlyInSelfStartingRuns) {
    setCommandLineText("");
    setenv("KV_MSAA", "2.9", 1);
    setenv("KV_RT", "0.6", 1);
    setenv("KV_DET", "0", 1);
    Settings a, b;
    applyStartOptions(a, false);
    applyStartOptions(b, true);
    EXPECT_EQ(a.msaa, 4);
    EXPECT_EQ(b.msaa, 2);
    EXPECT_TRUE(b.rt);
    EXPECT_EQ(b.detail, 0);
    EXPECT_EQ(b.shadowRes, 2048);  // unset variables keep the current value
    unsetenv("KV_MSAA");
    unsetenv("KV_RT");
    unsetenv("KV_DET");
}

// Values past the int range end at its nearest end, as the command line's numbers do.
TEST(StartOptions, EnvironmentOverridesSaturateAtTheIntRange) {
    setCommandLineText("");
    setenv("KV_CLOUD", "-1e30", 1);
    setenv("KV_SHRES", "1e30", 1);
    setenv("KV_MSAA", "3e9", 1);
    setenv("KV_DET", "-2147483904", 1);
    Settings s;
    applyStartOptions(s, true);
    EXPECT_EQ(s.cloudSteps, INT_MIN);
    EXPECT_EQ(s.shadowRes, INT_MAX);
    EXPECT_EQ(s.msaa, INT_MAX);
    EXPECT_EQ(s.detail, INT_MIN);
    setenv("KV_MSAA", "nan", 1);  // not a number at all: the current value stays
    setenv("KV_CLOUD", "-7.9", 1);
    applyStartOptions(s, true);
    EXPECT_EQ(s.msaa, INT_MAX);
    EXPECT_EQ(s.cloudSteps, -7);
    for (const char* name : {"KV_CLOUD", "KV_SHRES", "KV_MSAA", "KV_DET"}) unsetenv(name);
}

TEST(RunSettings, CheckAndTrailerRuns) {
    Settings s;
    s.applyPreset(4);
    s.cam = 3;
    applyCheckRunSettings(s, true);
    EXPECT_EQ(s.preset, 2);
    EXPECT_EQ(s.cam, 0);
    EXPECT_EQ(s.vol, 0);
    EXPECT_FALSE(s.rumble);
    applyCheckRunSettings(s, false);
    EXPECT_EQ(s.cam, 2);

    setCommandLineText("--trailer 3 --msaa1");
    Settings t;
    applyTrailerSettings(t);
    EXPECT_EQ(t.preset, 4);
    EXPECT_EQ(t.msaa, 1);
    EXPECT_TRUE(t.hwrt);
    EXPECT_FALSE(t.vsync);
    EXPECT_FALSE(t.names);
    EXPECT_FALSE(t.comms);
    setCommandLineText("");
}
