/*
 * Two timed scripts drive the online game through its screens, from signing in to the results of a
 * race, logging each stage and asking for screenshots on the way. A caller passes frame time to
 * mpTestStep or mqTestStep; the call advances that script's clocks, then runs the case for its
 * current step, which moves on once its condition on the session, menu or race globals holds. A
 * screenshot is just a request left in two shared variables, so steps wait before changing the
 * screen. Finishing or timing out clears the running flag.
 */
#include "tools/online_test_scripts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/run_state.h"
#include "app/startup_log.h"
#include "online/client_messages.h"
#include "online/leaderboard.h"
#include "online/multiplayer_screens.h"
#include "online/online_race.h"
#include "online/online_session.h"
#include "online/sign_in.h"
#include "online/tournaments.h"
#include "online/art_cache.h"
#include "online/ws_client.h"
#include "platform/password_hash.h"
#include "race/menu_screen.h"
#include "race/race.h"
#include "race/track.h"
#include "ui/ui_shared.h"

TestScript mpScript, mqScript;
// One slot holds the request and its name, so a second request made before the first is taken
// replaces it.
bool testShotPending = false;
std::string testShotName;

namespace {
// The first pair bounds a script's total time, the second the time spent in the one step that
// waits for the race to begin. Both are sums of the dt passed in.
constexpr float kFullScriptLimit = 420, kMatchScriptLimit = 300;
constexpr float kRaceStartLimit = 30, kMatchStartLimit = 60;
constexpr size_t kShotNameMax = 31;
constexpr const char* kBotPrefix = "zz_bot";

// Zeroing stepTimer makes the waits in the next case count from the moment that step is entered;
// totalTimer runs on.
void nextStep(TestScript& s, const std::string& text) {
    ++s.step;
    s.stepTimer = 0;
    mpTestLog(text);
    s.logged.push_back(text);
}

void logLine(TestScript& s, const std::string& text) {
    mpTestLog(text);
    s.logged.push_back(text);
}

void stop() { running = false; }

// Returns a pointer into session.friends, so use it before the list can change. The match is at
// the start of the name: "zz_bot7" fits, "my_zz_bot" does not. With several fits the first wins.
const Friend* testBot() {
    for (const Friend& f : session.friends)
        if (f.name.rfind(kBotPrefix, 0) == 0) return &f;
    return nullptr;
}

// Names longer than kShotNameMax are cut to their first 31 characters.
void screenshot(const char* name) {
    testShotName.assign(name, std::min(std::strlen(name), kShotNameMax));
    testShotPending = true;
}

// The script's clocks; false (and the run ended) once the script has run out of time.
bool tick(TestScript& s, float dt, float limit) {
    // mpTestStep reads this flag before calling tick to recognise its first call, so the two must
    // stay in that order.
    s.started = true;
    s.stepTimer += dt;
    s.totalTimer += dt;
    if (s.totalTimer <= limit) return true;
    logLine(s, "timed out at step " + std::to_string(s.step));
    stop();
    return false;
}

// Needs the session's go and the local race phase together, since the online race is already
// active while it waits for the start.
bool racing() { return onlineRace.active && !onlineRace.waitingForGo && race.phase == kPhaseRacing; }
bool raceDone() { return onlineRace.resultsIn && race.raceOver; }

// A tournament's key art has arrived and become a picture (its key is id/art/version).
bool someArtLoaded() {
    // A negative texture does not count, so an entry under an art key can exist without satisfying
    // this.
    for (const auto& [key, texture] : artCache.textures)
        if (texture >= 0 && key.find("/art/") != std::string::npos) return true;
    return false;
}

// Expects exactly two members with the bot second; a garage of one returns false before m[1] is
// read.
bool botReady() {
    const auto& m = session.garageMembers;
    return m.size() == 2 && m[1].ready;
}

// The first tournament of a list that is not empty.
void openDetails(TestScript& s) {
    // The caller must have checked that the list is not empty, as front() has no defined result
    // otherwise. Keeping the id in the script lets later steps return to this tournament even if
    // the list is reordered.
    s.tournamentId = tournamentList.front().id;
    selectedTournamentId = s.tournamentId;
    tournamentView = 1;
    requestBoard(s.tournamentId);
}

// Shoves whoever rides beside the player, as often as the cooldown allows.
void shoveAlong() {
    const Rider* p = race.player;
    if (race.phase == kPhaseRacing && p && !p->crashed && race.shoveCooldown <= 0 && race.findShoveTarget(0))
        race.startShove(0);
}

// The flags in raceShots make each shot happen once, because raceClock stays past its threshold on
// later frames. Status lines need their own timer, as stepTimer is not reset until the results are
// in.
void fullRaceStep(TestScript& s, float dt) {
    shoveAlong();
    if (race.raceClock > 6 && !s.raceShots[0]) {
        s.raceShots[0] = true;
        screenshot("mp7_race");
    }
    if (race.raceClock > 15 && !s.raceShots[1]) {
        s.raceShots[1] = true;
        screenshot("mp8_race");
    }
    s.statusTimer += dt;
    if (s.statusTimer > 2) {
        s.statusTimer = 0;
        logLine(s, raceStatusLine());
    }
    if (raceDone()) nextStep(s, "results in");
}

void menuStep(TestScript& s) {
    if (menuScreen == kMenuMain) {
        if (s.stepTimer > 1.2f && !s.mainShot) {
            s.mainShot = true;
            screenshot("mp0_main");
        } else if (s.mainShot && s.stepTimer > 1.6f) {
            menuScreen = kMenuMultiplayer;
        }
        return;
    }
    if (menuScreen == kMenuMultiplayer && botFriendStatus() == "request" && s.stepTimer > 2.5f) {
        screenshot("mp1_request");
        nextStep(s, "friend request shown");
    }
}
}  // namespace

