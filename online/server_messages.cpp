// The dispatch of one server message by its "type".
#include "online/server_messages.h"

#include <algorithm>
#include <cstring>

#include "online/client_messages.h"
#include "online/kit.h"
#include "online/leaderboard.h"
#include "online/online_race.h"
#include "online/online_session.h"
#include "online/server_values.h"
#include "online/sign_in.h"
#include "online/tournaments.h"
#include "online/ws_client.h"
#include "platform/files.h"
#include "platform/password_hash.h"
#include "ui/ui_shared.h"

namespace {
// Ceiling for the queue's waiting count. It fits an int32_t, so intIn clamps to it before the
// cast.
constexpr int32_t kBig = 1000000000;

void onHello(const JVal& m) {
    double local = nowMs();
    // The offset is server time minus local time, so adding it to nowMs() gives server time: "now"
    // 5000 at local 3000 stores 2000. A missing or unusable "now" reads as local and makes the
    // offset 0.
    session.clockOffsetMs = timeMs(m.get("now"), local) - local;
    // A request that sendFirst left waiting for the connection goes out first. Only with nothing
    // pending does a signed-in session resume with its token after a reconnect.
    if (!session.pendingFirst.empty()) {
        lobbySocket.send(session.pendingFirst);
        plat::wipeText(session.pendingFirst);
    } else if (session.signedIn && !session.token.empty()) {
        std::string resume = msgResume(session.onlineName, session.token);
        lobbySocket.send(resume);
        plat::wipeText(resume);
    }
}

void onAuthError(const JVal& m) {
    std::string message = textOf(m.get("message"));
    // Searched before the cut below, because the phrase may stand beyond the shown length. A
    // refusal without it counts as temporary while a session is resuming or signed in.
    bool final = message.size() >= 13 && message.find("sign in again") != std::string::npos;
    cutToShownLength(message);
    if ((session.resuming || session.signedIn) && !final) {
        accountForm.message = message + "  Trying again...";
        session.retryCount += 1;
        // The wait grows by 3 s a failure and stops at 20 s: the first gives 3000 ms, the sixth
        // 18000, the seventh and later 20000. onAuth sets the count back to 0.
        session.nextRetryMs = nowMs() + std::min(3000.0 * session.retryCount, 20000.0);
        lobbySocket.close();
        return;
    }
    // Reached when the refusal is final or answers a request from the form. A refused resume also
    // loses online.dat, so the next start does not try the same token again.
    if (session.resuming) {
        session.resuming = false;
        plat::removeFile(onlineDatPath());
        accountForm.name.clear();
        plat::wipeText(session.keptResume);
    }
    if (session.signedIn) {
        session.signedIn = false;
        leaveOnlineRace("Signed out: please sign in again");
        accountForm.shown = true;
    }
    accountForm.message = message;
    accountForm.wipePasswords();
}

// online.dat stays, unlike after a final refusal. With signedIn false, a later hello does not
// resume with the token held in memory.
void onRevoked() {
    leaveOnlineRace(nullptr);
    session.signedIn = false;
    accountForm.shown = true;
    accountForm.message = "You signed in on another PC.";
    lobbySocket.close();
}

void onPong(const JVal& m) {
    const JVal& sent = m.get("sent");
    // Only the echo of the latest ping counts, compared exactly; a late pong for an earlier one
    // would give a wrong round trip.
    if (sent.type != JNumber || !(sent.number > 0) || sent.number != session.lastPingSentMs) return;
    if (!(session.regionPingMs < 0 || onlineRace.active)) return;
    double rtt = nowMs() - sent.number;
    // A negative value means nothing was measured yet, so the first sample is taken whole. Later
    // ones weigh 40%: 50 shown and 100 measured gives 70.
    session.shownPingMs = session.shownPingMs < 0 ? rtt : 0.6 * session.shownPingMs + 0.4 * rtt;
}

// The message is a full snapshot: every list is emptied and refilled, so a friend or invite it
// leaves out disappears.
void onLobby(const JVal& m) {
    session.friends.clear();
    for (const JVal& f : m.get("friends").items)
        session.friends.push_back(Friend{shownText(f.get("name")), shownText(f.get("status"))});
    session.invites.clear();
    for (const JVal& i : m.get("invites").items) session.invites.push_back(shownText(i));
    session.garageHost = shownText(m.get("host"));
    session.garageMembers.clear();
    for (const JVal& g : m.get("members").items)
        session.garageMembers.push_back(GarageMember{shownText(g.get("name")), flagOf(g.get("ready")), parseKit(g.get("kit"))});
    session.garageLaps = intIn(m.get("laps"), 1, 1, 99);
    session.garageEvent = textOf(m.get("event"));
    session.garageBusy = flagOf(m.get("busy"));
    const JVal& queue = m.get("queue");
    // The presence of a "queue" object is the flag. Without one the other queue fields keep their
    // old values, so read them only while searching is true.
    session.searching = queue.type == JObject;
    if (session.searching) {
        session.queueEvent = textOf(queue.get("event"));
        // "since" is on the server's clock, so the default is the present server time and not the
        // bare local time.
        session.queueSinceMs = timeMs(queue.get("since"), nowMs() + session.clockOffsetMs);
        session.queueWaiting = intIn(queue.get("waiting"), 1, 0, kBig);
    }
}
}  // namespace

void onServerMessage(std::string text) {
    JVal m;
    std::string type;
    bool readable = readServerMessage(text, m, type);
    // Only "auth" carries a token, but any text may hold one: nothing of it stays behind.
    plat::wipeText(text);
    if (!readable) return;
    // The race messages below are tested against this state first, so one that arrives after the
    // race was left changes nothing.
    const OnlineRace& r = onlineRace;
    if (type == "hello") onHello(m);
    else if (type == "auth") onAuth(m);
    else if (type == "authError") onAuthError(m);
    else if (type == "revoked") onRevoked();
    else if (type == "pong") onPong(m);
    else if (type == "notice") setToast(shownText(m.get("message")));
    else if (type == "lobby") onLobby(m);
    else if (type == "events") parseTournaments(m.get("events"));
    else if (type == "board") onBoardReply(m);
    else if (type == "prepare") on::prepare(m);
    else if (type == "region") session.suggestedRegionCode = textOf(m.get("auto"));
    else if (type == "rhello") {
        if (r.active && r.raceServer && !r.loaded) on::rhello(m);
    } else if (type == "go") {
        if (r.active && r.waitingForGo) on::go(m);
    } else if (type == "frame") {
        if (r.active) on::frame(m);
    } else if (type == "hit") {
        if (r.active) on::hit(m);
    } else if (type == "finish") {
        if (r.active) on::finish(m);
    } else if (type == "departed") {
        if (r.active) on::departed(m);
    } else if (type == "results") {
        if (r.active) on::results(m);
    }
    // The tree holds its own copies of the texts, a token included. Handlers must copy what they
    // keep, since nothing in m outlives this call.
    wipeJson(m);
}
