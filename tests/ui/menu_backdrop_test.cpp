#include "ui/menu_backdrop.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/run_state.h"
#include "drawn_text.h"

namespace {
struct BackdropTest : ::testing::Test {
    HeadlessUi screen;
    int savedLogo = logoImage;
    void SetUp() override {
        labelGlyphs(*screen.g);
        logoImage = -1;  // no picture: the drawn logo
    }
    void TearDown() override { logoImage = savedLogo; }
    auto quadsIn(uint32_t rgb, float alpha) { return drawnQuads(*screen.g, rgb, alpha); }
};
}  // namespace

TEST_F(BackdropTest, LeftPanelEdgeAndHatchingOnAFullHdWindow) {
    menuBackdrop(1);
    // The lime edge line runs from x = 714 at the top to 588 at the bottom (P = 650).
    auto edge = quadsIn(0xCDFF32, 0.75f);
    ASSERT_EQ(edge.size(), 1u);
    EXPECT_FLOAT_EQ(edge[0][0].x, 712);
    EXPECT_FLOAT_EQ(edge[0][1].x, 715);
    EXPECT_FLOAT_EQ(edge[0][3].y, 1080);
    EXPECT_FLOAT_EQ(edge[0][3].x, 586);
    auto hatching = quadsIn(0xF3F6F8, 0.018f);
    ASSERT_FALSE(hatching.empty());
    EXPECT_FLOAT_EQ(hatching.back()[0].x, 546);  // k = 546 is the last that fits P - 80u
    EXPECT_EQ(hatching.size(), 12u);
    // The bottom shade's last band ends on the window's bottom edge.
    auto bands = quadsIn(0x03070C, 0.6f);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_FLOAT_EQ(bands[0][2].y, 1080);
    EXPECT_TRUE(shows(drawnTexts(*screen.g), "KESTREL"));
}

TEST_F(BackdropTest, PanelWidthFollowsNarrowWindows) {
    for (auto [w, p] : {std::pair{1280, 650.0f}, std::pair{1024, 522.24f}}) {
        screen.g->clientW = w;
        screen.frame(0, 0, false, false);
        menuBackdrop(1);
        auto edge = quadsIn(0xCDFF32, 0.75f);
        ASSERT_EQ(edge.size(), 1u);
        EXPECT_NEAR(edge[0][0].x, p + 62, 1e-3f) << w;
    }
}

TEST_F(BackdropTest, DrawnLogoWithoutThePicture) {
    drawLogo(100, 200, 2);
    std::vector<DrawnText> texts = drawnTexts(*screen.g);
    const DrawnText* kestrel = findText(texts, "KESTREL");
    const DrawnText* vox = findText(texts, "VOX");
    ASSERT_TRUE(kestrel && vox);
    EXPECT_FLOAT_EQ(kestrel->x, 100 + 170);
    EXPECT_FLOAT_EQ(kestrel->y, 200 - 6);
    EXPECT_FLOAT_EQ(kestrel->size, 136);
    EXPECT_FLOAT_EQ(vox->x, kestrel->x + 7 * 68);
    EXPECT_TRUE(sameRgb(vox->colour, 0xCDFF32));
    EXPECT_EQ(quadsIn(0xCDFF32, 1).size(), 1u);  // the first bar; the others are fainter
}
