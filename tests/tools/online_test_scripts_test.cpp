// The online test run's two scripts against the loopback service, run as the test run's frame
// loop runs them (the client, then the script, then the race), with the service playing the
// test bot: a friend request to the new account, online once accepted, into the garage and
// ready once invited, and a rider in the race. Each script ends the run with its own log.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/run_state.h"
#include "online/online_race.h"
#include "online/online_session.h"
#include "online/online_tick.h"
#include "online/tournaments.h"
#include "tests/online/online_fixture.h"
#include "tools/online_test_scripts.h"

namespace {
const char* const kEvents =
    "[{\"id\":\"wk1\",\"name\":\"Winter Week\",\"format\":\"race\",\"region\":\"weur\","
    "\"start\":\"2020-01-01T00:00:00Z\",\"end\":\"2099-01-01T00:00:00Z\",\"laps\":1,\"hit\":5,"
    "\"placement\":[25,18,15]}]";

struct TestRunTest : OnlineTest {
    std::vector<std::string> shots;  // the screenshots the script asked for, in order

    void SetUp() override {
        OnlineTest::SetUp();
        mpScript = TestScript{};
        mqScript = TestScript{};
        testShotPending = false;
        running = true;
        service->eventsJson = kEvents;
        service->raceEvent = "wk1";
        service->botName = "zz_bot_rook";
        service->friendBot = true;
        // A short race: the grid stands near the end of the one lap.
        service->playerStart = track.lapLength - 420;
        service->botStart = track.lapLength - 430;
        ::setenv("KV_TEST_USER", "Nova", 1);
        ::setenv("KV_TEST_PASS", "sesame42", 1);
    }
    void TearDown() override {
        ::unsetenv("KV_TEST_USER");
        ::unsetenv("KV_TEST_PASS");
        running = true;
        OnlineTest::TearDown();
    }

    // Frames of the test run until the script ends the run or the wall-clock limit passes.
    bool runScript(void (*script)(float), double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (running) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            auto now = std::chrono::steady_clock::now();
            float dt = std::min(std::chrono::duration<float>(now - lastFrame).count(), 0.05f);
            lastFrame = now;
            onlineTick(dt);
            script(dt);
            race.update(dt);
            if (testShotPending) {
                shots.push_back(testShotName);
                testShotPending = false;
            }
        }
        return true;
    }
};
}  // namespace

TEST_F(TestRunTest, TheSignUpTakesThePasswordOutOfTheEnvironment) {
    signUpTestAccount();
    EXPECT_EQ(std::getenv("KV_TEST_PASS"), nullptr);
    EXPECT_TRUE(accountForm.createMode);
    EXPECT_EQ(accountForm.name, "Nova");
    ASSERT_TRUE(pumpUntil([] { return session.signedIn; }));
    EXPECT_EQ(session.onlineName, "Nova");
    ASSERT_FALSE(service->receivedOf("register").empty());
    for (const std::string& line : mpScript.logged) EXPECT_EQ(line.find("sesame42"), std::string::npos) << line;
}

TEST_F(TestRunTest, ANameOrPasswordLongerThanTheFormTakesIsRefusedAndEndsTheRun) {
    struct Case {
        std::string user, pass, line;
    } cases[] = {
        {std::string(17, 'n'), "sesame42", "account: KV_TEST_USER is longer than the account form takes (16)"},
        {"Nova", std::string(97, 'p'), "account: KV_TEST_PASS is longer than the account form takes (96)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        mpScript = TestScript{};
        running = true;
        ::setenv("KV_TEST_USER", c.user.c_str(), 1);
        ::setenv("KV_TEST_PASS", c.pass.c_str(), 1);
        signUpTestAccount();
        EXPECT_FALSE(running);
        EXPECT_EQ(std::getenv("KV_TEST_PASS"), nullptr);
        EXPECT_EQ(mpScript.logged, std::vector<std::string>{c.line});
        EXPECT_TRUE(accountForm.password.empty() && accountForm.confirm.empty());
    }
    pumpFor(0.3);
    EXPECT_TRUE(service->receivedOf("register").empty());
}

TEST_F(TestRunTest, TheMatchmakingScriptRacesWhoeverTheServiceBrings) {
    signUpTestAccount();
    ASSERT_TRUE(runScript(mqTestStep, 90)) << "at step " << mqScript.step;
    const std::vector<std::string>& log = mqScript.logged;
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "done");
    // Matched 0.2 s after the search: before its screenshot was due.
    const std::vector<std::string> steps = {"signed in", "details", "details shown", "find match pressed",
                                            "matched before the shot", "racing a stranger", "results in"};
    size_t at = 0;
    for (const std::string& s : steps) {
        while (at < log.size() && log[at] != s) ++at;
        ASSERT_LT(at, log.size()) << "missing or out of order: " << s;
    }
    // Both riders' rows, in the results' order, whoever won.
    bool resultsLine = false;
    for (const std::string& l : log)
        resultsLine = resultsLine || (l.find("Nova place ") != std::string::npos &&
                                      l.find("zz_bot_rook place ") != std::string::npos && l.find(" hits ") == std::string::npos);
    EXPECT_TRUE(resultsLine);
    EXPECT_EQ(shots, (std::vector<std::string>{"mq1_details", "mq3_race", "mq4_results"}));
    EXPECT_FALSE(service->receivedOf("find").empty());
    EXPECT_EQ(service->receivedOf("find")[0].text, "{\"type\":\"find\",\"event\":\"wk1\"}");
}

