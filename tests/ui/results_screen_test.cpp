/*
 * Checks what the results screen says about a finished race and where its buttons and keys lead. A
 * test starts a real race, then writes the outcome by hand into the riders and the global race
 * instead of riding it, draws a frame and reads the texts with their colours. Places follow from
 * the riders' times and flags, while career success and prize are taken as stored. The order
 * matters: start the race, write the outcome, then draw.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/virtual_keys.h"
#include "race/race_tables.h"
#include "race_screen_fixture.h"
#include "ui/screens.h"

namespace {

struct ResultsTest : RaceScreenTest {
    // A finished race with the player placed p-th (1-based) among the riders.
    void finishAt(int place) {
        std::vector<Rider*> order;
        for (Rider* r : race.riders)
            if (r != race.player) order.push_back(r);
        // place must lie between 1 and the number of riders: order holds the rivals alone, so with
        // 8 riders place 8 inserts at its end. Place 3 leaves two rivals in front, who finish at
        // 100 and 101 s, and gives the player 102 s.
        order.insert(order.begin() + (place - 1), race.player);
        for (size_t i = 0; i < order.size(); ++i) {
            order[i]->finishTime = 100 + float(i);
            // s falls by one per place, so distance and time give the same order whichever of them
            // the ranking looks at.
            order[i]->s = 10000 - float(i);
        }
        race.phase = kPhaseFinished;
        race.raceOver = true;
    }
    std::vector<DrawnText> results(int key = 0) {
        screen->frame(-100, -100, false, false);
        // The keys are cleared after the frame is set up and before the screen is called, so the
        // screen sees just the key asked for. Key 0 means none.
        std::memset(input.pressed, 0, sizeof input.pressed);
        if (key) input.pressed[key] = 1;
        screenResults();
        return drawnTexts(g());
    }
};
}  // namespace

TEST_F(ResultsTest, TitleSaysHowTheRaceEndedForThePlayer) {
    struct Case {
        int mode, place;
        bool eliminated;
        const char* title;
        uint32_t colour;
    };
    const Case cases[] = {
        {kModeRace, 1, false, "YOU WIN", 0xFFC653},
        {kModeRace, 2, false, "FINISHED 2nd", 0xFFFFFF},
        {kModeRace, 3, false, "FINISHED 3rd", 0xFFFFFF},
        {kModeRace, 4, false, "FINISHED 4th", 0xFFFFFF},
        {kModeRace, 8, false, "FINISHED 8th", 0xFFFFFF},
        {kModeLastRiderStanding, 5, true, "ELIMINATED  \x7f  5th", 0xFFFFFF},
        {kModeTimeAttack, 1, false, "BEST LAP 0:48.31", 0xFFC653},
        {kModeStuntArena, 1, false, "SCORE 12400", 0xFFC653},
    };
    for (const Case& c : cases) {
        RaceSetup s;
        s.mode = c.mode;
        startRacing(s);
        if (c.eliminated) {
            for (Rider* r : race.riders)
                if (r != race.player) r->s = 5000;
            // Four riders went out before, three after the player: fifth.
            for (int i = 0; i < 4; ++i) race.riders[i]->eliminated = false;
            // Set after the loop, which may just have cleared the flag on the player. Of the eight
            // riders four are still in and rank above; the player, out at 10, outlasted the three
            // who are out at 5, 4 and 3, which makes fifth.
            race.player->eliminated = true;
            race.player->eliminatedAt = 10;
            // The index walks past the player without counting, so three rivals go out wherever
            // the player sits in the list: with the player at index 4 they are riders 5, 6 and 7.
            for (int i = 4, k = 0; k < 3; ++i)
                if (race.riders[size_t(i)] != race.player) {
                    race.riders[size_t(i)]->eliminated = true;
                    race.riders[size_t(i)]->eliminatedAt = 5 - float(k++);
                }
            race.phase = kPhaseFinished;
            race.raceOver = true;
        } else {
            finishAt(c.place);
        }
        // Lap and score are filled in for each case, so the titles of the other modes also have to
        // leave them out.
        race.bestLap = 48.31f;
        race.player->score = 12400;
        std::vector<DrawnText> texts = results();
        // The pointer leads into texts, so the list is kept in a variable. The ASSERT stops on
        // null before the colour is read.
        const DrawnText* title = findText(texts, c.title);
        ASSERT_NE(title, nullptr) << c.title;
        EXPECT_TRUE(sameRgb(title->colour, c.colour)) << c.title;
        if (c.eliminated) {
            EXPECT_TRUE(shows(texts, "Out"));
        }
    }
}

TEST_F(ResultsTest, ModeLineAndRowsShowRecordsTimesPointsAndTakedowns) {
    Settings st;
    st.lap[0] = 47.5f;
    st.stunt[0] = 15200;
    RaceSetup ta;
    ta.mode = kModeTimeAttack;
    startRacing(ta, st);
    finishAt(1);
    EXPECT_TRUE(shows(results(), "Time Attack  \x7f  record 0:47.50"));
    // Only the stored record changes, and the same finished race now shows a dash: the line is
    // read from race.settings when it is drawn, and 0 means no record.
    race.settings.lap[0] = 0;
    EXPECT_TRUE(shows(results(), "Time Attack  \x7f  record -"));

    RaceSetup stunt;
    stunt.mode = kModeStuntArena;
    startRacing(stunt, st);
    finishAt(1);
    EXPECT_TRUE(shows(results(), "Stunt Arena  \x7f  best here 15200"));

    startRacing(RaceSetup{});
    finishAt(2);
    // This has to follow finishAt, which writes a time to each rider and would undo the zero.
    race.riders[0]->finishTime = 0;  // still out on the track
    race.riders[0]->score = 300;
    race.riders[0]->takedowns = 2;
    std::vector<DrawnText> texts = results();
    EXPECT_TRUE(shows(texts, "Racing"));
    EXPECT_TRUE(shows(texts, "1:41.00"));  // 101 s, the player's
    EXPECT_TRUE(shows(texts, "300 pts"));
    EXPECT_TRUE(shows(texts, "2 KO"));
    EXPECT_TRUE(sameRgb(findText(texts, "300 pts")->colour, 0xFFC653));
    // No career event was given, so there is no goal line, and the leave button reads MENU where a
    // career race has CAREER.
    EXPECT_FALSE(shows(texts, "Goal met"));
    EXPECT_TRUE(shows(texts, "MENU"));
}

TEST_F(ResultsTest, CareerLineShowsTheGoalAndThePrize) {
    struct Case {
        int event;
        bool met;
        int prize;
        const char* line;
        const char* money;
        uint32_t colour;
    };
    const Case cases[] = {
        {0, true, 1850, "Goal met  \x7f  Goal: Podium (top 3)", "+$1,850", 0x7DFF9A},
        {0, false, 0, "Goal missed  \x7f  Goal: Podium (top 3)", "+$0", 0xFF6070},
        {6, true, 2500, "Goal met  \x7f  Goal: a lap under 0:50.00", "+$2,500", 0x7DFF9A},
        {4, false, 300, "Goal missed  \x7f  Goal: score 15000 points", "+$300", 0xFF6070},
        {3, true, 2600, "Goal met  \x7f  Goal: Win", "+$2,600", 0x7DFF9A},
    };
    for (const Case& c : cases) {
        const CareerEvent& e = careerEvents[c.event];
        RaceSetup s;
        s.mode = e.mode;
        s.laps = e.laps;
        s.rivals = e.rivals;
        // startRacing passes -1 as the event, so a career race is started with startRace and then
        // taken to the go separately.
        startRace(s, c.event);
        h.toGo();
        finishAt(1);
        // Verdict and prize must be shown as stored: in the second case the player comes first in
        // a top 3 event and the line still says missed. A missed goal can pay as well, as the 300
        // shows.
        race.careerSuccess = c.met;
        race.careerPrize = c.prize;
        std::vector<DrawnText> texts = results();
        const DrawnText* line = findText(texts, c.line);
        ASSERT_NE(line, nullptr) << c.line;
        EXPECT_TRUE(sameRgb(line->colour, c.colour));
        EXPECT_TRUE(shows(texts, c.money)) << c.money;
        EXPECT_TRUE(shows(texts, "CAREER"));
    }
}

TEST_F(ResultsTest, ButtonsAndKeysRideAgainWatchTheReplayOrLeave) {
    struct Case {
        const char* what;
        int career;
        int key;
        int button;  // 0 race again, 1 replay, 2 leave; -1 none
        int frames;
        int phase, screen;
        bool over, replay;
    };
    const Case cases[] = {
        {"Enter", -1, kKeyEnter, -1, 0, kPhaseCountdown, kMenuRacing, false, false},
        {"RACE AGAIN", 0, 0, 0, 0, kPhaseCountdown, kMenuRacing, false, false},
        {"V", -1, 'V', -1, 40, kPhaseFinished, kMenuRacing, true, true},
        {"WATCH REPLAY, too little stored", -1, 0, 1, 29, kPhaseFinished, kMenuRacing, true, false},
        {"Esc", -1, kKeyEscape, -1, 0, kPhaseMenus, kMenuMain, false, false},
        {"CAREER", 2, 0, 2, 0, kPhaseMenus, kMenuCareer, false, false},
    };
    for (const Case& c : cases) {
        startRace(RaceSetup{}, c.career);
        h.toGo();
        finishAt(3);
        // The replay needs enough stored frames: 40 will do and 29 will not, in which case the
        // results simply stay up.
        race.replay.resize(size_t(c.frames));
        for (size_t i = 0; i < race.replay.size(); ++i) race.replay[i].time = float(i) / 30;
        // Button cases click and press no key, key cases park the mouse at -100, so only one of
        // the two can trigger the action.
        if (c.button >= 0) {
            // The buttons' row sits 60u under the last row of the table.
            float left = (float(g().clientW) - 900 * u()) / 2;
            // That is 220u down to the rows, 56u per rider, the gap of 60u and 30u into the
            // button. With 8 riders it comes to 758u; the click has to move with the number of
            // riders.
            float y = 90 * u() + 130 * u() + 56 * u() * float(race.riders.size()) + 60 * u() + 30 * u();
            // Indexed by c.button. With the 100u added below, the clicks land 140u, 430u and 720u
            // from the block's left side.
            const float xs[3] = {40, 330, 620};
            screen->frame(left + (xs[c.button] + 100) * u(), y, true, true);
            std::memset(input.pressed, 0, sizeof input.pressed);
            screenResults();
        } else {
            results(c.key);
        }
        EXPECT_EQ(race.phase, c.phase) << c.what;
        EXPECT_EQ(menuScreen, c.screen) << c.what;
        EXPECT_EQ(race.raceOver, c.over) << c.what;
        EXPECT_EQ(race.replayPlaying, c.replay) << c.what;
        EXPECT_EQ(race.careerEvent, c.career) << c.what << ": the event is kept for another try";
        // race is global; a replay started by one case must not be running when the next begins.
        race.replayPlaying = false;
    }
    // Enter and Esc together: both act, and the menus win.
    startRacing(RaceSetup{});
    finishAt(1);
    // results() takes a single key, so this frame is set up by hand. Enter alone ends in the
    // countdown, as the first case shows; with Esc beside it no race may be left counting down
    // behind the main menu.
    screen->frame(-100, -100, false, false);
    std::memset(input.pressed, 0, sizeof input.pressed);
    input.pressed[kKeyEnter] = input.pressed[kKeyEscape] = 1;
    screenResults();
    EXPECT_EQ(race.phase, kPhaseMenus);
    EXPECT_EQ(menuScreen, kMenuMain);
}
