/*
 * Reads back the vertices that the drawing helpers append to HeadlessUi's Gfx. A quad is six
 * vertices, so quad q starts at uiVerts[q * 6]; on a rectangle vertex 0 is at the left and top, 1
 * at the right and 2 at the bottom. The list grows with each drawing, so tests clear it where an
 * earlier drawing would upset the counts or indexes. The colour, mouse and projection tests check
 * returned values instead.
 */
#include "ui/widget_draw.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/ui/ui_fixture.h"

TEST(WidgetColour, MixesAndFades) {
    EXPECT_EQ(mixPacked(0x000000, 0x0000FF, 0.5f), 0x000080u);  // 127.5 rounds up
    EXPECT_EQ(mixPacked(0x102030, 0xFFFFFF, 0), 0x102030u);
    EXPECT_EQ(mixPacked(0x000000, 0xFFFFFF, 2), 0xFFFFFFu);  // clamped, not wrapped
    EXPECT_EQ(mixPacked(0xFFFFFF, 0x000000, 2), 0x000000u);
    Vec4 c = mixRgb(0x000000, 0xFF0000, 0.5f, 0.3f);
    EXPECT_FLOAT_EQ(c.x, 0.5f);
    EXPECT_FLOAT_EQ(c.w, 0.3f);
    uiAlpha = 0.5f;
    EXPECT_FLOAT_EQ(fadeColour(Vec4{1, 1, 1, 0.8f}).w, 0.4f);
    // There is no HeadlessUi here to set uiAlpha, so the test puts it back by hand.
    uiAlpha = 1;
}

TEST(WidgetDraw, MouseInIsHalfOpen) {
    HeadlessUi ui;
    struct Case {
        float mx, my;
        bool inside;
    } cases[] = {{10, 20, true}, {109.99f, 69.99f, true}, {110, 30, false}, {50, 70, false}, {9.99f, 30, false}};
    // The left and top edges count as inside, the right and bottom ones do not: x 10 + 100 = 110
    // and y 20 + 50 = 70 are out.
    for (const Case& c : cases) {
        input.mouseX = c.mx;
        input.mouseY = c.my;
        EXPECT_EQ(mouseIn(10, 20, 100, 50), c.inside) << c.mx << "," << c.my;
    }
}

TEST(WidgetDraw, GradientStripsMeetOnWholePixels) {
    HeadlessUi ui;
    // A rectangle under a pixel wide and one cut into no strips both draw nothing.
    gradientRect(10, 0, 0.5f, 10, Vec4{}, Vec4{}, 4);
    gradientRect(10, 0, 100, 10, Vec4{}, Vec4{}, 0);
    EXPECT_EQ(ui.quads(), 0u);
    gradientRect(10.5f, 0, 100, 10, Vec4{0, 0, 0, 0}, Vec4{1, 1, 1, 1}, 12);
    ASSERT_EQ(ui.quads(), 12u);
    const auto& v = ui.g->uiVerts;
    EXPECT_FLOAT_EQ(v[0].x, 10);
    EXPECT_FLOAT_EQ(v[v.size() - 5].x, 110);  // last strip's right edge
    for (size_t i = 1; i < 12; ++i) EXPECT_FLOAT_EQ(v[i * 6].x, v[(i - 1) * 6 + 1].x);
    // A strip takes the colour at its middle, so the first of 12 has 0.5 / 12 of the way from
    // alpha 0 to 1.
    EXPECT_FLOAT_EQ(v[0].a, 0.5f / 12);
}