void mpTestLog(const std::string& text) { startupLog(("mptest " + text).c_str()); }
void mpNextStep(const std::string& text) { nextStep(mpScript, text); }
void mqNextStep(const std::string& text) { nextStep(mqScript, text); }

std::string botFriendName() {
    const Friend* bot = testBot();
    return bot ? bot->name : std::string();
}

std::string botFriendStatus() {
    const Friend* bot = testBot();
    return bot ? bot->status : std::string();
}

// Each entry ends in "; ", the last included; with no results the line is empty.
std::string resultsLine(bool withHits) {
    std::string line;
    for (const OnlineResult& r : onlineRace.results) {
        line += r.name + " place " + std::to_string(r.place) + " pts " + std::to_string(r.points);
        if (withHits) line += " hits " + std::to_string(r.hits);
        line += "; ";
    }
    return line;
}

// A default Rider stands in when there is no player, and a missing remote prints as "-" with
// zeros. If several riders are remote, the last one is reported. The labels differ from the
// fields: "d" prints s and "x" prints d. snprintf cuts a line that would overflow the buffer.
std::string raceStatusLine() {
    static const Rider nobody;
    const Rider* p = race.player ? race.player : &nobody;
    const Rider* remote = nullptr;
    for (const Rider* r : race.riders)
        if (r->remote) remote = r;
    char line[200];
    std::snprintf(line, sizeof line, "race t %.1f me d %.0f x %.1f crashed %d tk %d | %s d %.0f x %.1f crashed %d | LT %.0f",
                  double(race.raceClock), double(p->s), double(p->d), p->crashed ? 1 : 0, p->takedowns,
                  remote ? remote->name.c_str() : "-", double(remote ? remote->s : 0), double(remote ? remote->d : 0),
                  remote && remote->crashed ? 1 : 0, double(track.lapLength));
    return line;
}

