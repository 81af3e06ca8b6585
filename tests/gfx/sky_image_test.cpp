/*
 * Paints synthetic panoramas in memory, runs them through the sky processing and compares the
 * results with values worked out by hand. A Panorama starts as one flat colour and later paint
 * calls overwrite earlier ones, so ground goes down before a bright cell. Most tests then go
 * through process(), which hands the pixels to processSky and returns the filled SkyImage; its
 * half-float texels are decoded again to read the mask. The small helpers for half floats, mip
 * counts, directions and ridge rows are also tested directly, so a failure there explains a
 * failure further on.
 */
#include "gfx/sky_image.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// A small panorama: bluish sky above `ridgeRow`, dark ground from it down, optional dark
// columns standing above the ridge and an optional bright block over one grid cell.
struct Panorama {
    int w = 512, h = 256;
    std::vector<float> rgb;
    // The size is widened to size_t before the multiplications, so the product is not formed in
    // int. The rgb member is declared after w and h and holds three floats per pixel, row by row
    // from the top.
    Panorama(int w_, int h_, Vec3 fill) : w(w_), h(h_), rgb(static_cast<size_t>(w_) * h_ * 3) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) set(x, y, fill);
    }
    void set(int x, int y, Vec3 c) {
        float* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
        p[0] = c.x, p[1] = c.y, p[2] = c.z;
    }
    // Columns run from x0 up to but not including x1, and the fill reaches the bottom row, so a
    // pole drawn this way stands on the ridge without a gap.
    void ground(int fromRow, int x0, int x1) {
        for (int x = x0; x < x1; ++x)
            for (int y = fromRow; y < h; ++y) set(x, y, kGround);
    }
    // Fills grid cell (r, c) of the 256 x 128 block grid.
    void cell(int r, int c, Vec3 colour) {
        // At 512 x 256 a cell is 2 x 2 pixels. Integer division makes this 0 for an image smaller
        // than the grid, and then nothing is painted.
        const int bw = w / 256, bh = h / 128;
        for (int y = r * bh; y < (r + 1) * bh; ++y)
            for (int x = c * bw; x < (c + 1) * bw; ++x) set(x, y, colour);
    }
    static constexpr Vec3 kSky{0.3f, 0.5f, 1.0f};
    static constexpr Vec3 kGround{0.1f, 0.08f, 0.05f};
};

// Rebuilds the value from 1 sign, 5 exponent and 10 mantissa bits: 0x3800 has e = 14 and m = 0,
// giving 2^-1 = 0.5. Exponent 31 gets no special case for infinity or NaN; the conversion table
// below expects no such output.
float halfToFloat(uint16_t h) {
    const int e = (h >> 10) & 31, m = h & 1023;
    const float v = e == 0 ? std::ldexp(static_cast<float>(m), -24) : std::ldexp(1.0f + m / 1024.0f, e - 15);
    return (h & 0x8000) ? -v : v;
}

// The mask is the fourth of the four half floats stored per texel.
float maskAt(const SkyImage& s, int x, int y) {
    return halfToFloat(s.skyTexels[(static_cast<size_t>(y) * s.width + x) * 4 + 3]);
}

