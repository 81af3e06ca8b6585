#include "online/tournament_card.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "online/art_cache.h"
#include "online/tournament.h"
#include "tests/online/art_cache_reset.h"
#include "tests/ui/drawn_text.h"

namespace {
struct TournamentCardTest : ::testing::Test {
    HeadlessUi screen;
    void SetUp() override {
        labelGlyphs(*screen.g);
        resetArtCache();
    }
    void TearDown() override { resetArtCache(); }
    auto quadsIn(uint32_t rgb, float alpha) { return drawnQuads(*screen.g, rgb, alpha); }
};
}  // namespace

TEST_F(TournamentCardTest, EventCardShowsTheInitialUntilTheArtArrives) {
    Tournament t;
    t.name = "Frost Cup";
    drawEventCard(t, 10, 20, 300, 200);
    std::vector<DrawnText> texts = drawnTexts(*screen.g);
    const DrawnText* initial = findText(texts, "F");
    ASSERT_NE(initial, nullptr);
    EXPECT_FLOAT_EQ(initial->size, 84);
    EXPECT_FLOAT_EQ(initial->y, 80);
    EXPECT_FLOAT_EQ(initial->x, 160 - 21);
    EXPECT_TRUE(sameRgb(initial->colour, 0xFFC653));
    EXPECT_FLOAT_EQ(initial->colour.w, 0.35f);

    // Once the online client has the art, it fills the card instead (no GL here: the image
    // index is out of range, so only the lookup is seen). Both pictures are held, so nothing
    // is downloaded, and the one the card asks for is marked as shown.
    std::string asked;
    constexpr uint64_t kNotShown = std::numeric_limits<uint64_t>::max();
    t.hasArt = t.hasLogo = true;
    for (const char* image : {"art", "logo"}) {
        std::string key = artKey(t, image);
        artCache.textures[key] = 90;
        artCache.requested[key] = true;
        artCache.held[key].shown = kNotShown;
    }
    screen.frame(0, 0, false, false);
    drawEventCard(t, 10, 20, 300, 200);
    for (const char* image : {"art", "logo"})
        if (artCache.held[artKey(t, image)].shown != kNotShown) asked += image;
    EXPECT_EQ(asked, "art");
    resetArtCache();
    t.hasArt = t.hasLogo = false;

    screen.frame(0, 0, false, false);
    t.name.clear();
    drawEventCard(t, 10, 20, 300, 200);
    EXPECT_TRUE(drawnTexts(*screen.g).empty());
    EXPECT_EQ(quadsIn(0xD8102A, 1).size(), 2u);  // the first colour as the base, in two bands
}
