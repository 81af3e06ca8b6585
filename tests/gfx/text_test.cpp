/*
 * Checks how text is measured and turned into quads, using made-up glyph tables so that positions
 * can be added up by hand. A pixel size first selects one of four font slots and a scale;
 * measuring and drawing then both move along by the scaled advances. Drawing appends six vertices
 * per quad to uiVerts, which the tests read by index and clear between calls.
 */
#include <gtest/gtest.h>

#include "gfx/glyph_atlas.h"

namespace {
// Glyph tables with round numbers: every character of slot s advances 10 * (s + 1) pixels.
Gfx withFakeGlyphs() {
    Gfx g;
    for (int s = 0; s < 4; ++s)
        for (int c = 32; c < 128; ++c) {
            Glyph& gl = g.glyphs[s][c];
            gl.advance = 10.0f * float(s + 1);
            // Two pixels wider than the advance, so a test can tell the quad's width from the
            // pen's movement.
            gl.width = gl.advance + 2;
            gl.height = 20;
            gl.uMin = float(c) / 2048;
            gl.uMax = float(c + 1) / 2048;
            gl.vMin = float(s) / 4096;
            gl.vMax = float(s + 1) / 4096;
        }
    return g;
}
}  // namespace

TEST(Text, SlotIsTheSmallestAtLeast92PercentOfTheSize) {
    struct Case {
        float px;
        int slot;
        float scale;
    };
    // Slot sizes are 230, 120, 56 and 28. Size 120 serves up to 120 / 0.92 = 130.4, so 130 stays
    // in slot 1 and 131 moves to slot 0. Above 230 the largest slot is stretched.
    const Case cases[] = {
        {120, 1, 1.0f},          {130, 1, 130.0f / 120}, {131, 0, 131.0f / 230}, {56, 2, 1.0f},
        {60, 2, 60.0f / 56},     {61, 1, 61.0f / 120},   {28, 3, 1.0f},          {30, 3, 30.0f / 28},
        {10, 3, 10.0f / 28},     {300, 0, 300.0f / 230}, {230, 0, 1.0f},
    };
    Gfx g;
    for (const Case& c : cases) {
        float scale = 0;
        EXPECT_EQ(textSlot(g.fontPx, c.px, scale), c.slot) << c.px;
        EXPECT_FLOAT_EQ(scale, c.scale) << c.px;
    }
}

TEST(Text, WidthSumsScaledAdvancesAndHighBytesMeasureAsQuestionMarks) {
    Gfx g = withFakeGlyphs();
    // An advance unlike the usual 40, so that the two bytes of one UTF-8 letter, 2 x 7 = 14, show
    // they were measured as question marks.
    g.glyphs[3][int('?')].advance = 7;
    EXPECT_FLOAT_EQ(g.textWidth(28, ""), 0);
    EXPECT_FLOAT_EQ(g.textWidth(28, "ab"), 80);   // slot 3 advances 40
    EXPECT_FLOAT_EQ(g.textWidth(14, "ab"), 40);   // at half scale
    EXPECT_FLOAT_EQ(g.textWidth(28, "\xC3\xA9"), 14);  // two question marks
    EXPECT_FLOAT_EQ(g.textWidth(28, "a\tb\n"), 80);    // control characters do not advance
}

TEST(Text, DrawTextLaysOutQuadsAndSkipsSpaces) {
    Gfx g = withFakeGlyphs();
    Vec4 col{0.2f, 0.4f, 0.6f, 0.8f};
    float w = g.drawText(100, 50, 28, col, "A B", 0, 0);
    EXPECT_FLOAT_EQ(w, 120);
    // Two visible letters of six vertices; the space moves the pen but adds no quad. Index 0 is a
    // quad's top-left corner and index 2 its bottom-right.
    ASSERT_EQ(g.uiVerts.size(), 12u);
    const UiVertex& tl = g.uiVerts[0];
    const UiVertex& br = g.uiVerts[2];
    EXPECT_FLOAT_EQ(tl.x, 100);
    EXPECT_FLOAT_EQ(tl.y, 50);
    EXPECT_FLOAT_EQ(br.x, 100 + 42);
    EXPECT_FLOAT_EQ(br.y, 70);
    EXPECT_FLOAT_EQ(tl.u, g.glyphs[3][int('A')].uMin);
    EXPECT_FLOAT_EQ(br.v, g.glyphs[3][int('A')].vMax);
    EXPECT_FLOAT_EQ(tl.g, 0.4f);
    EXPECT_FLOAT_EQ(tl.a, 0.8f);
    EXPECT_FLOAT_EQ(g.uiVerts[6].x, 180);  // B after A and the space
}

// Alignment 1 centres on x, 500 - 100 / 2 = 450, and 2 ends the text at x, 500 - 100 = 400.
TEST(Text, AlignmentShiftsByTheMeasuredWidthAndShearSlantsTheTops) {
    Gfx g = withFakeGlyphs();
    Vec4 col{1, 1, 1, 1};
    // Slot 1 advances 20 per character: "abcde" is 100 wide.
    EXPECT_FLOAT_EQ(g.drawText(500, 0, 120, col, "abcde", 1, 0), 100);
    EXPECT_FLOAT_EQ(g.uiVerts[0].x, 450);
    g.uiVerts.clear();
    g.drawText(500, 0, 120, col, "abcde", 2, 0);
    EXPECT_FLOAT_EQ(g.uiVerts[0].x, 400);
    g.uiVerts.clear();
    g.drawText(500, 0, 120, col, "abcde", 7, 0);  // unknown values align left
    EXPECT_FLOAT_EQ(g.uiVerts[0].x, 500);
    g.uiVerts.clear();
    // The top edge moves by -0.1 x 20 = -2. The returned width is the advance of 20 and ignores
    // the shear.
    EXPECT_FLOAT_EQ(g.drawText(0, 0, 120, col, "a", 0, -0.1f), 20);
    EXPECT_FLOAT_EQ(g.uiVerts[0].x, -2);  // top-left moves by shear x height
    EXPECT_FLOAT_EQ(g.uiVerts[1].x, 22 - 2);
    EXPECT_FLOAT_EQ(g.uiVerts[2].x, 22);  // the bottom stays
    EXPECT_FLOAT_EQ(g.uiVerts[5].x, 0);
}

TEST(Text, ControlCharactersDrawEmptyQuadsWithoutMovingThePen) {
    Gfx g = withFakeGlyphs();
    g.drawText(10, 0, 28, {1, 1, 1, 1}, "a\tb", 0, 0);
    // Three quads, since the tab gets one too, unlike a space. It sits at 10 + 40 = 50 with no
    // width, and b starts at the same place.
    ASSERT_EQ(g.uiVerts.size(), 18u);
    for (int i = 6; i < 12; ++i) {
        EXPECT_FLOAT_EQ(g.uiVerts[size_t(i)].x, 50);
        EXPECT_FLOAT_EQ(g.uiVerts[size_t(i)].u, 0);
    }
    EXPECT_FLOAT_EQ(g.uiVerts[12].x, 50);
}