void expectVecNear(Vec3 a, Vec3 b, float eps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// EXPECT is used because ASSERT needs a function returning void. After a failure the caller
// therefore still goes on with whatever s holds.
SkyImage process(const Panorama& p, float yaw = 0) {
    SkyImage s;
    std::string err;
    EXPECT_TRUE(processSky(p.w, p.h, p.rgb, yaw, s, err)) << err;
    return s;
}

// Overflow, infinities and NaN end at the largest finite half, 0x7BFF = 65504, with the sign kept
// for negative numbers. Values below the smallest normal half become a signed zero instead of a
// subnormal.
TEST(SkyImage, HalfFloatByTruncation) {
    struct Case {
        float in;
        uint16_t out;
    } cases[] = {
        {1.0f, 0x3C00},        {-2.0f, 0xC000},     {0.5f, 0x3800},          {70000.0f, 0x7BFF},
        {65504.0f, 0x7BFF},    {65535.0f, 0x7BFF},  {-1e9f, 0xFBFF},         {INFINITY, 0x7BFF},
        {-INFINITY, 0xFBFF},   {NAN, 0x7BFF},       {1e-5f, 0x0000},         {-1e-5f, 0x8000},
        {0.0f, 0x0000},        {-0.0f, 0x8000},     {6.103515625e-5f, 0x0400},  // smallest normal half
        {1.0f + 1.0f / 1024, 0x3C01},                                         // last kept mantissa bit
        {1.0f + 1.0f / 2048, 0x3C00},                                         // dropped, not rounded
        {1.0f - 1.0f / 65536, 0x3BFF},
    };
    for (const Case& c : cases) EXPECT_EQ(floatToHalf(c.in), c.out) << c.in;
}

// The chain halves the longer side, rounding down, until it reaches 1: 3 x 5 goes 5, 2, 1 and so
// has 3 levels.
TEST(SkyImage, MipCountIsFullChain) {
    EXPECT_EQ(skyMipCount(4096, 2048), 13);
    EXPECT_EQ(skyMipCount(1, 1), 1);
    EXPECT_EQ(skyMipCount(3, 5), 3);
    EXPECT_EQ(skyMipCount(512, 256), 10);
}

TEST(SkyImage, DirectionMapping) {
    // The image's centre column at the horizon looks along world -z; the top row straight up.
    expectVecNear(skyDirection(kPi / 2, 0, 0), Vec3(0, 0, -1), 1e-6f);
    // At the zenith the azimuth has no effect, so a nonzero phi must still give straight up.
    expectVecNear(skyDirection(0, 1.0f, 0), Vec3(0, 1, 0), 1e-6f);
    expectVecNear(skyDirection(kPi / 2, kPi / 2, 0), Vec3(1, 0, 0), 1e-6f);
    // Turning the sky by hdriYaw turns every direction by -hdriYaw about y.
    expectVecNear(skyDirection(kPi / 2, 0, kPi / 2), Vec3(-1, 0, 0), 1e-6f);
}

TEST(SkyImage, RidgeMaskAndPoleFilter) {
    Panorama p(512, 256, Panorama::kSky);
    p.ground(100, 0, 512);
    p.ground(60, 200, 215);  // a pole 15 columns wide standing above the ridge
    p.ground(40, 300, 316);  // a tower 16 columns wide: the median keeps it

    const float z = skyReferenceBrightness(p.w, p.h, p.rgb.data());
    EXPECT_NEAR(z, skyLum(0.3f, 0.5f, 1.0f), 1e-6f);
    const std::vector<int> raw = skyRidgeRows(p.w, p.h, p.rgb.data(), z);
    EXPECT_EQ(raw[0], 100);
    EXPECT_EQ(raw[207], 60);
    EXPECT_EQ(raw[310], 42);  // the scan starts 30 degrees from the zenith, row 256 / 6
    // The 15-column pole vanishes and the 16-column tower stays, which fits a median over 31
    // columns: 15 of 31 are outvoted, 16 are a majority. The loop ends at 280 to keep clear of the
    // tower at 300.
    const std::vector<int> smooth = smoothRidge(raw);
    for (int x = 0; x < 280; ++x) ASSERT_EQ(smooth[x], 100) << x;
    EXPECT_EQ(smooth[307], 42);
    EXPECT_EQ(smooth[308], 42);

    const SkyImage s = process(p);
    ASSERT_EQ(s.skyTexels.size(), static_cast<size_t>(512 * 256 * 4));
    // Column 207 lies inside the pole, whose raw ridge is row 60. A full mask at row 100 there
    // shows that the smoothed ridge is the one in use.
    for (int x : {0, 207, 511}) {
        EXPECT_EQ(maskAt(s, x, 0), 1.0f);
        EXPECT_EQ(maskAt(s, x, 100), 1.0f);  // (100 - 100 + 1) * 1200 / 256 > 1
        EXPECT_EQ(maskAt(s, x, 101), 0.0f);
        EXPECT_EQ(maskAt(s, x, 255), 0.0f);
    }
    // Colour channels carry the image.
    const uint16_t* t = &s.skyTexels[(static_cast<size_t>(10) * 512 + 5) * 4];
    EXPECT_EQ(t[0], floatToHalf(0.3f));
    EXPECT_EQ(t[1], floatToHalf(0.5f));
    EXPECT_EQ(t[2], floatToHalf(1.0f));
}

// When no column meets dark ground the ridge falls back to the middle row, 256 / 2 = 128, and the
// mask ends just below it.
TEST(SkyImage, NoTerrainKeepsHorizon) {
    Panorama p(512, 256, Panorama::kSky);
    const SkyImage s = process(p);
    for (int x : {0, 100, 511}) {
        EXPECT_EQ(maskAt(s, x, 128), 1.0f);
        EXPECT_EQ(maskAt(s, x, 129), 0.0f);
    }
}

TEST(SkyImage, SoftMaskEdgeOnTallImage) {
    // With H = 2400 the ridge row itself gets 1200 / 2400 = 0.5.
    Panorama p(256, 2400, Panorama::kSky);
    p.ground(1000, 0, 256);
    const SkyImage s = process(p);
    // One row above the ridge the ramp gives (1000 - 999 + 1) * 0.5 = 1. Both 1 and 0.5 are exact
    // in half precision, so equality can be tested.
    EXPECT_EQ(maskAt(s, 3, 999), 1.0f);
    EXPECT_EQ(maskAt(s, 3, 1000), 0.5f);
    EXPECT_EQ(maskAt(s, 3, 1001), 0.0f);
}

// The expected colours match an even blend of the cell's colour, scaled to a largest channel of 1,
// with (1, 0.95, 0.88): pure red gives (0 + 0.95) / 2 = 0.475 in green. The third case repeats the
// first with a yaw, which turns the direction but leaves the colour.
TEST(SkyImage, SunDirectionAndColour) {
    struct Case {
        int row, col;
        Vec3 colour;
        Vec3 expectColour;
        float yaw;
    } cases[] = {
        {32, 64, {50, 50, 50}, {1.0f, 0.975f, 0.94f}, 0},
        {20, 200, {80, 0, 0}, {1.0f, 0.475f, 0.44f}, 0},
        {32, 64, {50, 50, 50}, {1.0f, 0.975f, 0.94f}, 0.7f},
    };
    for (const Case& c : cases) {
        Panorama p(512, 256, Panorama::kSky);
        p.ground(100, 0, 512);
        p.cell(c.row, c.col, c.colour);
        const SkyImage s = process(p, c.yaw);
        // The sun is expected at the centre of its cell, hence the + 0.5: cell (32, 64) lies 45.7
        // degrees from the zenith at azimuth -89.3 degrees.
        const float theta = (c.row + 0.5f) * kPi / 128, phi = (c.col + 0.5f) * kTwoPi / 256 - kPi;
        expectVecNear(s.sunDir, skyDirection(theta, phi, c.yaw), 1e-5f);
        expectVecNear(s.sunColor, c.expectColour, 1e-6f);
        EXPECT_EQ(s.envIntensity, 1.0f);
    }
}

TEST(SkyImage, LowSunIsLifted) {
    // Cell row 60 is about 5 degrees above the horizon.
    Panorama p(512, 256, Panorama::kSky);
    p.cell(60, 128, {100, 100, 100});
    const SkyImage s = process(p);
    const float theta = 60.5f * kPi / 128, phi = 128.5f * kTwoPi / 256 - kPi;
    const Vec3 d = skyDirection(theta, phi, 0);
    ASSERT_LT(d.y, 0.12f);
    // Raising y while keeping x and z preserves the compass heading. Normalizing afterwards brings
    // y down slightly, to about 0.1196 here.
    const Vec3 lifted = normalize(Vec3(d.x, 0.12f, d.z));
    expectVecNear(s.sunDir, lifted, 1e-6f);
    EXPECT_NEAR(s.sunDir.length(), 1.0f, 1e-6f);
}

// The coefficients are scaled as irradiance / pi, so a uniform radiance comes back unchanged in
// sh[0] and the directional terms cancel.
TEST(SkyImage, UniformSkyIrradiance) {
    Panorama p(512, 256, Vec3(0.8f, 0.8f, 0.8f));
    const SkyImage s = process(p);
    expectVecNear(s.sh[0], Vec3(0.8f, 0.8f, 0.8f), 2e-3f);
    for (int i = 1; i < 9; ++i) expectVecNear(s.sh[i], Vec3(0, 0, 0), 2e-3f);
}

TEST(SkyImage, IrradianceOfBrightUpperHalf) {
    // Radiance 1 above the horizon, 0 below: the irradiance / pi is 1 facing up, 0 facing
    // down and 1/2 facing sideways; the step has no second band, so the fit is close.
    Panorama p(512, 256, Vec3(0, 0, 0));
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 512; ++x) p.set(x, y, {1, 1, 1});
    const SkyImage s = process(p);
    // Evaluates the nine-term polynomial for a unit normal; the basis constants are already folded
    // into the coefficients, and this order of terms is the layout of sh. The picture is grey, so
    // one channel is enough.
    auto eval = [&](Vec3 n) {
        const Vec3* c = s.sh;
        return c[0].x + c[1].x * n.y + c[2].x * n.z + c[3].x * n.x + c[4].x * n.x * n.y + c[5].x * n.y * n.z +
               c[6].x * (3 * n.z * n.z - 1) + c[7].x * n.x * n.z + c[8].x * (n.x * n.x - n.y * n.y);
    };
    EXPECT_NEAR(eval({0, 1, 0}), 1.0f, 0.01f);
    EXPECT_NEAR(eval({0, -1, 0}), 0.0f, 0.01f);
    EXPECT_NEAR(eval({1, 0, 0}), 0.5f, 0.01f);
}

