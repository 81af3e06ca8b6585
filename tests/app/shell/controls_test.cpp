/*
 * Checks how buildRaceInput merges the keyboard, the key bindings and the pad into one RaceInput,
 * and how padPressed finds a new press from two pad states. Bindings and pad are passed in, but
 * held keys are read from the global input.held, indexed by key code.
 */
#include "app/shell/controls.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
struct ControlsTest : ::testing::Test {
    Settings s;
    // The held bytes outlive a test, so they are cleared on both sides: a key left down would
    // steer the next test.
    void SetUp() override { std::memset(input.held, 0, sizeof input.held); }
    void TearDown() override { std::memset(input.held, 0, sizeof input.held); }
};
}  // namespace

TEST_F(ControlsTest, KeysAndPadSetTheHeldControls) {
    plat::PadState pad;
    pad.connected = true;
    input.held[int('W')] = 1;  // throttle
    input.held[int('R')] = 1;  // wheelie and can-can
    // One above the limit of 60, so it brakes. The throttle comes from the keyboard in the same
    // call, which shows that both sources count together.
    pad.leftTrigger = 61;
    pad.buttons = plat::kPadA | plat::kPadY | plat::kPadLeftShoulder;
    RaceInput in = buildRaceInput(s.keys, pad, false);
    EXPECT_EQ(in.throttle, 1);
    EXPECT_EQ(in.brake, 1);
    EXPECT_EQ(in.wheelie, 1);
    EXPECT_EQ(in.canCan, 1);
    EXPECT_EQ(in.nitroKey, 1);
    EXPECT_EQ(in.superman, 1);
    EXPECT_EQ(in.grabLeft, 1);
    EXPECT_EQ(in.grabRight, 0);
    EXPECT_EQ(in.steerLeft, 0);
}

TEST_F(ControlsTest, TriggersCountOnlyPastSixty) {
    plat::PadState pad;
    pad.connected = true;
    pad.rightTrigger = 60;
    pad.leftTrigger = 60;
    RaceInput in = buildRaceInput(s.keys, pad, false);
    EXPECT_EQ(in.throttle, 0);
    EXPECT_EQ(in.brake, 0);
}

TEST_F(ControlsTest, StickSteersOutsideTheDeadZoneAndLeftIsPositive) {
    plat::PadState pad;
    pad.connected = true;
    pad.leftX = -32767;
    EXPECT_FLOAT_EQ(buildRaceInput(s.keys, pad, false).steerAxis, 1.0f);
    // Truncates to 5898, just under 0.18 of full travel.
    pad.leftX = int16_t(0.18f * 32767);  // inside the dead zone
    EXPECT_FLOAT_EQ(buildRaceInput(s.keys, pad, false).steerAxis, 0.0f);
    // About half of full travel, well outside the dead zone, so only the lost connection can bring
    // the axis to 0.
    pad.leftX = 16000;
    pad.connected = false;  // a disconnected pad never steers
    EXPECT_FLOAT_EQ(buildRaceInput(s.keys, pad, false).steerAxis, 0.0f);
}

TEST_F(ControlsTest, SettingsScreenClearsTheControlBytesButNotTheStick) {
    plat::PadState pad;
    pad.connected = true;
    pad.buttons = plat::kPadA;
    pad.leftX = 32767;
    input.held[int('W')] = 1;
    // The last argument says the settings screen is open. It clears the throttle from the key and
    // the nitro from the pad alike.
    RaceInput in = buildRaceInput(s.keys, pad, true);
    EXPECT_EQ(in.throttle, 0);
    EXPECT_EQ(in.nitroKey, 0);
    EXPECT_FLOAT_EQ(in.steerAxis, -1.0f);
}

TEST(PadPressed, OnlyTheFrameTheButtonGoesDown) {
    plat::PadState prev, now;
    now.connected = true;
    now.buttons = plat::kPadStart;
    EXPECT_TRUE(padPressed(now, prev, plat::kPadStart));
    prev = now;
    EXPECT_FALSE(padPressed(now, prev, plat::kPadStart));  // still held
    // The Start bit stays set in the copy, so this shows that buttons of a disconnected pad are
    // ignored.
    plat::PadState gone = now;
    gone.connected = false;
    EXPECT_FALSE(padPressed(gone, plat::PadState{}, plat::kPadStart));
}
