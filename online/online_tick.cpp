// The online client's work of one frame, in order: the log line, art downloads, the lobby and
// race messages, a lost race server, the region, the lobby connection (resume retries,
// failed sign-ins, reconnection), pings, the progress upload, the region pings, the race and
// the status the screens show.
#include "online/online_tick.h"

#include <algorithm>
#include <cmath>

#include "app/run_state.h"
#include "app/startup_log.h"
#include "online/art_cache.h"
#include "online/client_messages.h"
#include "online/kit.h"
#include "online/online_race.h"
#include "online/online_session.h"
#include "online/regions.h"
#include "online/server_messages.h"
#include "online/sign_in.h"
#include "online/tournaments.h"
#include "online/ws_client.h"
#include "platform/password_hash.h"
#include "race/race.h"
#include "ui/online_view.h"
#include "ui/ui_shared.h"

namespace {
constexpr double kTickLogMs = 3000, kReconnectMs = 5000, kPingMs = 2000, kKeepaliveMs = 10000, kSaveMs = 1000;

void drain(WsClient& socket, bool raceOnly) {
    std::string text;
    while ((!raceOnly || (onlineRace.active && onlineRace.raceServer)) && socket.poll(text))
        onServerMessage(std::move(text));
}

// The lobby connection, from its state s at the start of the step: resume retries, a sign-in
// that never reached the service, and the reconnection of a signed-in player.
void manageLobby(WsState s, double now) {
    if (session.resuming && !session.keptResume.empty() && session.pendingFirst.empty()) {
        if (s == kWsOpen) return;
        if (s == kWsConnecting) {
            session.shownPingMs = -1;
            return;
        }
        // A failed connection is closed below and retried from idle once its delay has run
        // out, so no connection is started only to be closed again in the same frame.
        if (s == kWsIdle && now > session.nextRetryMs) sendFirst(session.keptResume);
    }
    if (s == kWsConnecting) {
        session.shownPingMs = -1;
        return;
    }
    if (s == kWsOpen) return;
    if (s == kWsIdle && !session.signedIn) {
        session.shownPingMs = -1;
        return;
    }
    if (onlineRace.active) leaveOnlineRace("Connection lost");
    if (session.resuming) {
        session.retryCount += 1;
        double delay = std::min(2000.0 * session.retryCount, 20000.0);
        session.nextRetryMs = now + delay;
        accountForm.message = "Can't reach the Kestrelvox server. Trying again in " +
                              std::to_string(static_cast<int>(delay / 1000)) + "s...";
        plat::wipeText(session.pendingFirst);
        lobbySocket.close();
    } else if (!session.pendingFirst.empty()) {
        accountForm.message = "Can't reach the Kestrelvox server: " + lobbySocket.error();
        plat::wipeText(session.pendingFirst);
        lobbySocket.close();
    } else if (session.signedIn && now > session.nextRetryMs) {
        session.nextRetryMs = now + kReconnectMs;
        lobbySocket.connect("/play");
    }
    session.shownPingMs = -1;
}

void ping(WsClient& socket, double now) {
    if (!(now > session.nextPingMs)) return;
    session.nextPingMs = now + kPingMs;
    session.lastPingSentMs = now;
    socket.send(msgPing(static_cast<int64_t>(now)));
}
}  // namespace

void installOnlineView() {
    onlineView.requests = {submitOnlineAccount, forgetSavedSignIn, signOut};
    publishOnlineStatus();
}

void publishOnlineStatus() {
    OnlineStatus& s = onlineView.status;
    s.signedIn = session.signedIn;
    s.resuming = session.resuming;
    s.signInWaiting = !session.pendingFirst.empty();
    s.tournamentLive =
        std::any_of(tournamentList.begin(), tournamentList.end(), [](const Tournament& t) { return t.isLive(); });
    s.lobby = static_cast<int32_t>(lobbySocket.state.load());
    s.pingMs = static_cast<float>(session.shownPingMs);
    for (int r = 0; r < kRegionCount; ++r) s.regionPingMs[r] = static_cast<float>(regionPings[r]);
    s.suggestedRegion = suggestedRegion();
}

void onlineTick(float dt) {
    if (!interactiveRun) return;
    double local = nowMs();
    if (session.nextTickLogMs < local) {
        session.nextTickLogMs = local + kTickLogMs;
        startupLog(regionProbeRunning() ? "tick (probing)" : "tick");
    }
    pollArtDownloads();
    drain(lobbySocket, false);
    drain(raceSocket, true);
    if (onlineRace.active && onlineRace.raceServer && raceSocket.state.load() == kWsFailed) {
        std::string region = regionName(onlineRace.region);
        lobbySocket.send(msgLeave());
        leaveOnlineRace(("Couldn't reach the " + region + " race server").c_str());
    }
    if (session.signedIn && lobbySocket.state.load() == kWsOpen &&
        std::clamp(race.settings.region, 0, kRegionCount - 1) != session.regionSent)
        sendRegion();

    WsState s = lobbySocket.state.load();
    double now = nowMs();
    manageLobby(s, now);

    bool onServer = onlineRace.active && onlineRace.raceServer;
    if (onServer && s == kWsOpen && now > session.nextKeepaliveMs) {
        session.nextKeepaliveMs = now + kKeepaliveMs;
        lobbySocket.send(msgKeepalive());
    }
    if (onServer && raceSocket.state.load() == kWsOpen) ping(raceSocket, now);
    else if (s == kWsOpen) ping(lobbySocket, now);

    if (session.signedIn && s == kWsOpen && now > session.nextSaveMs) {
        session.nextSaveMs = now + kSaveMs;
        std::string progress = race.settings.progressText();
        if (progress != session.lastSavedProgress) {
            session.lastSavedProgress = progress;
            lobbySocket.send(msgSave(kitJson(), progress));
        }
    }
    updateRegionPings(onlineRace.active);
    syncOnlineRace(dt);
    publishOnlineStatus();
}
