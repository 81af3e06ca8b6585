/*
 * Draws the performance overlay headless and reads the result back from its vertices and texts:
 * the frame time graph, the connection area and the timing line. The tests feed it through globals
 * such as frameStep, frameStats and onlineView, which SetUp and TearDown put back to known values.
 * Each call of overlay() draws one frame and adds one bar to the graph, so the number of calls
 * matters in the graph test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/frame_timing.h"
#include "app/run_state.h"
#include "drawn_text.h"
#include "ui/online_view.h"
#include "ui/screens.h"
#include "ui/ui_shared.h"
#include "ui/ui_state.h"

namespace {
struct PerfOverlayTest : ::testing::Test {
    HeadlessUi screen;
    bool savedInteractive = interactiveRun;
    void SetUp() override {
        labelGlyphs(*screen.g);
        ui = UiState{};
        onlineView = OnlineView{};
        playOffline = false;
        // A run that is not interactive shows OFFLINE whatever the connection, which would hide
        // the other ping texts.
        interactiveRun = true;
        frameStats = FrameStats{};
    }
    void TearDown() override {
        interactiveRun = savedInteractive;
        onlineView = OnlineView{};
        playOffline = false;
        ui = UiState{};
        frameStep = 1.0f / 60;
    }
    std::vector<DrawnText> overlay() {
        screen.frame(0, 0, false, false);
        drawPerfOverlay();
        return drawnTexts(*screen.g);
    }
    // The graph's bars: quads standing on y = 116 (u = 1), in drawing order.
    struct Bar {
        float x, h;
        Vec4 colour;
    };
    std::vector<Bar> bars() {
        std::vector<Bar> out;
        const std::vector<UiVertex>& v = screen.g->uiVerts;
        // A quad is six vertices, the first at its top and the sixth at its bottom. A negative u
        // marks a flat quad rather than a glyph, and alpha 0.8 tells the bars from other quads
        // that end on the same line.
        for (size_t i = 0; i + 6 <= v.size(); i += 6)
            if (std::fabs(v[i + 5].y - 116) < 1e-3f && v[i].u < 0 && v[i].y < 116 && v[i].a == 0.8f)
                out.push_back({v[i].x, 116 - v[i].y, {v[i].r, v[i].g, v[i].b, v[i].a}});
        return out;
    }
};
}  // namespace

TEST_F(PerfOverlayTest, GraphShowsTheFramesSinceItWasOnOldestFirstAndColoursByFrameTime) {
    frameStep = 0.040f;
    overlay();
    std::vector<Bar> one = bars();
    ASSERT_EQ(one.size(), 1u);
    // Comes to 1546. The graph has 96 places over 340 pixels, so the newest bar, in place 95,
    // starts at about 1882.5.
    float left = 1920 - 372 - 18 + 16;
    EXPECT_FLOAT_EQ(one[0].x, left + 95 * 340 / 96.0f);  // the newest frame stands at the right end
    EXPECT_FLOAT_EQ(one[0].h, 18);  // over 33.3 ms: full height
    EXPECT_TRUE(sameRgb(one[0].colour, 0xFF4E38));

    frameStep = 0.016f;
    overlay();
    std::vector<Bar> two = bars();
    ASSERT_EQ(two.size(), 2u);
    // The older frame has moved one place to the left, from 95 to 94, to make room for the new
    // one.
    EXPECT_FLOAT_EQ(two[0].x, left + 94 * 340 / 96.0f);
    // Below the cap the height is in proportion to the time: 16 / 33.3 of 18 pixels is about 8.6,
    // where 40 ms would have given 21.6 and was cut to 18.
    EXPECT_NEAR(two[1].h, 16 / 33.3f * 18, 1e-3f);  // just under the 16.7 ms line
    EXPECT_TRUE(sameRgb(two[1].colour, 0x7DFF9A));

    frameStep = 0.005f;
    // Exactly as many frames as the graph holds, so a single bar left from the 40 or 16 ms frames
    // would fail the colour check.
    for (int i = 0; i < 96; ++i) overlay();
    std::vector<Bar> full = bars();
    ASSERT_EQ(full.size(), 96u);
    for (const Bar& b : full) EXPECT_TRUE(sameRgb(b.colour, 0xCDFF32));  // the old frames scrolled out
}

TEST_F(PerfOverlayTest, PingAreaSaysWhatIsKnownAboutTheConnection) {
    struct Case {
        bool interactive, offline, signedIn;
        // Negative while nothing has been measured yet.
        float ping;
        const char* shown;
        int litBars;
        // Compared for lit bars alone, so it stays 0 in the rows without any.
        uint32_t colour;
    };
    // The first four rows have no figure to show. Offline play and a run that is not interactive
    // both win over a ping of 45 that is already known. In the rest, fewer bars light as the ping
    // grows: four at 20, three at 45, two at 135, one at 200.
    const Case cases[] = {
        {true, false, false, -1, "NOT SIGNED IN", 0, 0},
        {true, false, true, -1, "MEASURING", 0, 0},
        {true, true, true, 45, "OFFLINE", 0, 0},
        {false, false, true, 45, "OFFLINE", 0, 0},
        {true, false, true, 45.4f, "45", 3, 0xCDFF32},
        {true, false, true, 135, "135", 2, 0xFF4E38},
        {true, false, true, 20, "20", 4, 0xCDFF32},
        {true, false, true, 200, "200", 1, 0xFF4E38},
    };
    for (const Case& c : cases) {
        interactiveRun = c.interactive;
        playOffline = c.offline;
        onlineView.status.signedIn = c.signedIn;
        onlineView.status.pingMs = c.ping;
        std::vector<DrawnText> texts = overlay();
        EXPECT_TRUE(findText(texts, c.shown) != nullptr) << c.shown;
        // The unit appears just when there is a number for it to follow.
        EXPECT_EQ(findText(texts, "MS PING") != nullptr, c.litBars > 0) << c.shown;
        // The four signal bars stand on y = 60.
        int lit = 0;
        const std::vector<UiVertex>& v = screen.g->uiVerts;
        // Bars count as lit at full alpha; fainter quads on the same line are passed over.
        for (size_t i = 0; i + 6 <= v.size(); i += 6)
            if (std::fabs(v[i + 5].y - 60) < 1e-3f && v[i].u < 0 && v[i].a == 1) {
                ++lit;
                EXPECT_TRUE(sameRgb({v[i].r, v[i].g, v[i].b, 1}, c.colour)) << c.shown;
            }
        EXPECT_EQ(lit, c.litBars) << c.shown;
    }
}

TEST_F(PerfOverlayTest, TimingLineEndsWithDxrOnlyWhileHardwareRayTracingRuns) {
    // Each input has more digits than the overlay shows, so rounding is checked as well: 58.4
    // becomes 58, 17.12 becomes 17.1, 24.6 becomes 25 and 1.26 becomes 1.3.
    frameStats.fps = 58.4f;
    frameStats.avgMs = 17.12f;
    frameStats.worstMs = 24.6f;
    frameStats.updateMs = 1.26f;
    // This is the value shown after GPU; the one after CPU comes from frameStats.updateMs.
    screen.g->cpuFrameMs = 8.04f;
    std::vector<DrawnText> texts = overlay();
    EXPECT_TRUE(findText(texts, "58") != nullptr);
    EXPECT_TRUE(sameRgb(findText(texts, "58")->colour, 0x7DFF9A));
    EXPECT_TRUE(findText(texts, "17.1 MS  \x7f  WORST 25  \x7f  GPU 8.0  \x7f  CPU 1.3") != nullptr);
    // The same figures drawn again with the flag set, so the ending is the one difference expected
    // in the line.
    screen.g->hwRtActive = 1;
    EXPECT_TRUE(shows(overlay(), "17.1 MS  \x7f  WORST 25  \x7f  GPU 8.0  \x7f  CPU 1.3  \x7f  DXR"));
}