TEST(WidgetDraw, BandsSkipEmptyRowsAndStartAtTheTop) {
    HeadlessUi ui;
    gradientBands(0, 10, 50, 5, 0xFFFFFF, 1, 0, 8);  // 5 px in 8 bands
    EXPECT_LT(ui.quads(), 8u);
    float bottom = 10;
    for (size_t q = 0; q < ui.quads(); ++q) {
        EXPECT_FLOAT_EQ(ui.g->uiVerts[q * 6].y, bottom);  // no overlap, no gap
        bottom = ui.g->uiVerts[q * 6 + 2].y;
    }
    EXPECT_FLOAT_EQ(bottom, 15);
    ui.g->uiVerts.clear();
    fadeBands(100, 320, 700);
    ASSERT_EQ(ui.quads(), 32u);
    EXPECT_FLOAT_EQ(ui.g->uiVerts[0].y, 0);
    EXPECT_FLOAT_EQ(ui.g->uiVerts[2].y, 700);
    // The last of 32 bands, again taken at its middle: 1 - 31.5 / 32 = 1/64.
    EXPECT_FLOAT_EQ(ui.g->uiVerts[31 * 6].a, 0.015625f);
}

TEST(WidgetDraw, ArcCoversTheAskedAngles) {
    HeadlessUi ui;
    arc(0, 0, 0, 10, 0, 6.2831855f, Vec4{1, 1, 1, 1}, 4);
    ASSERT_EQ(ui.quads(), 4u);
    EXPECT_NEAR(ui.g->uiVerts[1].x, 10, 1e-4);  // outer corner of the first piece at angle 0
    EXPECT_NEAR(ui.g->uiVerts[2].y, 10, 1e-4);  // a quarter turn later: down on screen
    EXPECT_FLOAT_EQ(ui.g->uiVerts[0].x, 0);
    ui.g->uiVerts.clear();
    arc(0, 0, 5, 10, -1.5707964f, 1.5707964f, Vec4{}, 8);
    for (const UiVertex& v : ui.g->uiVerts) EXPECT_GE(v.x, -1e-4f);  // right half only
    ui.g->uiVerts.clear();
    arc(0, 0, 5, 10, 0, 1, Vec4{}, 0);
    EXPECT_EQ(ui.quads(), 0u);
}

TEST(WidgetDraw, WorldToScreenLeavesPointsBehindTheCameraAlone) {
    HeadlessUi ui;
    ui.g->view = lookAt(Vec3{0, 0, 0}, Vec3{0, 0, -1}, Vec3{0, 1, 0});
    Mat4 p;  // a plain perspective: clip w = -view z
    p.m[11] = -1;
    p.m[15] = 0;
    ui.g->proj = p;
    float sx = -7, sy = -7;
    // View z 5 gives w = -5, so the call fails and leaves both outputs at -7. At z -5 on the axis
    // w is 5, and the point lands in the middle of 1920 x 1080.
    EXPECT_FALSE(worldToScreen(Vec3{0, 0, 5}, sx, sy));
    EXPECT_EQ(sx, -7);
    EXPECT_EQ(sy, -7);
    ASSERT_TRUE(worldToScreen(Vec3{0, 0, -5}, sx, sy));
    EXPECT_FLOAT_EQ(sx, 960);
    EXPECT_FLOAT_EQ(sy, 540);
}

TEST(WidgetDraw, KitSwatchesShowPaintAccentSuitAndHelmet) {
    HeadlessUi ui(1920, 540);  // u = 0.5
    Kit k;
    k.paint = 0xFF0000;
    k.accent = 0x00FF00;
    k.wheel = 0x123456;  // not shown
    k.suit = 0x0000FF;
    k.helmet = 0xFFFFFF;
    kitSwatches(100, 50, k, 20);
    ASSERT_EQ(ui.quads(), 4u);
    const uint32_t shown[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    for (size_t i = 0; i < 4; ++i) {
        const UiVertex& v = ui.g->uiVerts[i * 6];
        // With u = 540 / 1080 = 0.5, a square of 20 and a gap of 6 * 0.5 make the step of 23.
        EXPECT_FLOAT_EQ(v.x, 100 + float(i) * 23);  // the next square s + 6u to the right
        EXPECT_FLOAT_EQ(v.y, 50);
        EXPECT_FLOAT_EQ(v.r, float(shown[i] >> 16) / 255);
        EXPECT_FLOAT_EQ(v.g, float((shown[i] >> 8) & 255) / 255);
        EXPECT_FLOAT_EQ(v.b, float(shown[i] & 255) / 255);
        EXPECT_FLOAT_EQ(v.a, 1);
    }
}
