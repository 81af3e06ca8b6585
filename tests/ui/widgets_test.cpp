/*
 * Plays short runs of frames against buttons, key chips, text fields, button rows and menu tiles.
 * A widget draws and answers input in the same call, so a test sets up the input, calls the
 * widget, then looks at the returned value, uiAnim, input or the vertices. Button and tile labels
 * are the last quads drawn, so their glyphs are found by counting back from the end of the list.
 * With glyphs 10 px wide at size 28, text positions can be worked out by hand.
 */
#include "ui/widgets.h"

#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.h"

namespace {
// The stripes are the only quads of a light face whose colour is ink.
int inkQuads(const Gfx& g) {
    // Only the first vertex of each whole quad is looked at, and only its red and blue are
    // compared.
    int n = 0;
    for (size_t i = 0; i + 5 < g.uiVerts.size(); i += 6)
        if (std::abs(g.uiVerts[i].r - 0.0392156877f) < 1e-5f && std::abs(g.uiVerts[i].b - 0.101960793f) < 1e-5f) ++n;
    return n;
}
}  // namespace

TEST(Button, HoverPressAndClickByFrame) {
    HeadlessUi ui;
    // Each frame: mouse inside?, held, pressed this frame -> clicked, pressed-face target.
    struct Frame {
        bool inside, down, clicked, fires;
    } frames[] = {
        {false, false, false, false},
        {true, false, false, false},  // hovering does not click
        {true, true, true, true},     // fires on the press...
        {true, true, false, false},   // ...not while held
        {true, false, false, false},  // nor on the release
        {false, true, true, false},   // a press elsewhere
    };
    int n = 0;
    for (const Frame& f : frames) {
        ui.frame(f.inside ? 150 : 10, 120, f.down, f.clicked);
        EXPECT_EQ(button(100, 100, 300, 52, "GO", true, false), f.fires) << "frame " << n;
        ++n;
    }
}

TEST(Button, FaceSinksOnlyWhileHoveredAndHeld) {
    HeadlessUi ui;
    // This must be built from the same x, y and salt as the button's own id, or the lookups below
    // would read another entry.
    WidgetId press = widgetId(100, 100, kSaltButtonPress);
    ui.frame(150, 120, true, true);
    button(100, 100, 300, 52, "GO", false, false);
    EXPECT_EQ(uiAnim[press], 1);  // first drawn pressed: settled at once
    ui.frame(10, 120, true, false);  // moved off while held
    button(100, 100, 300, 52, "GO", false, false);
    EXPECT_LT(uiAnim[press], 1);
}

TEST(Button, StripesOnlyOnWideLightFaces) {
    HeadlessUi ui;
    ui.frame(0, 0, false, false);
    // The label is empty so that no glyph can be counted as a stripe.
    button(100, 100, 300, 52, "", true, false);
    EXPECT_EQ(inkQuads(*ui.g), 3);
    ui.g->uiVerts.clear();
    button(100, 200, 150, 52, "", true, false);
    EXPECT_EQ(inkQuads(*ui.g), 0);
}

TEST(KeyChip, NeverNarrowerThanHigh) {
    HeadlessUi ui;
    EXPECT_FLOAT_EQ(keyChip(100, 0, 30, "", 1, 0), 30);
    ui.g->uiVerts.clear();
    keyChip(100, 0, 30, "", 1, 1);
    // The last argument 1 centres the chip on x: 30 px around 100 runs from 85 to 115.
    EXPECT_FLOAT_EQ(ui.g->uiVerts[0].x, 85);
    EXPECT_FLOAT_EQ(ui.g->uiVerts[1].x, 115);
}

