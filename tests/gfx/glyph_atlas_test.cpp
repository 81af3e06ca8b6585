/*
 * Paints four font sizes into one atlas and checks the glyph rectangles and pixels that come back.
 * painted() does the work once for the tests that share its result, and they stop if ok is false.
 * pad() supplies the margin from which expected positions are worked out. The last test paints an
 * atlas of its own, with sizes too large to fit.
 */
#include <gtest/gtest.h>

#include <strings.h>

#include "gfx/glyph_atlas.h"

namespace {
struct Painted {
    std::vector<uint8_t> atlas;
    Glyph glyphs[4][128];
    std::string family;
    bool ok = false;
};

// The first call does the painting, so an error is reported in whichever test runs first. The
// object is not freed before the process ends.
const Painted& painted() {
    static Painted* p = [] {
        auto* r = new Painted;
        const float px[4] = {230, 120, 56, 28};
        std::string err;
        r->ok = paintGlyphAtlas(r->atlas, r->glyphs, px, r->family, err);
        EXPECT_TRUE(r->ok) << err;
        return r;
    }();
    return *p;
}

// The division drops the fraction: 230 gives 25 and 56 gives 7. The sizes come from a default Gfx,
// so they have to agree with the px list in painted().
int pad(int slot) { return int(Gfx{}.fontPx[slot]) / 10 + 2; }
}  // namespace

TEST(GlyphAtlas, UsesTheUiFaceOrTheCondensedFallback) {
    const Painted& p = painted();
    ASSERT_TRUE(p.ok);
    EXPECT_TRUE(strcasecmp(p.family.c_str(), "Bahnschrift") == 0 ||
                strcasecmp(p.family.c_str(), "DejaVu Sans Condensed") == 0)
        << p.family;
}

TEST(GlyphAtlas, KeepsTheWhiteBlockAndStartsSlotZeroBesideIt) {
    const Painted& p = painted();
    ASSERT_TRUE(p.ok);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(p.atlas[size_t(y) * kAtlasW + size_t(x)], 255);
    // The space's cell begins at column 16, row 0; the trimmed quad starts one pad further.
    const Glyph& space = p.glyphs[0][int(' ')];
    EXPECT_FLOAT_EQ(space.uMin, float(16 + pad(0)) / kAtlasW);
    EXPECT_FLOAT_EQ(space.vMin, 0);
    EXPECT_FLOAT_EQ(space.width, space.advance + float(pad(0)));
    for (int c = 0; c < 32; ++c) EXPECT_EQ(p.glyphs[0][c].advance, 0);
}

TEST(GlyphAtlas, EverySlotFitsAndStacksBelowThePreviousOne) {
    const Painted& p = painted();
    ASSERT_TRUE(p.ok);
    for (int s = 0; s < 4; ++s) {
        float lastV = 0;
        for (int c = 32; c < 128; ++c) {
            const Glyph& g = p.glyphs[s][c];
            EXPECT_GT(g.advance, 0) << s << " " << c;
            EXPECT_FLOAT_EQ(g.width, g.advance + float(pad(s))) << s << " " << c;
            EXPECT_GE(g.uMin, 0);
            EXPECT_LE(g.uMax, 1.0f);
            EXPECT_LE(g.vMax, 1.0f) << "slot " << s << " runs past the atlas";
            EXPECT_FLOAT_EQ((g.vMax - g.vMin) * kAtlasH, g.height);
            // Glyphs run along a row and then down, so the top edge may repeat but must not move
            // back up.
            EXPECT_GE(g.vMin, lastV);
            lastV = g.vMin;
        }
        if (s > 0) {
            // 4 rows below the bottom of the previous slot's last row.
            const Glyph& last = p.glyphs[s - 1][127];
            EXPECT_FLOAT_EQ(p.glyphs[s][32].vMin * kAtlasH, last.vMax * kAtlasH + 4);
            // A later slot has no white block beside it and begins at column 0, so its first
            // trimmed quad starts one pad in.
            EXPECT_FLOAT_EQ(p.glyphs[s][32].uMin * kAtlasW, float(pad(s)));
        }
    }
    // Bigger slots have taller lines and wider letters.
    EXPECT_GT(p.glyphs[0][int('M')].advance, p.glyphs[1][int('M')].advance);
    EXPECT_GT(p.glyphs[2][int('M')].height, p.glyphs[3][int('M')].height);
}

TEST(GlyphAtlas, GlyphRectanglesHoldTheirCoverage) {
    const Painted& p = painted();
    ASSERT_TRUE(p.ok);
    auto coverage = [&](const Glyph& g) {
        long sum = 0;
        // Float error can leave a product just below a whole texel; adding 0.5 before truncating
        // keeps the edge from slipping by one. x1 and y1 are exclusive.
        int x0 = int(g.uMin * kAtlasW + 0.5f), x1 = int(g.uMax * kAtlasW + 0.5f);
        int y0 = int(g.vMin * kAtlasH + 0.5f), y1 = int(g.vMax * kAtlasH + 0.5f);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) sum += p.atlas[size_t(y) * kAtlasW + size_t(x)];
        return sum;
    };
    for (int s = 0; s < 4; ++s) {
        EXPECT_GT(coverage(p.glyphs[s][int('A')]), 0) << s;
        EXPECT_GT(coverage(p.glyphs[s][127]), 0) << s;  // the middle dot
        EXPECT_EQ(coverage(p.glyphs[s][int(' ')]), 0) << s;
    }
}

TEST(GlyphAtlas, SizesThatOverflowTheAtlasAreClippedNotWrittenPastIt) {
    std::vector<uint8_t> atlas;
    Glyph glyphs[4][128];
    const float huge[4] = {1200, 900, 700, 500};
    std::string family, err;
    ASSERT_TRUE(paintGlyphAtlas(atlas, glyphs, huge, family, err)) << err;
    EXPECT_EQ(atlas.size(), size_t(kAtlasW) * kAtlasH);
    EXPECT_GT(glyphs[3][127].vMax, 1.0f);  // the last slot runs past the bottom
    EXPECT_EQ(atlas[0], 255);              // and the white block is still there
}
