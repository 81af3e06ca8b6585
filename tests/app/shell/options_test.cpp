#include "app/shell/options.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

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

// What the environment gives is kept to what a settings file may hold: a size or count that
// is not offered reads as the default, a range is clamped, and text that is not a number, or a
// number beyond float's range, leaves the value as it was.
TEST(StartOptions, EnvironmentOverridesKeepToTheSettingsRanges) {
    setCommandLineText("");
    struct Case {
        const char* name;
        const char* text;
        int32_t Settings::*field;
        int32_t expected;
    } cases[] = {
        {"KV_SHRES", "-5", &Settings::shadowRes, 2048},     {"KV_SHRES", "16384", &Settings::shadowRes, 2048},
        {"KV_SHRES", "1024", &Settings::shadowRes, 1024},   {"KV_SHRES", "4096.7", &Settings::shadowRes, 4096},
        {"KV_SHRES", "512", &Settings::shadowRes, 2048},    {"KV_SHRES", "1e30", &Settings::shadowRes, 2048},
        {"KV_SHRES", "abc", &Settings::shadowRes, 2048},    {"KV_SHRES", "1e39", &Settings::shadowRes, 2048},
        {"KV_DET", "99999", &Settings::detail, 2},          {"KV_DET", "-2147483904", &Settings::detail, 0},
        {"KV_DET", "1.9", &Settings::detail, 1},            {"KV_DET", "abc", &Settings::detail, 2},
        {"KV_MSAA", "0", &Settings::msaa, 4},               {"KV_MSAA", "1", &Settings::msaa, 1},
        {"KV_MSAA", "8", &Settings::msaa, 4},               {"KV_MSAA", "3e9", &Settings::msaa, 4},
        {"KV_MSAA", "nan", &Settings::msaa, 4},             {"KV_MSAA", "abc", &Settings::msaa, 4},
        {"KV_CLOUD", "-7.9", &Settings::cloudSteps, 8},     {"KV_CLOUD", "1e30", &Settings::cloudSteps, 128},
        {"KV_CLOUD", "64", &Settings::cloudSteps, 64},      {"KV_CLOUD", "", &Settings::cloudSteps, 48},
    };
    for (const Case& c : cases) {
        setenv(c.name, c.text, 1);
        Settings s;  // preset 2: 4x MSAA, scale 1, shadows 2048, 48 cloud steps, detail 2
        s.detail = 2;
        applyStartOptions(s, true);
        EXPECT_EQ(s.*c.field, c.expected) << c.name << "=" << c.text;
        unsetenv(c.name);
    }
    struct ScaleCase {
        const char* text;
        float expected;
    } scales[] = {{"0.1", 0.5f}, {"7", 1.5f}, {"0.75", 0.75f}, {"-inf", 1.0f}, {"1e300", 1.0f}, {"x", 1.0f}};
    for (const ScaleCase& c : scales) {
        setenv("KV_RS", c.text, 1);
        Settings s;
        applyStartOptions(s, true);
        EXPECT_EQ(s.scale, c.expected) << "KV_RS=" << c.text;
        unsetenv("KV_RS");
    }
}

// A variable and a settings file line with the same number give the same setting: a count or
// size that is not offered is the default in both, not the next one below.
TEST(StartOptions, EnvironmentOverridesReadNumbersAsTheSettingsFileDoes) {
    setCommandLineText("");
    const struct {
        const char* variable;
        const char* key;
        int32_t Settings::*field;
    } keys[] = {{"KV_MSAA", "msaa", &Settings::msaa}, {"KV_SHRES", "shadowRes", &Settings::shadowRes}};
    for (const auto& k : keys)
        for (const char* number : {"1", "2", "3", "4", "2.9", "-1", "1023", "1024", "3000", "4096", "8192"}) {
            Settings fromFile, fromEnv;
            fromFile.msaa = fromEnv.msaa = 1;  // neither the default nor what a number gives
            fromFile.shadowRes = fromEnv.shadowRes = 1024;
            fromFile.read("gfxv 4 " + std::string(k.key) + " " + number);
            setenv(k.variable, number, 1);
            applyStartOptions(fromEnv, true);
            unsetenv(k.variable);
            EXPECT_EQ(fromEnv.*k.field, fromFile.*k.field) << k.variable << "=" << number;
        }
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
