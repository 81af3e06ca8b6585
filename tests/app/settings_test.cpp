/*
 * Pins the values a fresh Settings record starts with, what applyPreset overwrites and what it
 * leaves alone, and the label keyName gives a key code. Every test builds its own data, so their
 * order does not matter. The expected values are literals, so a deliberate change to a default, a
 * preset or a label has to be made here as well.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

namespace {

TEST(Settings, DefaultsOwnTheFirstBikeAndFinishesAndBindTheStandardKeys) {
    Settings s;
    EXPECT_EQ(s.owned, 1u);
    EXPECT_EQ(s.finOwned, 3u);
    EXPECT_EQ(s.money, 0);
    EXPECT_EQ(s.preset, 2);
    EXPECT_TRUE(s.hwrt);
    EXPECT_FLOAT_EQ(s.vol, 0.8f);
    EXPECT_EQ(s.paint, 0xD8102Au);
    EXPECT_EQ(s.helmet, 0xF2EFE9u);
    EXPECT_EQ(s.quick.track, 0);
    EXPECT_EQ(s.quick.laps, 3);
    EXPECT_EQ(s.quick.rivals, 7);
    EXPECT_TRUE(s.quick.items);
    // One row per action, in the order of actionNames, with two key codes each; 0 means no second
    // key. Row 0, Throttle, is 0x57 (W) or 0x26 (the up arrow).
    const uint8_t expected[kActionCount][2] = {{0x57, 0x26}, {0x53, 0x28}, {0x41, 0x25}, {0x44, 0x27}, {0x10, 0},
                                               {0x52, 0},    {0x46, 0},    {0x51, 0},    {0x45, 0},    {0x20, 0},
                                               {0x58, 0},    {0x55, 0},    {0x43, 0},    {0x50, 0},    {0x4F, 0}};
    for (int a = 0; a < kActionCount; ++a) {
        EXPECT_EQ(s.keys[a][0], expected[a][0]) << actionNames[a];
        EXPECT_EQ(s.keys[a][1], expected[a][1]) << actionNames[a];
    }
    // Checking both ends of the list catches an action inserted between them, which would shift
    // the later names against the key rows.
    EXPECT_STREQ(actionNames[0], "Throttle");
    EXPECT_STREQ(actionNames[14], "Photo mode");
}

TEST(Settings, PresetRowsSetTheGraphicsBlockAndKeepThePlayersOwnChoices) {
    struct Row {
        int p, msaa;
        float scale;
        int shadowRes, cloudSteps;
        bool rt, soft, mblur;
    };
    const Row rows[] = {
        {0, 1, 0.75f, 1024, 20, false, false, false}, {1, 2, 1, 2048, 32, false, false, false},
        {2, 4, 1, 2048, 48, false, false, false},     {3, 4, 1, 4096, 56, false, true, false},
        {4, 2, 1, 4096, 80, true, true, true},        {5, 2, 1, 4096, 80, true, true, true},
        {-1, 2, 1, 4096, 80, false, false, false},  // sizes of row 4, effects follow p
    };
    for (const Row& r : rows) {
        Settings s;
        // Each field starts opposite to what a careless preset would leave. The values of vsync,
        // wet and fxaa differ from their defaults and must survive; shadows, clouds, bloom and
        // dynfps must be overwritten.
        s.vsync = false;
        s.wet = true;
        s.fxaa = false;
        s.shadows = s.clouds = s.bloom = false;
        s.dynfps = 60;
        s.applyPreset(r.p);
        SCOPED_TRACE(r.p);
        EXPECT_EQ(s.preset, r.p);
        EXPECT_EQ(s.msaa, r.msaa);
        EXPECT_EQ(s.scale, r.scale);
        EXPECT_EQ(s.shadowRes, r.shadowRes);
        EXPECT_EQ(s.cloudSteps, r.cloudSteps);
        EXPECT_EQ(s.rt, r.rt);
        EXPECT_EQ(s.soft, r.soft);
        EXPECT_EQ(s.mblur, r.mblur);
        EXPECT_TRUE(s.shadows && s.clouds && s.bloom);
        EXPECT_FALSE(s.hwrt);
        EXPECT_EQ(s.dynfps, 0);
        EXPECT_FALSE(s.vsync);
        EXPECT_TRUE(s.wet);
        EXPECT_FALSE(s.fxaa);
    }
}

TEST(Settings, KeyNames) {
    // Covers both ends of each run of codes and the codes just outside: 57 is "9" but 58 is "KEY
    // 58", 135 is "F24" but 136 is "KEY 136". A code without a name, even a negative one, falls
    // back to "KEY" and its number.
    const std::pair<int, const char*> cases[] = {
        {0, "-"},        {189, "-"},      {48, "0"},       {57, "9"},       {65, "A"},       {90, "Z"},
        {96, "NUM 0"},   {97, "NUM 1"},   {105, "NUM 9"},  {112, "F1"},     {113, "F2"},     {135, "F24"},
        {1, "MOUSE 1"},  {2, "MOUSE 2"},  {4, "MOUSE 3"},  {3, "KEY 3"},    {8, "BACKSPACE"}, {9, "TAB"},
        {13, "ENTER"},   {16, "SHIFT"},   {17, "CTRL"},    {18, "ALT"},     {20, "CAPS"},    {27, "ESC"},
        {32, "SPACE"},   {33, "PG UP"},   {34, "PG DN"},   {35, "END"},     {36, "HOME"},    {37, "LEFT"},
        {38, "UP"},      {39, "RIGHT"},   {40, "DOWN"},    {45, "INS"},     {46, "DEL"},     {106, "NUM *"},
        {107, "NUM +"},  {109, "NUM -"},  {111, "NUM /"},  {186, ";"},      {187, "="},      {188, ","},
        {190, "."},      {191, "/"},      {192, "`"},      {219, "["},      {220, "\\"},     {221, "]"},
        {222, "'"},      {108, "KEY 108"}, {110, "KEY 110"}, {160, "KEY 160"}, {161, "KEY 161"}, {200, "KEY 200"},
        {58, "KEY 58"},  {64, "KEY 64"},  {91, "KEY 91"},  {136, "KEY 136"}, {-1, "KEY -1"},  {255, "KEY 255"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(keyName(code), text) << code;
}

}  // namespace