void signUpTestAccount() {
    const char* user = std::getenv("KV_TEST_USER");
    char* pass = std::getenv("KV_TEST_PASS");
    // Both lengths are taken before the wipe below, because the limit check further down still
    // needs the password's original length.
    size_t userLength = user ? std::strlen(user) : 0, passLength = pass ? std::strlen(pass) : 0;
    // The password leaves the environment at once, so nothing started later inherits it.
    std::string password;
    // Reserving the full size first means the assign does not have to grow the string and leave a
    // discarded buffer behind. The copy stops one past the limit: with a limit of 96, a password
    // of 100 characters is copied as 97 and refused by passLength.
    password.reserve(kAccountPasswordMax + 1);
    if (pass) {
        password.assign(pass, std::min(passLength, kAccountPasswordMax + 1));
        plat::wipeBytes(pass, passLength);
        ::unsetenv("KV_TEST_PASS");
    }
    const char* refused = userLength > kAccountNameMax      ? "KV_TEST_USER is longer than the account form takes (16)"
                          : passLength > kAccountPasswordMax ? "KV_TEST_PASS is longer than the account form takes (96)"
                                                            : nullptr;
    accountForm.createMode = true;
    // Runs before the refusal check, so a refused sign-up does not leave an earlier password in
    // the form.
    accountForm.wipePasswords();
    if (refused) {
        plat::wipeBytes(password.data(), password.size());
        logLine(mpScript, std::string("account: ") + refused);
        stop();
        return;
    }
    accountForm.name.assign(user ? user : "", userLength);
    accountForm.confirm.reserve(kAccountPasswordMax);
    accountForm.confirm.assign(password);
    accountForm.password.reserve(kAccountPasswordMax);
    accountForm.password.assign(accountForm.confirm);
    // The form now holds its own copies, so the local one is cleared before submitting.
    plat::wipeBytes(password.data(), password.size());
    submitOnlineAccount();
}

void mpTestStep(float dt) {
    TestScript& s = mpScript;
    bool first = !s.started;
    if (!tick(s, dt, kFullScriptLimit)) return;
    // Logs a form message when it differs from the last one logged, so a message that stays up for
    // many frames gives one line.
    if (s.step == 0 && accountForm.shown && !accountForm.message.empty() && s.stepTimer > 1 &&
        accountForm.message != s.accountMessage) {
        s.accountMessage = accountForm.message;
        logLine(s, "account: " + accountForm.message);
    }
    switch (s.step) {
    case 0:
        if (first) screenshot("mp0_account");
        if (session.signedIn && s.stepTimer > 1) {
            menuScreen = kMenuMain;
            nextStep(s, "signed in");
        }
        break;
    case 1: menuStep(s); break;
    case 2:
        // Steps that follow a screenshot begin with a short wait like this one, which holds back
        // the next action while the shot is pending.
        if (s.stepTimer > 0.5f) {
            lobbySocket.send(msgAccept(botFriendName()));
            nextStep(s, "accepted");
        }
        break;
    case 3:
        // Waits for the accepted friend to turn from "request" to "online"; botFriendName is then
        // not empty for the invite.
        if (botFriendStatus() == "online") {
            lobbySocket.send(msgCreate());
            lobbySocket.send(msgInvite(botFriendName()));
            nextStep(s, "invited");
        }
        break;
    case 4:
        if (botReady() && s.stepTimer > 1) {
            screenshot("mp2_garage");
            nextStep(s, "garage ready");
        }
        break;
    case 5:
        if (s.stepTimer > 0.5f) {
            menuScreen = kMenuTournaments;
            tournamentView = 0;
            nextStep(s, "tournaments");
        }
        break;
    case 6:
        if (s.stepTimer > 1.5f) {
            // Read once so that the shot and the log text agree. A calendar that already has
            // entries skips the shot, but the script goes on.
            bool empty = tournamentList.empty();
            if (empty) screenshot("mp3_empty");
            nextStep(s, empty ? "empty calendar" : "calendar was not empty");
        }
        break;
    case 7:
        if (!tournamentList.empty() && s.stepTimer > 2) {
            bool art = someArtLoaded();
            // Art ready at 1 is shot just after 2, art arriving at 5 is shot then, and without art
            // the shot is taken after 12, with the log saying so.
            if (art || s.stepTimer > 12) {
                screenshot("mp4_calendar");
                nextStep(s, art ? "calendar with art" : "calendar, art missing");
            }
        }
        break;
    case 8:
        // A list the service emptied since the calendar's shot holds the script here (until
        // its time runs out) rather than open a tournament that is not there.
        if (!tournamentList.empty() && s.stepTimer > 0.5f) {
            openDetails(s);
            nextStep(s, "details");
        }
        break;
    case 9:
        if (s.stepTimer > 2) {
            screenshot("mp5_details");
            nextStep(s, "details shown");
        }
        break;
    case 10:
        if (s.stepTimer > 0.5f) {
            lobbySocket.send(msgEnter(s.tournamentId));
            menuScreen = kMenuMultiplayer;
            nextStep(s, "entered tournament");
        }
        break;
    case 11:
        // The garage was ready before the tournament was entered, so the event id is what shows
        // that the entry has taken effect.
        if (botReady() && session.garageEvent == s.tournamentId && s.stepTimer > 1) {
            screenshot("mp6_garage_event");
            nextStep(s, "ready for tournament race");
        }
        break;
    case 12:
        if (s.stepTimer > 0.5f) {
            lobbySocket.send(msgStart());
            nextStep(s, "start sent");
        }
        break;
    case 13:
        if (racing()) {
            race.autopilot = true;
            nextStep(s, "racing");
        } else if (s.stepTimer > kRaceStartLimit) {
            logLine(s, "race did not start");
            stop();
        }
        break;
    case 14: fullRaceStep(s, dt); break;
    case 15:
        if (s.stepTimer > 1) {
            logLine(s, resultsLine(true));
            screenshot("mp9_results");
            nextStep(s, "results shown");
        }
        break;
    case 16:
        if (s.stepTimer > 0.5f) {
            leaveOnlineRace(nullptr);
            menuScreen = kMenuTournaments;
            selectedTournamentId = s.tournamentId;
            tournamentView = 2;
            // The board is requested again because the request made with the details came before
            // this race.
            requestBoard(s.tournamentId);
            nextStep(s, "leaderboard");
        }
        break;
    case 17:
        if (!session.boardLoading && s.stepTimer > 2) {
            screenshot("mp10_board");
            nextStep(s, "leaderboard shown");
        }
        break;
    // Step 18 keeps the last shot's screen up for a moment before ending the run.
    default:
        if (s.stepTimer > 1) {
            logLine(s, "done");
            stop();
        }
        break;
    }
}