TEST(TextField, FocusOnPressAndEnter) {
    HeadlessUi ui;
    std::string name;
    ui.frame(50, 20, true, true);
    EXPECT_FALSE(textField(0, 0, 300, 60, name, "Name"));
    // The focus is a pointer to the caller's string, so it also tells which field an Enter belongs
    // to.
    EXPECT_EQ(input.textTarget, &name);
    EXPECT_EQ(input.textMax, 16u);
    EXPECT_TRUE(input.textClaimed);
    ui.frame(900, 900, true, true);  // a press elsewhere keeps the focus
    input.pressed[13] = 1;
    EXPECT_TRUE(textField(0, 0, 300, 60, name, "Name"));
    std::string other;
    input.textTarget = nullptr;
    EXPECT_FALSE(textField(0, 0, 300, 60, other, "Name"));  // Enter without the focus
}

TEST(RowButton, LaysOutRightToLeft) {
    HeadlessUi ui;
    float unit = 1, cursor = 1000, rowY = 0, rowH = 80;
    // The row works on these locals themselves: each rowButton call moves cursor left, which is
    // what the last check reads.
    RowLayout row{unit, cursor, rowY, rowH};
    float widths = 0;
    for (const char* label : {"OK", "BACK", "HELP"}) {
        widths += 34 + uiTextWidth(22, label);
        rowButton(row, label, false);
    }
    EXPECT_FLOAT_EQ(cursor, 1000 - 24 - widths);
}

TEST(Button, WideLabelShrinksToFit) {
    HeadlessUi ui;  // 10 px a glyph at 28 px, scaled with the size
    ui.frame(0, 0, false, false);
    button(100, 0, 100, 52, "ABCDEFGHIJ", true, false);  // 100 px at 28: shrinks to 91
    // The ten glyphs are the last ten quads. Shrunk to 91 px and centred in 100, they start at 100
    // + (100 - 91) / 2 = 104.5.
    size_t first = (ui.quads() - 10) * 6;
    EXPECT_NEAR(ui.g->uiVerts[first].x, 104.5f, 1e-3);
    ui.g->uiVerts.clear();
    button(100, 100, 300, 52, "AB", true, false);  // short: min(0.58 h, 28u)
    // 0.58 * 52 is about 30, so the cap of 28 holds: two glyphs make 20 px, starting at 100 + (300
    // - 20) / 2 = 240.
    EXPECT_NEAR(ui.g->uiVerts[(ui.quads() - 2) * 6].x, 240, 1e-3);
}

TEST(MenuTile, TitleStartsWhereTheNumberWouldBe) {
    HeadlessUi ui;
    ui.frame(0, 0, false, false);
    menuTile(100, 0, 400, 90, 0, "AB", nullptr, nullptr, 0xFF0000, true);
    EXPECT_FLOAT_EQ(ui.g->uiVerts[(ui.quads() - 2) * 6].x, 124);
    ui.g->uiVerts.clear();
    menuTile(100, 200, 400, 90, 3, "AB", nullptr, nullptr, 0xFF0000, true);
    // Number 0 draws no digits and the title starts 24 px in; with a number the title moves to 66
    // px in, after two digit quads.
    EXPECT_FLOAT_EQ(ui.g->uiVerts[(ui.quads() - 2) * 6].x, 166);
    EXPECT_FLOAT_EQ(ui.g->uiVerts[(ui.quads() - 4) * 6].x, 122);  // "03"
}

TEST(TextField, CaretBlinksWithTheRaceClock) {
    HeadlessUi ui;
    std::string text = "ab";
    float savedNow = race.now;
    input.textTarget = &text;
    for (auto [now, glyphs] : {std::pair{0.3f, 3u}, std::pair{0.7f, 2u}, std::pair{5.1f, 3u}}) {
        race.now = now;
        ui.frame(0, 0, false, false);
        textField(0, 0, 300, 60, text, "Name");
        // The field itself takes 2 quads and "ab" two more; the caret is the third glyph, there at
        // 0.3 and 5.1 but not at 0.7.
        EXPECT_EQ(ui.quads(), 2 + glyphs) << now;
    }
    race.now = savedNow;
}
