/*
 * Checks the card shown after a win, mostly by setting race.winTime and drawing one frame, so each
 * moment of its timeline is reached directly without riding a race. Most tests look at the texts
 * and their sizes or opacity. The confetti test looks at the pieces kept in ui.confetti, which
 * last from one frame to the next, so there the order of the calls matters.
 */
#include "ui/finish_card.h"

#include <gtest/gtest.h>

#include "race_screen_fixture.h"
#include "ui/screens.h"

namespace {
struct FinishCardTest : RaceScreenTest {
    void SetUp() override { startRacing(RaceSetup{}); }
    // t is the time since the win in seconds. The texts are returned as a new list, which must be
    // kept in a named variable if findText is to point into it.
    std::vector<DrawnText> card(float t) {
        race.winTime = t;
        return draw(screenFinish);
    }
};
}  // namespace

TEST(FinishCardShapes, EaseOutBackOvershootsAndSettles) {
    // Compared with a fixed tolerance, because EXPECT_FLOAT_EQ allows a few float steps and those
    // are vanishingly small at zero.
    EXPECT_NEAR(easeOutBack(0), 0, 1e-6f);
    EXPECT_FLOAT_EQ(easeOutBack(1), 1);
    // Times outside 0 to 1 are held at the nearer end: -3 gives the value of 0, and 4 that of 1.
    EXPECT_NEAR(easeOutBack(-3), 0, 1e-6f);
    EXPECT_FLOAT_EQ(easeOutBack(4), 1);
    EXPECT_NEAR(easeOutBack(0.563f), 1.121f, 1e-3f);
}

TEST_F(FinishCardTest, StatCellsShowWhatTheRaceEarned) {
    // A best lap of 1e9 means that none was set, and careerEvent -1 a race outside the career. The
    // prize cell needs both a career event, where 0 counts as the first, and a prize above zero.
    struct Case {
        float best;
        int career, prize;
        std::vector<const char*> shown, hidden;
    };
    const Case cases[] = {
        {1e9f, -1, 0, {"RACE TIME", "TAKEDOWNS"}, {"BEST LAP", "PRIZE"}},
        {41.5f, -1, 1500, {"BEST LAP", "0:41.50"}, {"PRIZE"}},
        {41.5f, 0, 0, {"BEST LAP"}, {"PRIZE"}},
        {41.5f, 0, 1500, {"PRIZE", "+$1,500"}, {}},
    };
    for (const Case& c : cases) {
        race.bestLap = c.best;
        race.careerEvent = c.career;
        race.careerPrize = c.prize;
        // At two seconds the cells have appeared and have not yet gone.
        std::vector<DrawnText> texts = card(2);
        for (const char* t : c.shown) EXPECT_TRUE(shows(texts, t)) << t;
        for (const char* t : c.hidden) EXPECT_FALSE(shows(texts, t)) << t;
    }
}

TEST_F(FinishCardTest, TimelineOfBannerCellsAndPrompt) {
    race.raceClock = 95.25f;
    struct Case {
        float t;
        bool champion, cells, prompt;
    };
    // The parts come in one after another: banner, cells, prompt. By 5.5 s the cells are no longer
    // drawn, while the banner and prompt still are.
    const Case cases[] = {
        {0.2f, false, false, false}, {0.5f, true, false, false}, {1.0f, true, true, false},
        {1.5f, true, true, true},    {5.5f, true, false, true},
    };
    for (const Case& c : cases) {
        std::vector<DrawnText> texts = card(c.t);
        EXPECT_EQ(shows(texts, "CHAMPION"), c.champion) << c.t;
        EXPECT_EQ(shows(texts, "RACE TIME"), c.cells) << c.t;
        EXPECT_EQ(shows(texts, "CONTINUE TO RESULTS"), c.prompt) << c.t;
    }
    // Everything has faded out by 5.4 s.
    std::vector<DrawnText> gone = card(5.5f);
    // The word is still among the drawn texts, which is why the table above expects it at 5.5 s,
    // but its alpha is 0. The text match alone does not look at opacity.
    EXPECT_FLOAT_EQ(findText(gone, "CHAMPION")->colour.w, 0);
    EXPECT_TRUE(shows(card(1.2f), "1:35.25"));
}

TEST_F(FinishCardTest, ChampionShrinksToStayInsideTheBanner) {
    std::vector<DrawnText> wide = card(2);
    EXPECT_NEAR(findText(wide, "CHAMPION")->size, 150 * u(), 1e-3f);
    // Wide letters (each as wide as it is tall) on a window narrower than the banner: the
    // word takes the room between the title's start and 60u before the banner's right end.
    labelGlyphs(g(), 1);
    g().clientW = 600;
    race.winTime = 2;
    draw(screenFinish);
    // The advance must be the one given to labelGlyphs: read back with a half advance, the word
    // would come out with a blank after each letter and match nothing.
    std::vector<DrawnText> texts = drawnTexts(g(), 1);
    const DrawnText* word = nullptr;  // the off-white word over its shadow
    for (const DrawnText& t : texts)
        if (t.text == "CHAMPION" && sameRgb(t.colour, 0xF3F6F8)) word = &t;
    ASSERT_NE(word, nullptr);
    float right = 600 / 2.0f + 590 * u(), room = right - 60 * u() - word->x;
    EXPECT_LT(word->size, 150 * u());
    // Eight letters, each as wide as the text size, have to fill the room exactly.
    EXPECT_NEAR(word->size * 8, room, 1e-2f);
}

TEST_F(FinishCardTest, ConfettiRefillsOnlyAtANewWin) {
    card(0.1f);
    ASSERT_TRUE(ui.confetti.spawned);
    float x0 = ui.confetti.pieces[0].x;
    card(0.2f);
    card(3);
    EXPECT_FLOAT_EQ(ui.confetti.pieces[0].x, x0) << "the same card never refills";
    // The time jumping back to 0 is what marks a new win; the calls before it went forwards, from
    // 0.1 to 3.
    card(0);  // the next win's first frame
    EXPECT_NE(ui.confetti.pieces[0].x, x0);
    for (const ConfettiPiece& p : ui.confetti.pieces) {
        EXPECT_LT(p.y, 0) << "every piece starts above the window";
        EXPECT_GE(p.x, 0);
        EXPECT_LT(p.x, float(g().clientW));
    }
}
