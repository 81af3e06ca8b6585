// The online test run ("--mptest"): the game signs up a test account from the environment and
// then plays its own screens against the real service, frame by frame, as a player would.
// The full script befriends the service's test bot, races it in a tournament from a garage and
// shows the results and the leaderboard; the matchmaking script ("KV_TEST_MATCH") finds a
// match from a tournament's details instead. Every stage leaves a startup.log line
// ("mptest " + text) and a screenshot of the real screen; a service that does not react ends
// the run with a time-out line. Main thread only, between the online pump and the race step.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One script's progress: it only ever moves forward, one step per advance.
struct TestScript {
    int32_t step = 0;
    float stepTimer = 0;   // seconds since the step began
    float totalTimer = 0;  // seconds since the script first ran
    std::string tournamentId;
    bool started = false;        // the first call was made
    bool mainShot = false;       // the main menu's screenshot was taken
    bool raceShots[2] = {};      // the race screenshots
    std::string accountMessage;  // the account form's message last logged
    float statusTimer = 0;       // the race status line's
    std::vector<std::string> logged;  // what it logged, in order, without "mptest "
};
extern TestScript mpScript, mqScript;

// A frame the script wants saved as "build/" + testShotName + ".bmp" at the end of the frame.
extern bool testShotPending;
extern std::string testShotName;  // at most 31 characters

// Fills the account form in create mode from "KV_TEST_USER" and "KV_TEST_PASS" and sends the
// registration. The password leaves the environment as it is read and is never logged; a
// name or password longer than the form takes ends the run with a log line instead.
void signUpTestAccount();

// One frame of the full script and of the matchmaking script; each ends the run by clearing
// `running`.
void mpTestStep(float dt);
void mqTestStep(float dt);
// Advance the script by one step, its step timer from 0, and log text.
void mpNextStep(const std::string& text);
void mqNextStep(const std::string& text);

// "mptest " + text to startup.log.
void mpTestLog(const std::string& text);
// The test bot: the first friend whose name begins with "zz_bot"; empty strings without one.
std::string botFriendName();
std::string botFriendStatus();
// The results as one line: each row's name, place and points (and hits), each then "; ".
std::string resultsLine(bool withHits);
// The full script's race line: the player, the last remote rider, the lap length.
std::string raceStatusLine();
