// The online race screens drawn for real, as check frames: the waiting list, the results of a
// tournament race and the in-race menu, from made-up records and from a whole race against
// the loopback service's bot. The frames are left in the test's temporary folder
// (online_*.bmp) for looking at.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "online/online_screens.h"
#include "online/online_session.h"
#include "online/tournaments.h"
#include "platform/files.h"
#include "platform/sdl/gl.h"
#include "race/race.h"
#include "tests/gfx/gpu_fixture.h"
#include "tests/online/check_frame.h"
#include "tests/online/online_fixture.h"
#include "tests/race/race_harness.h"
#include "ui/ui_shared.h"
#include "app/run_state.h"
#include "ui/widget_anim.h"

namespace {
using Frame = CheckFrame;
// online_<name>.bmp
Frame shootFrame(Gfx& g, const char* name) { return shootCheckFrame(g, std::string("online_") + name); }

struct OnlineScreensGpu : ::testing::Test {
    harness::Harness bench;
    Gfx& g = sharedGfx();
    void SetUp() override {
        RaceSetup s;
        s.rivals = 3;
        bench.start(s);
        drawCheckFramesWith(g);
        session.onlineName = "YOU";
        onlineRace = OnlineRace{};
        onlineRace.active = true;
        race.onlineRace = true;
    }
    void TearDown() override {
        race.gfx = nullptr;
        uiNoAnimation = 0;
        onlineRace = OnlineRace{};
        race.onlineRace = false;
        tournamentList.clear();
    }
    Frame shoot(const char* name) { return shootFrame(g, name); }
};
}  // namespace

TEST_F(OnlineScreensGpu, WaitingListThenTournamentResults) {
    race.riders[0]->finishTime = 61.25f;
    screenOnlineFinish();
    Frame waiting = shoot("waiting");
    // Gold "FINISHED" in the panel's top left.
    EXPECT_GT(waiting.count(300, 70, 480, 110, 0xFFC653, 40), 200);

    Tournament cup;
    cup.id = "cup";
    cup.name = "Frost Cup";
    tournamentList = {cup};
    onlineRace.eventId = "cup";
    onlineRace.resultsIn = true;
    onlineRace.results = {{"Rook", 61250, 2, 12, 1, false},
                          {"YOU", 62875, 1, 7, 2, false},
                          {"Kite", 0, 0, 0, 3, true},
                          {"Wren", 0, 0, 0, 4, false}};
    screenOnlineFinish();
    Frame results = shoot("results");
    // The player's row (the second, u = 0.5) carries the lime highlight; the first does not.
    auto green = [&](int y) { return int((results.rgb(420, y) >> 8) & 255); };
    int second = int((110 + 250 + 20) * 0.5f), first = int((110 + 190 + 20) * 0.5f);
    EXPECT_GT(green(second) - green(first), 40);
    // Gold "+" points in the POINTS column of a tournament race.
    EXPECT_GT(results.count(660, first - 10, 705, first + 10, 0xFFC653, 40), 20);
}

TEST_F(OnlineScreensGpu, InRaceMenu) {
    onlineRace.menuOpen = true;
    screenOnlineRaceMenu();
    Frame menu = shoot("menu");
    // The lime KEEP RIDING button.
    EXPECT_GT(menu.count(350, 270, 450, 300, 0xCDFF32, 40), 500);
}

// A tournament race against the service's bot by the race-server route: the waiting list in
// the frame the player crosses the line, then the results as the service sent them.
struct OnlineFixtureFrames : OnlineTest {
    Gfx& g = sharedGfx();
    void SetUp() override {
        OnlineTest::SetUp();
        drawCheckFramesWith(g);
    }
    void TearDown() override {
        race.gfx = nullptr;
        uiNoAnimation = 0;
        OnlineTest::TearDown();
    }
};

TEST_F(OnlineFixtureFrames, WaitingListThenResultsOfARaceAgainstTheBot) {
    service->call([&] {
        service->raceServer = true;
        service->playerStart = track.lapLength - 200;
        service->botStart = track.lapLength - 260;
        service->botSpeed = 25;  // well behind a player who starts from standing
        service->botAlongside = false;
        service->raceEvent = "cup";
        service->eventsJson =
            R"([{"id":"cup","name":"Frost Cup","start":"2020-01-01T00:00:00Z","end":"2099-01-01T00:00:00Z"}])";
        return 0;
    });
    quickMatch();
    ASSERT_TRUE(rideUntil([] { return race.player->finishTime > 0; }, 30));
    ASSERT_FALSE(onlineRace.resultsIn) << "the bot was meant to finish after the player";
    screenOnlineFinish();
    Frame waiting = shootFrame(g, "fixture_waiting");
    EXPECT_GT(waiting.count(300, 70, 480, 110, 0xFFC653, 40), 200);  // gold "FINISHED"

    ASSERT_TRUE(rideUntil([] { return onlineRace.resultsIn; }, 30));
    ASSERT_EQ(onlineRace.results.size(), 2u);
    ASSERT_EQ(onlineRace.results[0].name, "Nova");
    screenOnlineFinish();
    Frame results = shootFrame(g, "fixture_results");
    // "YOU WIN" in gold, and the player's first row highlighted in lime.
    EXPECT_GT(results.count(250, 65, 480, 105, 0xFFC653, 40), 200);
    auto green = [&](int y) { return int((results.rgb(420, y) >> 8) & 255); };
    int first = int((110 + 190 + 20) * 0.5f), second = int((110 + 250 + 20) * 0.5f);
    EXPECT_GT(green(first) - green(second), 40);
}
