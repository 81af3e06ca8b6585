// Downloaded pictures brought down to what the screens show: the size that still covers the
// box, area-averaged pixels, and transparent pixels that lend no colour.
#include "online/art_scale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {
std::vector<uint8_t> filled(int w, int h, uint32_t rgba) {
    std::vector<uint8_t> p(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(rgba >> (24 - 8 * (i % 4)));
    return p;
}
}  // namespace

TEST(ArtScale, ShrinksToTheSmallestSizeThatCoversTheBox) {
    struct Case {
        int w, h, boxW, boxH, wantW, wantH;
    } cases[] = {
        {1024, 1024, 510, 540, 540, 540},  // the taller need decides
        {1024, 512, 500, 200, 500, 250},
        {700, 700, 147, 147, 147, 147},
        {3, 3, 2, 2, 2, 2},        // a share of a pixel
        {100, 50, 200, 10, 100, 50},  // already narrower than the box: kept
        {64, 64, 64, 64, 64, 64},
        {4096, 1, 1, 1, 4096, 1},  // as low as the box already
        {8, 8, 0, 0, 8, 8},        // no box: kept whole
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> p = filled(c.w, c.h, 0x40A0E0FF);
        int w = c.w, h = c.h;
        shrinkToCover(p, w, h, c.boxW, c.boxH);
        EXPECT_EQ(w, c.wantW) << c.w << "x" << c.h << " to " << c.boxW << "x" << c.boxH;
        EXPECT_EQ(h, c.wantH) << c.w << "x" << c.h << " to " << c.boxW << "x" << c.boxH;
        ASSERT_EQ(p.size(), size_t(w) * size_t(h) * 4);
        // One colour stays exactly that colour, whatever the shares.
        EXPECT_EQ(p, filled(w, h, 0x40A0E0FF)) << c.w << "x" << c.h;
    }
}

TEST(ArtScale, PixelsAreAreaAveragesAndTransparentOnesLendNoColour) {
    // A black and white checker of single pixels halves to an even grey.
    std::vector<uint8_t> checker;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t v = (x + y) & 1 ? 255 : 0;
            checker.insert(checker.end(), {v, v, v, 255});
        }
    int w = 4, h = 4;
    shrinkToCover(checker, w, h, 2, 2);
    ASSERT_EQ(w, 2);
    EXPECT_EQ(checker, filled(2, 2, 0x808080FF));

    // Opaque red beside clear black: red at half cover, not a dark red.
    std::vector<uint8_t> edge = {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0};
    w = 2, h = 2;
    shrinkToCover(edge, w, h, 1, 1);
    ASSERT_EQ(w, 1);
    EXPECT_EQ(edge, (std::vector<uint8_t>{255, 0, 0, 128}));

    // Nothing but clear pixels stays clear.
    std::vector<uint8_t> clear = filled(4, 4, 0xFFFFFF00);
    w = h = 4;
    shrinkToCover(clear, w, h, 1, 1);
    EXPECT_EQ(clear, (std::vector<uint8_t>{0, 0, 0, 0}));
}
