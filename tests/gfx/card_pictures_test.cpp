// A far card's view as the atlas keeps it: boxed down from the view as drawn, its colours from
// the covered pixels alone, and every mip level with as much passing the half-way cut as the
// full-size picture.
#include "gfx/card_pictures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Drawn {
    int w, h;
    std::vector<uint8_t> colour, shape, look;
    Drawn(int width, int height) : w(width), h(height) {
        colour.assign(size_t(w) * size_t(h) * 4, 0);
        shape.assign(colour.size(), 0);
        look.assign(colour.size(), 0);
    }
    // A covered pixel: its colour, a shape and a look.
    void cover(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
        colour[i] = r, colour[i + 1] = g, colour[i + 2] = b, colour[i + 3] = 255;
        shape[i] = 128, shape[i + 1] = 128, shape[i + 2] = 255, shape[i + 3] = 100;
        look[i] = 200, look[i + 1] = 255, look[i + 2] = 255, look[i + 3] = 255;
    }
    // The same pattern for every picture below: a spray of lone covered pixels on the left (a
    // sixth of each 2 x 2 block at best, red), solid on the right (green).
    void sprayAndSolid() {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (x >= w / 2) cover(x, y, 0, 200, 0);
                else if (x % 3 == 0 && y % 2 == 0) cover(x, y, 255, 0, 0);
            }
    }
};

// The share of a level's pixels whose channel passes the half-way cut.
double passing(const std::vector<uint8_t>& px, int channel) {
    size_t n = 0;
    for (size_t i = size_t(channel); i < px.size(); i += 4) n += px[i] >= 128;
    return double(n) / double(px.size() / 4);
}

}  // namespace

TEST(CardPictures, EveryLevelDownToOnePixelKeepsTheCoveredColourAndAsMuchCoverage) {
    // 64 x 128 drawn at twice the size.
    Drawn d(128, 256);
    d.sprayAndSolid();
    CardPicture pic = cardPicture(d.colour, d.shape, d.look, d.w, d.h, 2);
    ASSERT_EQ(pic.levels.size(), 8u);
    EXPECT_EQ(pic.levels[0].width, 64);
    EXPECT_EQ(pic.levels[0].height, 128);
    EXPECT_EQ(pic.levels.back().width, 1);
    EXPECT_EQ(pic.levels.back().height, 1);
    const double full = passing(pic.levels[0].colour, 3);
    EXPECT_NEAR(full, 0.5, 0.01) << "the solid half passes; the spray's blocks stay under half";
    for (size_t l = 1; l + 2 < pic.levels.size(); ++l) {
        const CardLevel& lv = pic.levels[l];
        EXPECT_NEAR(passing(lv.colour, 3), full, 0.1) << l;
        // No pixel, covered or not, takes the empty background's black.
        for (int y = 0; y < lv.height; ++y)
            for (int x = 0; x < lv.width; ++x) {
                const size_t i = (size_t(y) * size_t(lv.width) + size_t(x)) * 4;
                EXPECT_GT(int(lv.colour[i]) + int(lv.colour[i + 1]), 150) << l << " " << x << " " << y;
                EXPECT_EQ(lv.shape[i + 2], 255) << "the normal of what is covered";
                EXPECT_EQ(lv.look[i], 200) << "the roughness of what is covered";
            }
    }
}

TEST(CardPictures, ACoverageAloneKeepsAsMuchPassingTheCutAtEveryLevel) {
    Drawn d(128, 256);
    d.sprayAndSolid();
    const std::vector<CoverageLevel> levels = coveragePicture(d.look, 3, d.w, d.h, 2);
    ASSERT_EQ(levels.size(), 8u);
    auto passingCover = [](const CoverageLevel& l) {
        size_t n = 0;
        for (uint8_t c : l.cover) n += c >= 128;
        return double(n) / double(l.cover.size());
    };
    EXPECT_EQ(levels[0].cover.size(), 64u * 128u);
    EXPECT_NEAR(passingCover(levels[0]), 0.5, 0.01);
    for (size_t l = 1; l + 2 < levels.size(); ++l) EXPECT_NEAR(passingCover(levels[l]), 0.5, 0.1) << l;
    EXPECT_TRUE(coveragePicture(d.look, 4, d.w, d.h, 2).empty());
    EXPECT_TRUE(coveragePicture(d.look, 3, d.w, d.h + 2, 2).empty());
}

TEST(CardPictures, APictureWithoutEnoughPixelsMakesNoLevels) {
    Drawn d(4, 4);
    EXPECT_TRUE(cardPicture(d.colour, d.shape, d.look, 4, 8, 2).levels.empty());
    EXPECT_TRUE(cardPicture(d.colour, d.shape, d.look, 4, 4, 0).levels.empty());
    EXPECT_EQ(cardPicture(d.colour, d.shape, d.look, 4, 4, 2).levels.size(), 2u);
    // Nothing covered: no coverage anywhere, and nothing is raised into view.
    for (const CardLevel& l : cardPicture(d.colour, d.shape, d.look, 4, 4, 2).levels)
        EXPECT_EQ(passing(l.colour, 3), 0);
}
