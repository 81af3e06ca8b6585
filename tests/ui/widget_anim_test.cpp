/*
 * Checks widget ids, easing, hold timers and widget sounds: the state that lets widgets, drawn
 * afresh each frame, carry something over to the next one. An id made from place and salt is the
 * key into uiAnim, holdTime depends on the frameCounter that HeadlessUi::frame advances, and
 * uiSound remembers the place it last ticked for. HeadlessUi resets these stores first, so each of
 * its tests starts with no entries.
 */
#include "ui/widget_anim.h"

#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.h"

TEST(WidgetId, KeyedByRoundedPlaceAndSalt) {
    struct Case {
        float x, y;
        uint32_t salt;
        uint64_t key;
    } cases[] = {
        {10.5f, 20.5f, 7919, (uint64_t(11) << 32) | (21u * 31u + 7919u)},
        {10.49f, 20.49f, 7919, (uint64_t(10) << 32) | (20u * 31u + 7919u)},
        {-2.5f, 0, 15838, (uint64_t(0xFFFFFFFDu) << 32) | 15838u},          // halves away from zero
        {0, -1.5f, 7919, uint64_t(uint32_t(-2) * 31u + 7919u)},             // low half wraps in 32 bits
        {0, 200000000.0f, 23757, uint64_t(uint32_t(200000000u * 31u + 23757u))},
    };
    // The high half is the rounded x, the low half the rounded y times 31 plus the salt: y 20.5
    // gives 21 * 31 + 7919 = 8570.
    for (const Case& c : cases) EXPECT_EQ(widgetId(c.x, c.y, c.salt), c.key) << c.x << "," << c.y;
    EXPECT_NE(widgetId(5, 5, kSaltButtonHover), widgetId(5, 5, kSaltButtonPress));
    EXPECT_EQ(widgetId(5.2f, 4.8f, kSaltButtonHover), widgetId(5, 5, kSaltButtonHover));
}

TEST(WidgetAnim, StartsSettledAndEasesTowardsTheTarget) {
    HeadlessUi ui;
    WidgetId k = widgetId(1, 2, kSaltButtonHover);
    EXPECT_EQ(anim(k, 0.75f, 16), 0.75f);
    uiAnim[k] = 0;
    // One step of 1/60 s at rate 16 covers 1 - exp(-16/60) = 0.234 of the gap; ten steps cover 1 -
    // exp(-160/60) = 0.93.
    EXPECT_NEAR(anim(k, 1, 16), 0.234f, 1e-3);
    for (int i = 0; i < 9; ++i) anim(k, 1, 16);
    EXPECT_NEAR(uiAnim[k], 0.93f, 5e-3);
    EXPECT_FLOAT_EQ(easeOut(-1), 0);
    EXPECT_FLOAT_EQ(easeOut(0.5f), 0.875f);
    EXPECT_FLOAT_EQ(easeOut(3), 1);
}

TEST(WidgetAnim, HoldTimeCountsConsecutiveFrames) {
    HeadlessUi ui;
    frameCounter = 0;
    ui.frame(0, 0, false, false);  // frame 1: a new timer must not count as already running
    EXPECT_EQ(holdTime(1), 0);
    ui.frame(0, 0, false, false);
    EXPECT_FLOAT_EQ(holdTime(1), 1.0f / 60);
    ui.frame(0, 0, false, false);
    EXPECT_FLOAT_EQ(holdTime(1), 2.0f / 60);
    ui.frame(0, 0, false, false);  // not asked for this frame
    ui.frame(0, 0, false, false);
    EXPECT_EQ(holdTime(1), 0);
    uiNoAnimation = 1;
    for (int key : {1, 2, 3}) EXPECT_EQ(holdTime(key), 10);
}

TEST(WidgetSound, OneTickPerArrivalAndAClickOnPress) {
    HeadlessUi ui;
    for (int i = 0; i < 5; ++i) {
        ui.frame(0, 0, false, false);
        uiSound(100, 100, true);
    }
    EXPECT_EQ(HeadlessUi::sounds(), std::vector<int>{32});
    uiSound(100, 100, false);  // moved off while the widget is still drawn
    uiSound(100, 100, true);
    EXPECT_EQ(HeadlessUi::sounds(), (std::vector<int>{32, 32}));
    HeadlessUi::clearSounds();
    ui.frame(0, 0, true, true);
    uiSound(400, 100, true);  // arriving and pressing in one frame: both
    EXPECT_EQ(HeadlessUi::sounds(), (std::vector<int>{32, 33}));
    HeadlessUi::clearSounds();
    // The click flag of the last frame() is still set, so the press sounds again although the
    // place is only 10 px across and 3 px down from the last.
    uiSound(410, 103, true);  // within the tolerances: the same place, no second tick
    EXPECT_EQ(HeadlessUi::sounds(), std::vector<int>{33});
}