TEST(SkyImage, HotSpotsAreClippedInIrradiance) {
    Panorama dim(512, 256, Vec3(0.5f, 0.5f, 0.5f));
    Panorama hot = dim;
    // Unclipped, this single cell would add about 2 to the mean radiance, far beyond the tolerance
    // of 0.01.
    hot.cell(30, 30, {60000, 60000, 60000});
    const SkyImage a = process(dim), b = process(hot);
    // The sun cell counts at most 6 x the average: the ambient barely moves.
    EXPECT_NEAR(b.sh[0].x, a.sh[0].x, 0.01f);
}

// These sizes are smaller than the 256 x 128 block grid or do not divide evenly into it, so blocks
// can be empty or uneven.
TEST(SkyImage, TinyPanoramasStayInBounds) {
    for (auto [w, h] : {std::pair{1, 1}, {2, 1}, {1, 2}, {3, 2}, {7, 5}, {31, 9}, {255, 127}, {300, 100}}) {
        Panorama p(w, h, Panorama::kSky);
        p.ground(h / 2, 0, w);
        // Painted last: in a one-row image h / 2 is 0, the ground covers everything, and this
        // texel must still stand out.
        p.set(w - 1, 0, {9, 9, 9});
        SkyImage s;
        std::string err;
        ASSERT_TRUE(processSky(w, h, p.rgb, 0, s, err)) << w << "x" << h;
        EXPECT_EQ(s.skyTexels.size(), static_cast<size_t>(w) * h * 4);
        EXPECT_NEAR(s.sunDir.length(), 1.0f, 1e-5f);
        for (const Vec3& c : s.sh) EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z));
        EXPECT_TRUE(std::isfinite(s.sunColor.x));
    }
}

TEST(SkyImage, BadSizesFailAndLeaveResultAlone) {
    SkyImage s;
    // A marker value that a rejected call must leave in place.
    s.skyMips = 7;
    std::string err;
    // Twelve floats are exactly enough for 2 x 2. The same buffer is too short for 2 x 3 and 4 x
    // 2, so those calls fail on the length alone.
    std::vector<float> four(4 * 3, 1.0f);
    EXPECT_FALSE(processSky(0, 4, four, 0, s, err));
    EXPECT_EQ(err, "could not read the sky image (assets\\alps_field_4k.hdr)");
    EXPECT_FALSE(processSky(2, -2, four, 0, s, err));
    EXPECT_FALSE(processSky(2, 3, four, 0, s, err));
    EXPECT_FALSE(processSky(4, 2, four, 0, s, err));
    EXPECT_EQ(s.skyMips, 7);
    EXPECT_TRUE(s.skyTexels.empty());
    EXPECT_TRUE(processSky(2, 2, four, 0, s, err));
}

}  // namespace