// The shorter script: it opens the first tournament, searches for a match and rides against
// whoever it is given, with no friend or garage steps. Unlike the full script it does not shove or
// log status during the race.
void mqTestStep(float dt) {
    TestScript& s = mqScript;
    if (!tick(s, dt, kMatchScriptLimit)) return;
    switch (s.step) {
    case 0:
        if (session.signedIn && s.stepTimer > 1) {
            menuScreen = kMenuMain;
            nextStep(s, "signed in");
        }
        break;
    case 1:
        if (!tournamentList.empty() && s.stepTimer > 1) {
            menuScreen = kMenuTournaments;
            openDetails(s);
            nextStep(s, "details");
        }
        break;
    case 2:
        if (s.stepTimer > 2.5f) {
            screenshot("mq1_details");
            nextStep(s, "details shown");
        }
        break;
    case 3:
        if (s.stepTimer > 0.5f) {
            findMatch(s.tournamentId);
            nextStep(s, "find match pressed");
        }
        break;
    case 4:
        // A match made while the search was on screen is the next step's to ride.
        if (session.searching && s.stepTimer > 3) {
            screenshot("mq2_searching");
            nextStep(s, "searching shown");
        } else if (onlineRace.active) {
            // Reached when the search has ended or has not yet lasted 3. A match after 1.5
            // therefore skips the shot, and the next step's 60 starts from here.
            nextStep(s, "matched before the shot");
        }
        break;
    case 5:
        if (racing()) {
            race.autopilot = true;
            nextStep(s, "racing a stranger");
        } else if (s.stepTimer > kMatchStartLimit) {
            logLine(s, "no match");
            stop();
        }
        break;
    case 6:
        // The shot is checked before the results, so a call that sees both still requests it
        // before moving on.
        if (race.raceClock > 8 && !s.raceShots[0]) {
            s.raceShots[0] = true;
            screenshot("mq3_race");
        }
        if (raceDone()) nextStep(s, "results in");
        break;
    case 7:
        if (s.stepTimer > 1) {
            logLine(s, resultsLine(false));
            screenshot("mq4_results");
            nextStep(s, "results shown");
        }
        break;
    default:
        if (s.stepTimer > 1) {
            logLine(s, "done");
            stop();
        }
        break;
    }
}
