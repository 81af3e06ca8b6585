/*
 * Sets fields of the shared race by hand, draws the HUD through drawHud and checks the texts that
 * come back, for the messages that come and go during a race, and finally draws the screen flash
 * directly. SetUp starts a default race for each test. Nothing here advances the clock: a test
 * ages a message by putting its time stamp behind race.now. A draw reads the race as it stands, so
 * fields have to be set before hud() is called.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "race_screen_fixture.h"
#include "ui/hud.h"
#include "ui/screens.h"

namespace {
struct HudMessagesTest : RaceScreenTest {
    void SetUp() override { startRacing(RaceSetup{}); }
    std::vector<DrawnText> hud() { return draw(drawHud); }
    // Draws the HUD anew on each call and returns the alpha of the matching text. A text drawn
    // fully transparent gives 0 and one that was not drawn gives -1, so the two stay distinct.
    float alphaOf(const std::string& text) {
        std::vector<DrawnText> texts = hud();
        const DrawnText* t = findText(texts, text);
        return t ? t->colour.w : -1;
    }
};
}  // namespace

TEST_F(HudMessagesTest, BannerScoreLineAndCommentaryFadeByTheirAge) {
    race.now = 100;
    race.announce("Lap 2", "", 0);
    race.showScoreLine("Backflip", 0);
    race.settings.comms = true;
    race.popupText = "Final lap! Everything on the line!";
    race.popupTime = race.now;
    struct Case {
        float age;
        float banner, score, commentary;  // alphas; -1: not drawn
    };
    // The values fit linear ramps. The banner and the score line take 0.125 s to appear, so 0.0625
    // s gives 0.5; the commentary gains 6 per second, and 0.0625 x 6 = 0.375. A sixth of a second
    // before the end, at 2.2 s for the banner and 1.8 s for the score line, the alpha is back to
    // 0.5. At 2.2 - 1/6 = 2.03 s the score line is therefore already gone.
    const Case cases[] = {
        {0, 0, 0, 0},
        {0.0625f, 0.5f, 0.5f, 0.375f},
        {0.2f, 1, 1, 1},
        {2.2f - 1.0f / 6, 0.5f, -1, 1},
        {1.8f - 1.0f / 6, 1, 0.5f, 1},
        {2.3f, -1, -1, 1},
        {3.75f, -1, -1, 0.5f},
        {4.1f, -1, -1, -1},
    };
    for (const Case& c : cases) {
        float stamp = race.now - c.age;
        // One stamp for all three, so a single age is held against three different lifetimes.
        race.bannerTime = race.scoreTime = race.popupTime = stamp;
        EXPECT_NEAR(alphaOf("Lap 2"), c.banner, 1e-3f) << c.age;
        EXPECT_NEAR(alphaOf("Backflip"), c.score, 1e-3f) << c.age;
        EXPECT_NEAR(alphaOf(race.popupText), c.commentary, 1e-3f) << c.age;
    }
    // Nothing without a title, and no "+0" for a line worth nothing.
    race.bannerTime = race.scoreTime = race.now - 0.5f;
    race.bannerTitle.clear();
    race.bannerText = "Final lap";
    std::vector<DrawnText> texts = hud();
    EXPECT_FALSE(shows(texts, "Final lap"));
    EXPECT_FALSE(shows(texts, "+0"));
    race.scorePoints = 750;
    EXPECT_TRUE(shows(hud(), "+750"));
}

TEST_F(HudMessagesTest, BannerEntersLargerAndAlarmsInRed) {
    race.announce("Eliminated", "Last place", 1);
    race.bannerTime = race.now - 0.125f;
    std::vector<DrawnText> early = hud();
    const DrawnText* title = findText(early, "Eliminated");
    ASSERT_NE(title, nullptr);
    // At an age of 0.125 s the factor is 1 + 1.2 x 0.125 = 1.15, which makes the title 138u
    // against the 120u it settles at.
    EXPECT_NEAR(title->size, 120 * u() * (1 + 1.2f * 0.125f), 1e-3f);
    EXPECT_TRUE(sameRgb(title->colour, 0xFF2030));
    race.bannerTime = race.now - 1;
    std::vector<DrawnText> settled = hud();
    EXPECT_NEAR(findText(settled, "Eliminated")->size, 120 * u(), 1e-3f);
    EXPECT_TRUE(shows(settled, "Last place"));
}

TEST_F(HudMessagesTest, KillFeedListsNewestFirstWithTheVerbInAmber) {
    race.now = 50;
    race.pushFeed("Clean shove ", "YETI", "");
    race.pushFeed("Pole to the helmet ", "SNOWMAN", "");
    std::vector<DrawnText> texts = hud();
    const DrawnText* newest = findText(texts, "SNOWMAN");
    const DrawnText* older = findText(texts, "YETI");
    ASSERT_TRUE(newest && older);
    EXPECT_LT(newest->y, older->y);
    EXPECT_NEAR(older->y - newest->y, 48 * u(), 1e-3f);
    EXPECT_TRUE(sameRgb(newest->colour, 0xFFC653));
    EXPECT_TRUE(sameRgb(findText(texts, "Pole to the helmet")->colour, 0xF3F6F8));
    // The right edge of each row sits 40u from the window's edge.
    EXPECT_NEAR(newest->x + 0.5f * newest->size * 7, float(g().clientW) - 40 * u(), 1e-2f);
    // The newest entry sits at index 0, so index 1 is the older one. At an age of 5.75 s it is
    // half faded.
    race.feed[1].time = race.now - 5.75f;
    std::vector<DrawnText> fading = hud();
    EXPECT_NEAR(findText(fading, "YETI")->colour.w, 0.5f, 1e-3f);
}

TEST_F(HudMessagesTest, WheelieMeterWarnsPastEightyTwoPercent) {
    Rider& p = *race.player;
    p.wheelieTime = 1.24f;
    struct Case {
        float fill;
        bool dab;
    };
    for (Case c : {Case{0.83f, true}, Case{0.81f, false}, Case{0.5f, false}}) {
        p.wheelieBlend = 1;
        // Inverts the meter's scale, fill = (tilt + 0.5) / 0.98: a fill of 0.83 needs a tilt of
        // 0.3134. The cases 0.83 and 0.81 lie on either side of the 0.82 where the warning starts.
        p.wheelieTilt = c.fill * 0.98f - 0.5f;
        std::vector<DrawnText> texts = hud();
        EXPECT_EQ(shows(texts, "WHEELIE  1.2s  \x7f  DAB S"), c.dab) << c.fill;
        // The warning lengthens the same line, so the short text must be missing when the long one
        // is drawn. This relies on shows comparing whole texts.
        EXPECT_EQ(shows(texts, "WHEELIE  1.2s"), !c.dab) << c.fill;
    }
    p.wheelieBlend = 0.05f;  // front wheel barely up: no meter
    EXPECT_FALSE(shows(hud(), "WHEELIE  1.2s"));
}

TEST_F(HudMessagesTest, TrickHelpListsTheBoundKeysWhileAirborne) {
    race.player->airborne = true;
    std::vector<DrawnText> texts = hud();
    for (const char* t : {"W/S", "flip", "A/D", "spin", "F", "superman", "Q", "seat grab", "E", "no-hander", "R",
                          "can-can"})
        EXPECT_TRUE(shows(texts, t)) << t;
    race.settings.keys[6][0] = 0;
    race.settings.keys[6][1] = 'G';  // the second key stands in for an unbound first
    EXPECT_TRUE(shows(hud(), "G"));
    race.player->airborne = false;
    EXPECT_FALSE(shows(hud(), "superman"));
}

TEST_F(HudMessagesTest, ComboOnlyFromTwoAndItsBarEmptiesWithTheWindow) {
    race.combo = 1;
    // The window is still open here, so the count of 1 alone keeps the combo hidden. Further down
    // the count stays at 3 and the spent timer hides it.
    race.comboTimer = 3;
    EXPECT_FALSE(shows(hud(), "COMBO x1"));
    race.combo = 3;
    EXPECT_TRUE(shows(hud(), "COMBO x3"));
    race.comboTimer = 0;
    EXPECT_FALSE(shows(hud(), "COMBO x3"));
}

TEST_F(HudMessagesTest, ShovePromptsForRidersBesideAndWarningsFromBothSides) {
    Rider& p = *race.player;
    Rider* left = race.riders[0];
    Rider* right = race.riders[1];
    for (Rider* r : race.riders) r->s = p.s + 200;  // nobody near
    EXPECT_FALSE(shows(hud(), "SHOVE"));
    left->s = right->s = p.s + 1;
    left->d = p.d - 1.5f;
    right->d = p.d + 1.5f;
    left->immunity = right->immunity = 0;
    std::vector<DrawnText> texts = hud();
    int prompts = 0;
    // Counted, because shows would already be content with one prompt and both neighbours need
    // their own.
    for (const DrawnText& t : texts) prompts += t.text == "SHOVE";
    EXPECT_EQ(prompts, 2);
    EXPECT_TRUE(shows(texts, "Q"));
    EXPECT_TRUE(shows(texts, "E"));

    left->aiSwingTimer = right->aiSwingTimer = 0.4f;
    left->aiShoveTarget = right->aiShoveTarget = &p;
    left->aiShoveSide = 1;    // the player lies at the larger offset: the shove comes from the left
    right->aiShoveSide = -1;
    race.now = 0.1f;  // a bright phase of the blink
    texts = hud();
    EXPECT_TRUE(shows(texts, "<<"));
    EXPECT_TRUE(shows(texts, ">>"));
    right->aiShoveTarget = left;  // aimed at somebody else
    texts = hud();
    EXPECT_TRUE(shows(texts, "<<"));
    EXPECT_FALSE(shows(texts, ">>"));
}

TEST_F(HudMessagesTest, ScreenEffectsFollowTheirTimers) {
    race.player->nitroOffTimer = 2;
    EXPECT_TRUE(shows(hud(), "EMP  \x7f  NITRO OFFLINE"));
    EXPECT_TRUE(shows(hud(), "OFFLINE"));

    // The flash: one full-window quad in its colour, nothing at alpha 0.
    race.flash = 0;
    // Opens an empty frame, as drawFlash is called directly and not through hud(). The first call
    // adds nothing, so the second can share the frame and the count of 1 is its own quad.
    screen->frame(0, 0, false, false);
    drawFlash();
    EXPECT_EQ(screen->quads(), 0u);
    race.flash = 0.4f;
    race.flashColor = {1, 0.5f, 0.25f};
    drawFlash();
    ASSERT_EQ(screen->quads(), 1u);
    const UiVertex& v = g().uiVerts[0];
    EXPECT_FLOAT_EQ(v.a, 0.4f);
    EXPECT_FLOAT_EQ(v.g, 0.5f);
}
