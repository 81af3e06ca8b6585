/*
 * Checks the image, text and noise helpers on plain memory, four bytes to a pixel with the top row
 * first. The noise tests form a chain: valueFbm is held to tiling and range, NoiseField must equal
 * valueFbm exactly, and NoiseColumns must equal the field, so a change to the arithmetic of one
 * has to be made in all three.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "world/kit/texture_kit.h"

TEST(TextureKit, PixelsWrapAndConvert) {
    Image img(4, 3);
    ASSERT_EQ(img.pixels.size(), 48u);
    for (uint8_t b : img.pixels) EXPECT_EQ(b, 255);
    // Both coordinates wrap, so (-1, -1) is (3, 2). Channels are clamped to 0..1, scaled by 255
    // and truncated: 2.0 gives 255, -1.0 gives 0, and 0.25 is 63.75, stored as 63.
    img.setPixel(-1, -1, {0.5f, 2.0f, -1.0f}, 0.25f);  // the bottom-right pixel
    const uint8_t* p = &img.pixels[(2 * 4 + 3) * 4];
    EXPECT_EQ(p[0], 127);  // 127.5 truncated
    EXPECT_EQ(p[1], 255);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[3], 63);
    img.setPixel(4, 0, {0, 0, 0}, 1);  // the top-left one
    EXPECT_EQ(img.pixels[0], 0);
    EXPECT_FLOAT_EQ(img.getPixel(7, 5).x, 127.0f / 255.0f);  // (3, 2) again
    // The arguments are two corners with the far one left out: x runs over -1 and 0, and -1 wraps
    // to column 3.
    img.fillRect(-1, 0, 1, 1, {1, 0, 0});  // columns 3 and 0 of row 0
    EXPECT_EQ(img.pixels[0], 255);
    EXPECT_EQ(img.pixels[3 * 4 + 1], 0);
    EXPECT_EQ(img.pixels[1 * 4 + 1], 255);  // column 1 untouched

    Image empty(0, 5);
    EXPECT_TRUE(empty.pixels.empty());
    empty.setPixel(0, 0, {0, 0, 0}, 1);  // no pixel to write, no fault

    EXPECT_FLOAT_EQ(srgbToLinear({0.5f, 1, 0}).x, std::pow(0.5f, 2.2f));
    // The bytes D8, 10 and 2A are 216, 16 and 42, red first; they are only divided by 255, not
    // made linear.
    Vec3 c = hexColor(0xD8102A);
    EXPECT_FLOAT_EQ(c.x, 216.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.y, 16.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.z, 42.0f / 255.0f);
}

TEST(TextureKit, NoiseIsRepeatableAndTiles) {
    EXPECT_EQ(hashNoise(0, 0, 0), 0.0f);
    const float base = hashNoise(3, 4, 7);
    EXPECT_NE(hashNoise(4, 4, 7), base);
    EXPECT_NE(hashNoise(3, 5, 7), base);
    EXPECT_NE(hashNoise(3, 4, 8), base);
    EXPECT_EQ(hashNoise(3, 4, 7), base);
    for (int period : {1, 4, 8})
        for (int octaves : {1, 3, 5})
            for (int seed : {0, 61, 79})
                for (float v : {0.0f, 0.37f, 0.9f}) {
                    // The edges at 0 and 1 must meet in every octave, or a repeated texture would
                    // show a seam.
                    float at0 = valueFbm(0, v, period, octaves, seed), at1 = valueFbm(1, v, period, octaves, seed);
                    EXPECT_FLOAT_EQ(at0, at1) << period << " " << octaves << " " << seed;
                    EXPECT_FLOAT_EQ(valueFbm(v, 0, period, octaves, seed), valueFbm(v, 1, period, octaves, seed));
                    float mid = valueFbm(0.41f, v, period, octaves, seed);
                    EXPECT_GE(mid, 0);
                    EXPECT_LT(mid, 1);
                }
}

TEST(TextureKit, TextIsBlendedInsideItsColumnsAndShrunkToFit) {
    Image blank(256, 64);
    blank.fillRect(0, 0, 256, 64, {0, 0, 0});
    Image same = blank;
    EXPECT_TRUE(same.paintText(u"", 40, {1, 1, 1}, 0, 256));
    EXPECT_EQ(same.pixels, blank.pixels);

    Image img = blank;
    ASSERT_TRUE(img.paintText(u"KV", 40, {1, 0, 0}, 64, 192));
    int inked = 0, outside = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x) {
            const uint8_t* p = &img.pixels[size_t(y * 256 + x) * 4];
            if (p[0] == 0) continue;
            ++inked;
            if (x < 64 || x >= 192) ++outside;
            EXPECT_EQ(p[1], 0);  // red ink over black: only red grows
            EXPECT_EQ(p[3], 255);
        }
    // Without this, a call that drew nothing would pass the checks on colour and columns.
    EXPECT_GT(inked, 100);
    EXPECT_EQ(outside, 0);

    // Far too wide for 128 columns at 40 px: drawn smaller, whole, inside the columns, with
    // ink near both ends rather than cut off.
    Image wide = blank;
    ASSERT_TRUE(wide.paintText(u"< KEEP LEFT FOR THE LOOP \u00B7 NO WAY", 40, {1, 1, 1}, 64, 192));
    // Both start beyond the image on the wrong side, so a text that leaves no ink fails the two
    // end checks below.
    int left = 256, right = -1;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x)
            if (wide.pixels[size_t(y * 256 + x) * 4]) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_GE(left, 64);
    EXPECT_LT(right, 192);
    EXPECT_LT(left, 64 + 16);
    EXPECT_GT(right, 192 - 16);
    // A dark text on a light ground moves the ground towards the ink.
    Image light(64, 32);
    ASSERT_TRUE(light.paintText(u"A", 24, {0, 0, 0}, 0, 64));
    // The image starts white, so only ink can bring the red byte down.
    uint8_t darkest = 255;
    for (size_t i = 0; i < light.pixels.size(); i += 4) darkest = std::min(darkest, light.pixels[i]);
    EXPECT_LT(darkest, 40);
}

TEST(TextureKit, NoiseFieldGivesValueFbmExactly) {
    // Period, octaves and seed, as in the valueFbm call below. The comparison is exact, also at
    // 2.7 and 5.5, outside the first tile.
    const NoiseField field(8, 4, 73);
    for (float u : {0.0f, 0.013f, 0.5f, 0.99f, 1.0f, 2.7f})
        for (float v : {0.0f, 0.21f, 0.999f, 5.5f}) EXPECT_EQ(field.at(u, v), valueFbm(u, v, 8, 4, 73)) << u << " " << v;
}

TEST(TextureKit, NoiseColumnsGiveTheFieldRowByRow) {
    const NoiseField field(4, 5, 61);
    std::vector<float> us;
    // 300 columns from 0 to just under 3, so the precomputed columns have to hold over three
    // repeats of the tile.
    for (int x = 0; x < 300; ++x) us.push_back(3 * (float(x) / 300.0f));
    const NoiseColumns columns(field, us);
    std::vector<float> row;
    for (float v : {0.0f, 0.37f, 4.2f}) {
        columns.row(v, row);
        ASSERT_EQ(row.size(), us.size());
        // ASSERT stops at the first wrong column instead of reporting up to 300 of them.
        for (size_t x = 0; x < us.size(); ++x) ASSERT_EQ(row[x], field.at(us[x], v)) << x;
    }
}
