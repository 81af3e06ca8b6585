/*
 * Clicks and draws the pause screen over a running race and checks what each tile changes in the
 * shared race and menu state, what the summary cards read in each mode, and how the screen behaves
 * from frame to frame. Each test begins with a paused three-lap race, and some start others in its
 * place. Clicks land by position, not by label, so moving a tile on the screen means changing
 * clickTile too.
 */
#include <gtest/gtest.h>

#include "race_screen_fixture.h"
#include "ui/screens.h"

namespace {
struct PauseMenuTest : RaceScreenTest {
    void SetUp() override {
        RaceSetup s;
        s.laps = 3;
        startRace(s);
        race.paused = true;
    }
    // The centre of tile i, RESUME for -1.
    void clickTile(int i) {
        // RESUME is centred 46 units below 414; the other tiles are 70 apart from 526 with their
        // centres 31 further down, so at u = 1 tile 4 is clicked at 526 + 280 + 31 = 837.
        float y = i < 0 ? 414 * u() + 46 * u() : 526 * u() + 70 * u() * float(i) + 31 * u();
        draw(screenPause, 340 * u(), y, true);
    }
};
}  // namespace

TEST_F(PauseMenuTest, EachChoiceDoesWhatItSays) {
    struct Case {
        const char* what;
        int tile;
        // -1 is a quick race. The value must still be in race.careerEvent after the click, also
        // when the tile quits the race.
        int career;
        int replayFrames;
        bool paused, replay, photo;
        int phase, screen;
        uint8_t fromPause;
    };
    // The two replay rows stand on either side of the limit: 30 stored frames start the playback,
    // 29 leave the race paused with nothing playing.
    const Case cases[] = {
        {"resume", -1, -1, 0, false, false, false, kPhaseCountdown, kMenuRacing, 0},
        {"restart", 0, -1, 0, false, false, false, kPhaseCountdown, kMenuRacing, 0},
        {"replay with a second stored", 1, -1, 30, true, true, false, kPhaseRacing, kMenuRacing, 0},
        {"replay with too little stored", 1, -1, 29, true, false, false, kPhaseRacing, kMenuRacing, 0},
        {"photo mode", 2, -1, 0, true, false, true, kPhaseRacing, kMenuRacing, 0},
        {"settings", 3, -1, 0, true, false, false, kPhaseRacing, kMenuSettings, 1},
        {"quit a quick race", 4, -1, 0, false, false, false, kPhaseMenus, kMenuMain, 0},
        {"quit a career event", 4, 0, 0, false, false, false, kPhaseMenus, kMenuCareer, 0},
    };
    for (const Case& c : cases) {
        startRace(RaceSetup{}, c.career);
        // The other tiles are tried while racing, so a restart shows as a return to the countdown.
        if (c.tile != -1) h.toGo();  // resume is tried during the countdown
        race.paused = true;
        race.replay.resize(size_t(c.replayFrames));
        for (size_t i = 0; i < race.replay.size(); ++i) race.replay[i].time = float(i) / 30;
        // Any value but zero, so that the reset by restart and quit can be seen.
        race.raceClock = 12;
        clickTile(c.tile);
        EXPECT_EQ(race.paused, c.paused) << c.what;
        EXPECT_EQ(race.replayPlaying, c.replay) << c.what;
        EXPECT_EQ(race.photoMode, c.photo) << c.what;
        EXPECT_EQ(race.phase, c.phase) << c.what;
        EXPECT_EQ(menuScreen, c.screen) << c.what;
        EXPECT_EQ(ui.settingsFromPause, c.fromPause) << c.what;
        EXPECT_EQ(race.careerEvent, c.career) << c.what;
        if (c.tile == 0 || c.tile == 4) {
            EXPECT_FLOAT_EQ(race.raceClock, 0) << c.what << ": the race starts again";
        }
        // Photo mode and replay are switched off by hand so that neither carries over into the
        // next case.
        race.photoMode = false;
        race.replayPlaying = false;
    }
}

