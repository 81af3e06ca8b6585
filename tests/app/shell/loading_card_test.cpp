/*
 * Pins down the loading card's arithmetic and texts, from the status line and progress bar to the
 * key art, logo and closing fade. Time, tick count and settings are passed in as arguments, so no
 * window or clock is needed. Progress and fade are stepped by the caller, and the tests run those
 * loops as a draw loop would.
 */
#include "app/shell/loading_card.h"

#include <gtest/gtest.h>

TEST(LoadingCard, StatusTextIsUpperCaseWithoutTrailingDots) {
    EXPECT_EQ(loadingStatusText("Loading the sky..."), "LOADING THE SKY");
    EXPECT_EQ(loadingStatusText("Ready"), "READY");
    EXPECT_EQ(loadingStatusText("..."), "");
    EXPECT_EQ(loadingStatusText("a.b."), "A.B");
}

// The cases fit floor(3t) mod 4: 1.34 s gives 4, which wraps to no dots, and 2.0 s gives 6, which
// shows two.
TEST(LoadingCard, DotsCycleEveryThirdOfASecond) {
    const struct {
        double t;
        int dots;
    } cases[] = {{0, 0}, {0.34, 1}, {0.67, 2}, {1.0, 3}, {1.34, 0}, {2.0, 2}};
    for (const auto& c : cases) EXPECT_EQ(loadingDots(c.t), c.dots) << c.t;
}

TEST(LoadingCard, ProgressReachesExactlyOneAndReadsHundredPercent) {
    float p = 0;
    int draws = 0;
    // The draw limit turns progress that never arrives into a failure instead of an endless loop.
    while (p < 1.0f && draws < 1000) {
        p = smoothProgress(p, 1.0f);
        ++draws;
    }
    // Each draw closes 18% of the gap, which alone would still leave about 0.0004 after 39 draws,
    // so the last bit has to snap to 1.
    EXPECT_EQ(p, 1.0f);
    EXPECT_LT(draws, 40);
    EXPECT_EQ(progressPercent(p), 100);
    // Below a full target the smoothing never snaps.
    float q = 0.69f;
    for (int i = 0; i < 200; ++i) q = smoothProgress(q, 0.7f);
    EXPECT_LT(q, 0.7f + 1e-6f);
    EXPECT_EQ(progressPercent(0.005f), 1);  // half away from zero
    EXPECT_EQ(progressPercent(0.994f), 99);
    EXPECT_FLOAT_EQ(smoothProgress(0, 0.5f), 0.09f);
}

TEST(LoadingCard, TipsNameThePlayersKeys) {
    Settings s;
    EXPECT_EQ(loadingTip(0, s), "Hold SHIFT for nitro and watch the flames.");
    EXPECT_EQ(loadingTip(5, s), "Press O for photo mode.");
    EXPECT_EQ(loadingTip(4, s), "Fly the big ramp through the ice ring for a huge air bonus.");
    // Zero marks an empty binding. With both of the action's slots empty, the tip shows a dash.
    s.keys[4][0] = 0;
    s.keys[4][1] = 'N';
    EXPECT_EQ(loadingTip(0, s), "Hold N for nitro and watch the flames.");  // the second key stands in
    s.keys[4][1] = 0;
    EXPECT_EQ(loadingTip(0, s), "Hold - for nitro and watch the flames.");
    s.keys[9][0] = 'V';
    EXPECT_EQ(loadingTip(1, s), "Press V to shove the rider next to you.");
    EXPECT_EQ(loadingTip(2, s), "Ride past a pole and press U to grab it. Press again to whack.");
    EXPECT_EQ(loadingTip(3, s), "Press X to use the item you picked up.");
}

TEST(LoadingCard, KeyArtAndTipFromTheTickCount) {
    EXPECT_FALSE(nightKeyArt(1999));
    EXPECT_TRUE(nightKeyArt(2000));
    EXPECT_TRUE(nightKeyArt(5999));
    EXPECT_FALSE(nightKeyArt(6000));
    EXPECT_EQ(tipForTick(0), 0);
    EXPECT_EQ(tipForTick(7 * 5), 5);
    // There are six tips, 0 to 5, so the choice wraps back to the first.
    EXPECT_EQ(tipForTick(7 * 6), 0);
}

TEST(LoadingCard, KeyArtGrowsFromHundredThreeToHundredEightPercent) {
    Box start = keyArtBox(0, 1000, 500);
    EXPECT_FLOAT_EQ(start.w, 1030);
    EXPECT_FLOAT_EQ(start.x, -15);
    EXPECT_FLOAT_EQ(start.y, -15 * 0.42f);
    Box late = keyArtBox(30, 1000, 500);
    EXPECT_FLOAT_EQ(late.w, 1080);
    // The growth since the start is 0.05, so the shift is 0.1 * 0.05 * 1000 = 5.
    EXPECT_NEAR(late.x, -40 + 5, 1e-3f);  // centred, then 0.1 z W to the right
}

TEST(LoadingCard, LogoSlidesInOverSevenTenths) {
    EXPECT_FLOAT_EQ(logoSlide(0), 1);
    // Halfway through, the cubic ease leaves 0.5 * 0.5 * 0.5 = 0.125 of the way.
    EXPECT_FLOAT_EQ(logoSlide(0.35), 0.125f);
    EXPECT_FLOAT_EQ(logoSlide(0.7), 0);
    EXPECT_FLOAT_EQ(logoSlide(5), 0);
}

TEST(LoadingCard, ReadyHoldsTwoSecondsThenFadesOverSixTenths) {
    EXPECT_TRUE(readyHoldContinues(101.99, 100.0));
    EXPECT_FALSE(readyHoldContinues(102.0, 100.0));
    EXPECT_FLOAT_EQ(loadingFadeAlpha(kLoadingFadeSeconds), 1.0f);
    EXPECT_NEAR(loadingFadeAlpha(0.3f), 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(loadingFadeAlpha(0), 0);
    // The loop lowers the fade by each step: at 60 frames a second it is gone after 36 frames.
    float fade = kLoadingFadeSeconds;
    int frames = 0;
    // 36 steps of 1/60 make exactly 0.6, so a rounding remainder above zero would cost a 37th
    // frame.
    while (fade > 0) {
        fade -= 1.0f / 60.0f;
        ++frames;
    }
    EXPECT_EQ(frames, 36);
}