TEST_F(TestRunTest, TheFullScriptBefriendsTheBotAndRacesItInATournament) {
    signUpTestAccount();
    ASSERT_TRUE(runScript(mpTestStep, 120)) << "at step " << mpScript.step;
    const std::vector<std::string>& log = mpScript.logged;
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "done");
    const std::vector<std::string> steps = {
        "signed in", "friend request shown", "accepted", "invited", "garage ready", "tournaments",
        "calendar was not empty", "calendar, art missing", "details", "details shown", "entered tournament",
        "ready for tournament race", "start sent", "racing", "results in", "results shown", "leaderboard",
        "leaderboard shown"};
    size_t at = 0;
    for (const std::string& s : steps) {
        while (at < log.size() && log[at] != s) ++at;
        ASSERT_LT(at, log.size()) << "missing or out of order: " << s;
    }
    bool statusLine = false, resultsLine = false;
    for (const std::string& l : log) {
        statusLine = statusLine || l.rfind("race t ", 0) == 0;
        resultsLine = resultsLine || (l.find("Nova place ") != std::string::npos && l.find(" hits ") != std::string::npos);
    }
    EXPECT_TRUE(statusLine);
    EXPECT_TRUE(resultsLine);
    // The race runs 6 to 15 s on the race clock: one of the two race shots.
    EXPECT_EQ(shots, (std::vector<std::string>{"mp0_account", "mp0_main", "mp1_request", "mp2_garage", "mp4_calendar",
                                               "mp5_details", "mp6_garage_event", "mp7_race", "mp9_results",
                                               "mp10_board"}));
    EXPECT_EQ(service->receivedOf("accept")[0].text, "{\"type\":\"accept\",\"name\":\"zz_bot_rook\"}");
    EXPECT_EQ(service->receivedOf("enter")[0].text, "{\"type\":\"enter\",\"id\":\"wk1\"}");
    EXPECT_EQ(tournamentView, 2);
}

// The calendar was shot with tournaments in it, and then the service's list came back empty:
// the script waits for one instead of opening the first of none.
TEST(TestRunSteps, TheDetailsWaitForATournamentToOpen) {
    mpScript = TestScript{};
    mpScript.started = true;
    mpScript.step = 8;
    tournamentList.clear();
    for (int i = 0; i < 10; ++i) mpTestStep(0.2f);
    EXPECT_EQ(mpScript.step, 8);
    EXPECT_TRUE(mpScript.tournamentId.empty());
    Tournament t;
    t.id = "wk1";
    tournamentList.push_back(t);
    mpTestStep(0.2f);
    EXPECT_EQ(mpScript.step, 9);
    EXPECT_EQ(mpScript.tournamentId, "wk1");
    EXPECT_EQ(mpScript.logged.back(), "details");
    tournamentList.clear();
    mpScript = TestScript{};
}

TEST(TestRunLines, AnEmptyResultListAndARaceWithoutRemoteRiders) {
    onlineRace.results.clear();
    EXPECT_EQ(resultsLine(true), "");
    OnlineResult a;
    a.name = "Nova";
    a.place = 1;
    a.points = 25;
    a.hits = 2;
    onlineRace.results = {a};
    EXPECT_EQ(resultsLine(true), "Nova place 1 pts 25 hits 2; ");
    EXPECT_EQ(resultsLine(false), "Nova place 1 pts 25; ");
    onlineRace.results.clear();
    harness::Harness h;
    h.start(RaceSetup{});
    std::string line = raceStatusLine();
    EXPECT_NE(line.find(" | - d 0 x 0.0 crashed 0 | LT "), std::string::npos) << line;
}