TEST_F(PauseMenuTest, WhilePausedTheRaceClockStandsAndResumeLetsItRun) {
    race.paused = false;
    h.toGo();
    for (int i = 0; i < 30; ++i) h.step();
    race.paused = true;
    float clock = race.raceClock, now = race.now;
    for (int i = 0; i < 20; ++i) {
        draw(screenPause);
        h.step();
    }
    EXPECT_FLOAT_EQ(race.raceClock, clock);
    EXPECT_GT(race.now, now);  // the real-time clock (fades, pulses) runs on
    clickTile(-1);
    EXPECT_FALSE(race.paused);
    // One step is enough, as the clock must move on the first step after resuming.
    h.step();
    EXPECT_GT(race.raceClock, clock);
}

TEST_F(PauseMenuTest, SummaryCardsInEveryMode) {
    struct Case {
        int mode;
        std::vector<const char*> shown;
    };
    const Case cases[] = {
        {kModeRace, {"POSITION", "LAP", "1/3", "RACE TIME", "0:00.00", "BEST LAP", "-", "TAKEDOWNS"}},
        {kModeStuntArena, {"TIME LEFT", "0:08", "SCORE"}},
        {kModeElimination, {"RIDERS LEFT", "7", "VEX  /  OUT"}},
        {kModeTimeAttack, {"LAP", "1/3", "1/1"}},
    };
    for (const Case& c : cases) {
        RaceSetup s;
        s.mode = c.mode;
        s.laps = 3;
        startRace(s);
        race.paused = true;
        // Remaining time rounds up to whole seconds: 7.2 reads 0:08. The value is set in every
        // mode, but just the arena row looks for it.
        race.stuntTimer = 7.2f;
        // Has to come before the draw: the cards then count seven riders left and name this one as
        // out.
        if (c.mode == kModeElimination) race.eliminate(race.riders[0], "");
        std::vector<DrawnText> texts = draw(screenPause);
        for (const char* t : c.shown) EXPECT_TRUE(shows(texts, t)) << c.mode << ": " << t;
        EXPECT_TRUE(shows(texts, "PAUSED"));
    }
    // The screen fades through uiAlpha, which outlasts the frame, so it has to be back at 1 after
    // drawing.
    EXPECT_FLOAT_EQ(uiAlpha, 1);
}

TEST_F(PauseMenuTest, KeyHintShowsThePauseKeyOrADashWhenUnbound) {
    auto dashes = [](const std::vector<DrawnText>& texts) {
        int n = 0;
        // Compares the whole text, so a dash inside a longer text is not counted.
        for (const DrawnText& t : texts) n += t.text == "-";
        return n;
    };
    std::vector<DrawnText> bound = draw(screenPause);
    EXPECT_TRUE(shows(bound, "P"));
    EXPECT_EQ(dashes(bound), 1);  // the best lap before the first lap
    // Both slots of the action must be empty for the hint to become a dash, which adds one to the
    // best lap's.
    race.settings.keys[13][0] = race.settings.keys[13][1] = 0;
    EXPECT_EQ(dashes(draw(screenPause)), 2);
}

TEST_F(PauseMenuTest, EntryFadesInWhenAnimationsRun) {
    uiNoAnimation = 0;
    draw(screenPause);
    std::vector<DrawnText> first = draw(screenPause);
    const DrawnText* paused = findText(first, "PAUSED");
    ASSERT_NE(paused, nullptr);
    EXPECT_LT(paused->colour.w, 0.2f);
    // 40 frames of 1/60 s are about 0.67 s, by which time the fade must be complete.
    for (int i = 0; i < 40; ++i) draw(screenPause);
    std::vector<DrawnText> settled = draw(screenPause);
    EXPECT_FLOAT_EQ(findText(settled, "PAUSED")->colour.w, 1);
    uiNoAnimation = 1;
}
