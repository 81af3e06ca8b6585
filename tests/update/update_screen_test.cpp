/*
 * Checks the update screen without a GPU, first as words and then as geometry. The texts are
 * compared directly for each state and byte count, while the bar is judged from the vertices
 * screenUpdate() leaves in a headless renderer, where colour tells which quad is what. The drawing
 * tests work on the globals race.gfx, keyArtImage and logoImage, so what they set there matters to
 * whatever runs after them in the same process.
 */
#include "update/update_screen.h"

#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.h"

TEST(UpdateScreen, TextsFollowTheState) {
    struct Case {
        const char* what;
        int state;
        float fraction;
        uint32_t received, expected;
        float speed;
        UpdateScreenTexts want;
    };
    // Megabytes are decimal and rounded: 1292000 bytes show as 1.3. The percentage stops at 99%
    // until state 5, even with every byte in, and state 5 shows 100% even for a fraction of 0.999.
    const Case cases[] = {
        {"size not known yet", 3, 0, 0, 0, 0, {"PREPARING", "", "0%", "ESC    /    CANCEL AND EXIT"}},
        {"downloading", 3, 0.68f, 1292000, 1900000, 4800000,
         {"DOWNLOADING", "1.3 / 1.9 MB    |    4.8 MB/s", "68%", "ESC    /    CANCEL AND EXIT"}},
        {"every byte in, not yet checked", 3, 1, 1900000, 1900000, 0,
         {"DOWNLOADING", "1.9 / 1.9 MB    |    0.0 MB/s", "99%", "ESC    /    CANCEL AND EXIT"}},
        {"verifying", 4, 1, 1900000, 1900000, 2500000,
         {"VERIFYING FILES", "1.9 / 1.9 MB    |    2.5 MB/s", "99%", "ESC    /    CANCEL AND EXIT"}},
        {"staged", 5, 1, 1900000, 1900000, 2500000,
         {"RESTARTING", "1.9 / 1.9 MB    |    2.5 MB/s", "100%", "UPDATE VERIFIED"}},
        {"staged from a reused block", 5, 0.999f, 5, 6, 0, {"RESTARTING", "0.0 / 0.0 MB    |    0.0 MB/s", "100%", "UPDATE VERIFIED"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateScreenTexts t = updateScreenTexts(c.state, c.fraction, c.received, c.expected, c.speed);
        EXPECT_EQ(t.status, c.want.status);
        EXPECT_EQ(t.counter, c.want.counter);
        EXPECT_EQ(t.percent, c.want.percent);
        EXPECT_EQ(t.bottomLeft, c.want.bottomLeft);
    }
    EXPECT_EQ(updateBuildLine(11), "BUILD 10    TO    11");
}

namespace {
bool sameRgb(const UiVertex& v, float r, float g, float b) {
    return std::abs(v.r - r) < 1e-4f && std::abs(v.g - g) < 1e-4f && std::abs(v.b - b) < 1e-4f;
}
}  // namespace

TEST(UpdateScreen, BarLightsItsShareAndTheCounterNeedsASize) {
    HeadlessUi ui(1440, 1080);  // u = 1
    keyArtImage = -1;
    logoImage = -1;
    struct Case {
        float fraction;
        uint32_t expected;
        int litSegments;
        float lastShare;
    } cases[] = {{0.68f, 1900000, 55, 0.4f}, {0, 0, 0, 0}, {1, 1900000, 80, 1}};
    // 0.68 of 80 segments is 54.4: 54 full ones and a 55th drawn to 0.4 of its width.
    for (const Case& c : cases) {
        ui.g->uiVerts.clear();
        screenUpdate(3, 2, 11, c.fraction, uint32_t(c.fraction * float(c.expected)), c.expected, 1e6f);
        const auto& v = ui.g->uiVerts;
        int lit = 0;
        float share = 0;
        bool counter = false;
        // Each quad takes six vertices, and its first one is enough to tell the colour.
        for (size_t q = 0; q + 5 < v.size(); q += 6) {
            // The colour shifts with the segment's index, so the loop looks for the colour of the
            // next segment due. This counts correctly only while segments are drawn from left to
            // right. share is overwritten each time and ends as that of the last lit one.
            if (sameRgb(v[q], 0.569f + 0.004069f * float(lit), 0.867f + 0.001667f * float(lit),
                        0.145f + 0.003039f * float(lit))) {
                // Segment i spans (W - 185) / 80 - 4 at its foot.
                share = (v[q + 2].x - v[q + 5].x) / ((1440.0f - 185) / 80 - 4);
                ++lit;
            }
            if (sameRgb(v[q], 0.698f, 0.769f, 0.835f)) counter = true;
        }
        EXPECT_EQ(lit, c.litSegments) << c.fraction;
        if (lit) {
            EXPECT_NEAR(share, c.lastShare, 1e-3) << c.fraction;
        }
        EXPECT_EQ(counter, c.expected != 0) << c.fraction;
    }
}

// Before the renderer is up (or where it could not start) the screen draws nothing and loads
// nothing, not even into a renderer that exists but is not the race's.
TEST(UpdateScreen, NothingWithoutARenderer) {
    HeadlessUi ui;
    // Kept and put back at the end, because these globals outlive the test.
    const int keyArt = keyArtImage, logo = logoImage;
    keyArtImage = logoImage = -2;  // not loaded yet
    race.gfx = nullptr;
    screenUpdate(3, 0, 11, 0.5f, 1, 2, 3);
    race.gfx = ui.g.get();
    EXPECT_EQ(keyArtImage, -2);
    EXPECT_EQ(logoImage, -2);
    EXPECT_TRUE(ui.g->uiVerts.empty());
    EXPECT_TRUE(ui.g->uiBatches.empty());
    EXPECT_TRUE(ui.g->cpuTextures.empty());
    keyArtImage = keyArt;
    logoImage = logo;
}
