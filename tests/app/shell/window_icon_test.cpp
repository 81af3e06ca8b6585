#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/assets.h"
#include "app/shell/window_icon.h"
#include "platform/files.h"

namespace {
// A wide picture: a green mark at x 10..29, a gap, then white lettering from x 60 on.
std::vector<uint8_t> wordmark(int w, int h) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4, 0);
    auto fill = [&](int x0, int x1, int y0, int y1, uint8_t r, uint8_t g, uint8_t b) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
                p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
            }
    };
    fill(10, 30, 5, 45, 0, 255, 0);
    fill(60, 190, 5, 45, 255, 255, 255);
    return px;
}
}  // namespace

TEST(WindowIcon, TheLogosOpeningMarkCentredInATransparentSquare) {
    const int w = 200, h = 50, side = 8;
    std::vector<uint8_t> icon = windowIconFromLogo(wordmark(w, h), w, h, side);
    ASSERT_EQ(icon.size(), size_t(side * side * 4));
    // The 20 x 40 mark stands in a 40 x 40 square: the middle columns are the mark, opaque
    // and pure green (no white from the lettering, no grey from the background), the outer
    // columns transparent.
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const uint8_t* p = &icon[size_t(y * side + x) * 4];
            bool inside = x >= 2 && x < 6;
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(p[3], inside ? 255 : 0);
            if (inside) {
                EXPECT_EQ(p[0], 0);
                EXPECT_EQ(p[1], 255);
            }
        }
    }
    EXPECT_TRUE(windowIconFromLogo({}, 0, 0, side).empty());
    EXPECT_TRUE(windowIconFromLogo(std::vector<uint8_t>(16), 4, 4, 0).empty());
    // All clear: the whole picture, and nothing opaque comes of it.
    std::vector<uint8_t> clear = windowIconFromLogo(std::vector<uint8_t>(size_t(w) * h * 4, 0), w, h, side);
    ASSERT_EQ(clear.size(), size_t(side * side * 4));
    for (size_t i = 3; i < clear.size(); i += 4) EXPECT_EQ(clear[i], 0);
}

TEST(WindowIcon, TheBuiltInLogoGivesAMarkThatFillsTheIcon) {
    std::string bytes;
    if (!plat::readFile(KV_ASSET_DIR "/logo.png", bytes)) GTEST_SKIP() << "the generated assets are not in " KV_ASSET_DIR;
    std::vector<uint8_t> logo;
    int w = 0, h = 0;
    ASSERT_TRUE(decodeImage(bytes, logo, w, h));
    std::vector<uint8_t> icon = windowIconFromLogo(logo, w, h, kWindowIconSide);
    ASSERT_EQ(icon.size(), size_t(kWindowIconSide * kWindowIconSide * 4));
    int opaque = 0;
    for (size_t i = 3; i < icon.size(); i += 4) opaque += icon[i] > 128;
    // The slanted bars cover a good part of their square, not a thin strip of lettering.
    EXPECT_GT(opaque, kWindowIconSide * kWindowIconSide / 5);
}
