#include "ui/option_rows.h"

#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.h"

namespace {
std::vector<std::string> numbered(int n, const char* last) {
    std::vector<std::string> o;
    for (int i = 0; i < n - 1; ++i) o.push_back(std::to_string(i));
    o.push_back(last);
    return o;
}

// One row at (0, 100), 1000 wide, 80 units high at u = 1: the control spans x 512 to 952
// and y 113 to 159; its choices are recorded in calls.
struct OneRow {
    HeadlessUi ui;
    std::vector<int> calls;
    std::vector<OptionRow> rows;
    OneRow(std::vector<std::string> options, int index, bool enabled = true) {
        rows.push_back(OptionRow{"Row", std::move(options), index, [this](int i) { calls.push_back(i); }, enabled});
    }
    bool run(float mx, float my, bool down, bool clicked, float t = 10) {
        ui.frame(mx, my, down, clicked);
        return optionRows(rows, 0, 100, 1000, 80, 0, 1080, t);
    }
};
}  // namespace

TEST(OptionRows, KindFollowsTheOptions) {
    HeadlessUi ui;
    struct Case {
        std::vector<std::string> options;
        OptionKind kind;
    } cases[] = {
        {{"Off", "On"}, OptionKind::Switch},
        {{"On", "Off"}, OptionKind::Segments},
        {{"OFF", "ON"}, OptionKind::Segments},
        {numbered(11, "100%"), OptionKind::Slider},
        {numbered(11, "99%"), OptionKind::Cycler},
        {numbered(6, "x"), OptionKind::Cycler},
        {{"Low", "High"}, OptionKind::Segments},
        {{"A very long option text", "B"}, OptionKind::Cycler},  // too wide for its segment
    };
    for (const Case& c : cases) EXPECT_EQ(optionKind(c.options, 20, 100), c.kind) << c.options[0];
}

TEST(OptionRows, SwitchFlipsOnAPressAnywhereOnTheRow) {
    OneRow r({"Off", "On"}, 0);
    EXPECT_FALSE(r.run(200, 130, false, false));
    EXPECT_STREQ(hoveredOptionLabel, "Row");
    EXPECT_TRUE(r.run(200, 130, true, true));
    EXPECT_EQ(r.calls, std::vector<int>{1});
    r.rows[0].index = 1;
    r.run(200, 130, true, true);
    EXPECT_EQ(r.calls, (std::vector<int>{1, 0}));
}

TEST(OptionRows, SliderDragKeepsGoingOutsideTheZone) {
    OneRow r(numbered(11, "100%"), 5);
    r.run(700, 130, true, true);  // press in the zone: (700 - 512) / 348 -> 5, no change
    EXPECT_TRUE(r.calls.empty());
    r.run(-300, 900, true, false);  // far left and below, still held
    r.run(3000, 900, true, false);  // far right
    EXPECT_EQ(r.calls, (std::vector<int>{0, 10}));
    r.run(3000, 900, false, false);  // released: the drag ends
    r.run(-300, 900, true, false);
    EXPECT_EQ(r.calls.size(), 2u);
    EXPECT_EQ(optionDrag, 0u);
}

TEST(OptionRows, CyclerWrapsBothWays) {
    OneRow r(numbered(13, "last"), 12);
    r.run(930, 130, true, true);  // right arrow at the last option
    r.rows[0].index = 0;
    r.run(530, 130, true, true);  // left arrow at the first
    EXPECT_EQ(r.calls, (std::vector<int>{0, 12}));
}

TEST(OptionRows, SegmentsIgnoreTheSelectedOne) {
    OneRow r({"On", "Off"}, 0);
    r.run(600, 130, true, true);  // segment 0 is already selected
    EXPECT_TRUE(r.calls.empty());
    EXPECT_TRUE(r.run(800, 130, true, true));
    EXPECT_EQ(r.calls, std::vector<int>{1});
}

TEST(OptionRows, DisabledRowCallsNothing) {
    for (auto options : {std::vector<std::string>{"Off", "On"}, std::vector<std::string>{"On", "Off"},
                         numbered(11, "100%"), numbered(8, "x")}) {
        OneRow r(options, 0, false);
        for (float mx : {530.0f, 600.0f, 800.0f, 930.0f}) {
            r.run(mx, 130, true, true);
            r.run(mx, 130, false, false);
        }
        EXPECT_TRUE(r.calls.empty());
    }
}

TEST(OptionRows, EntryAndClipGateInput) {
    OneRow r({"Off", "On"}, 0);
    r.run(200, 130, true, true, 0);  // t = 0: not visible at all
    EXPECT_EQ(r.ui.quads(), 0u);
    r.run(200, 130, true, true, 0.1f);  // sliding in, alpha below 0.85
    EXPECT_GT(r.ui.quads(), 0u);
    EXPECT_TRUE(r.calls.empty());
    r.run(200, 130, true, true, 0.42f);  // fully in
    EXPECT_EQ(r.calls, std::vector<int>{1});
    r.ui.frame(200, 130, true, true);
    optionRows(r.rows, 0, 100, 1000, 80, 0, 100, 10);  // top at the clip bottom: skipped
    EXPECT_EQ(r.ui.quads(), 0u);
    uiNoAnimation = 1;
    r.run(200, 130, true, true, 0);  // animations off: rows appear settled
    EXPECT_EQ(r.calls.size(), 2u);
}

TEST(OptionRows, CyclerShowsPositionBarsUpToTwelveOptions) {
    size_t quads[2];
    for (int k = 0; k < 2; ++k) {
        OneRow r(numbered(12 + k, "xx"), 3);
        r.run(10, 900, false, false);
        quads[k] = r.ui.quads();
    }
    EXPECT_EQ(quads[0], quads[1] + 12);  // the same row with its twelve bars
}
