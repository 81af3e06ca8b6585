/*
 * Carries out the service's race messages on the shared race record. prepare builds the grid,
 * lends pool riders to the other players and starts the race; it then reports the race as loaded,
 * or connects to a race server and leaves that report to rhello. go sets the countdown, frame
 * queues snapshots by grid index, hit turns verdicts into crashes, and results closes the race.
 * leaveOnlineRace undoes what prepare took over. The state they share is onlineRace and the
 * session's clock offset.
 */
#include "online/online_race.h"

#include <algorithm>
#include <cmath>

#include "online/kit.h"
#include "online/online_session.h"
#include "online/regions.h"
#include "online/server_values.h"
#include "online/ws_client.h"
#include "race/menu_screen.h"
#include "race/race.h"
#include "race/race_tables.h"
#include "ui/ui_shared.h"

OnlineRace onlineRace;

namespace {
// The limits of each "pos" value, sent and received alike.
constexpr float kPosLow[kRidePosCount] = {-1e6f, -230, 0, -230, -230, -230, -230, 0, 0, 0, 0, 0, -1};
// Indexed in the order rideValues writes: entry 2 is speed, up to 130, and entry 11 the packed
// bits, whose six bits reach 63.
constexpr float kPosHigh[kRidePosCount] = {1e6f, 230, 130, 230, 230, 230, 230, 1, 1, 1, 1, 63, 1};
constexpr int32_t kMaxLaps = 99;

// The finite test is needed because clamp lets NaN through. Infinity becomes 0 as well, not the
// nearest limit.
float held(float v, int i) { return std::isfinite(v) ? std::clamp(v, kPosLow[i], kPosHigh[i]) : 0.0f; }

void sendOnRaceConnection(const std::string& message) {
    if (onlineRace.raceServer) raceSocket.send(message);
    else lobbySocket.send(message);
}

// Only asks the service. The target does not crash here; that waits for the "hit" message.
void onPrepareShove(Rider* target, int side) {
    if (target) sendShove(*target, side);
}

// A pool rider becomes the remote rider of a grid entry.
void makeRemote(Rider& r, const GridEntry& e) {
    const Kit& k = e.kit;
    r.remote = true;
    r.name = e.name;
    r.bike = &bikes[std::clamp(k.bike, 0, kBikeCount - 1)];
    // Posed after the bike is chosen, since the pose depends on the bike's letter.
    r.rig.poseRider(static_cast<char>(r.bike->letter));
    r.paint = static_cast<int32_t>(k.paint & 0xFFFFFF);
    r.paintLinear = linearColour(k.paint);
    r.rig.applyPaint(kitPaint(k));
}

bool isPlayerName(const std::string& name) { return name == session.onlineName; }
}  // namespace

void rideValues(const Rider& r, float (&pos)[kRidePosCount]) {
    // Packs four flags and a grab number from 0 to 3: nitro, airborne and grab 2 give 1 + 8 + 32 =
    // 41.
    int bits = (r.nitroOn ? 1 : 0) | (r.brakeSmooth > 0.5f ? 2 : 0) | (r.throttleSmooth > 0.5f ? 4 : 0) |
               (r.airborne ? 8 : 0) | (std::clamp(r.grabId, 0, 3) << 4);
    // A crashed rider is sent with speed 0. The sign of the last value carries the arm's side, so
    // a swing of 0.6 with a negative armSide is sent as -0.6.
    float raw[kRidePosCount] = {r.s,
                                r.d,
                                r.crashed ? 0.0f : r.speed,
                                r.yaw,
                                r.height,
                                r.flipAngle,
                                r.spinAngle,
                                r.crashed ? 1.0f : 0.0f,
                                r.onLoop ? 1.0f : 0.0f,
                                r.wheelieBlend,
                                r.supermanBlend,
                                float(bits),
                                r.armSwing * (r.armSide < 0 ? -1.0f : 1.0f)};
    for (int i = 0; i < kRidePosCount; ++i) pos[i] = held(raw[i], i);
}

void readRideValues(const JVal& list, float (&pos)[kRidePosCount]) {
    for (int i = 0; i < kRidePosCount; ++i) {
        const JVal& v = list.at(i);
        // Narrowed to 1e7 before the cast, because converting a double beyond float's range is
        // undefined. That is wider than every limit, so held still decides the result.
        pos[i] = v.type == JNumber ? held(static_cast<float>(std::clamp(v.number, -1e7, 1e7)), i) : 0.0f;
    }
}

// The pointer goes into the grid vector and is good only until the grid changes.
GridEntry* findGridEntry(const std::string& name) {
    for (GridEntry& e : onlineRace.grid)
        if (e.name == name) return &e;
    return nullptr;
}

void sendShove(const Rider& target, int side) {
    sendOnRaceConnection(msgShove(onlineRace.raceId, target.name, side));
}

void leaveOnlineRace(const char* toast) {
    if (!onlineRace.active) return;
    // Must come before the record is reset, which clears the raceServer flag tested here.
    if (onlineRace.raceServer) raceSocket.close();
    onlineRace = OnlineRace{};
    race.onlineRace = false;
    // Without this, shoves in a later offline race would still be sent to the service.
    race.onShove = nullptr;
    race.paused = false;
    race.reset();
    race.phase = kPhaseMenus;
    // Takes back the pool riders that makeRemote renamed and marked as remote.
    race.refreshRivals();
    race.reset();
    if (race.player) race.player->name = session.onlineName;
    menuScreen = kMenuMultiplayer;
    if (toast) setToast(toast);
}

namespace on {

void prepare(const JVal& m) {
    // A race still running is left first, without a toast, so its socket is closed and its riders
    // return to the pool.
    if (onlineRace.active) leaveOnlineRace(nullptr);
    onlineRace = OnlineRace{};
    onlineRace.active = true;
    onlineRace.waitingForGo = true;
    onlineRace.raceId = textOf(m.get("race"));
    onlineRace.laps = intIn(m.get("laps"), 1, 1, kMaxLaps);
    onlineRace.eventId = textOf(m.get("event"));

    std::vector<Rider*> pool;
    for (Rider& r : race.riderStore)
        if (!r.isPlayer) pool.push_back(&r);
    // Counts the pool riders handed out, and later becomes the number of rivals.
    size_t used = 0;
    const JVal& grid = m.get("grid");
    for (size_t k = 0; k < grid.items.size(); ++k) {
        const JVal& g = grid.items[k];
        GridEntry e;
        e.name = shownText(g.get("name"));
        e.kit = parseKit(g.get("kit"));
        if (isPlayerName(e.name)) {
            onlineRace.ownIndex = static_cast<int32_t>(k);
            e.rider = race.player;
        } else if (used < pool.size()) {
            e.rider = pool[used++];
            makeRemote(*e.rider, e);
        }
        RideSnapshot first;
        readRideValues(g.get("pos"), first.pos);
        e.snapshots.push_back(first);
        // Added even when no pool rider was left, because "frame" matches entries by index. The
        // first snapshot keeps time 0, so any later server time follows it.
        onlineRace.grid.push_back(std::move(e));
    }
    // A grid without the player's own name cannot be raced, so the record goes back to inactive.
    if (onlineRace.ownIndex < 0 || !race.player) {
        onlineRace = OnlineRace{};
        // The riders taken from the pool would otherwise keep the remote names and the remote
        // flag, and no rival would ride in the next offline race.
        if (used) race.refreshRivals();
        return;
    }

    race.onlineRace = true;
    race.careerEvent = -1;
    RaceSetup setup;
    setup.mode = kModeRace;
    setup.track = kTrackFrostbite;
    setup.timeOfDay = kDay;
    setup.weather = false;
    setup.laps = onlineRace.laps;
    setup.rivals = static_cast<int32_t>(used);
    setup.items = false;
    startRace(setup, -1);
    // Done after startRace, so the places given by the service are the ones that stand. The lane
    // target is set to match.
    for (GridEntry& e : onlineRace.grid) {
        if (!e.rider) continue;
        e.rider->s = e.snapshots.front().pos[0];
        e.rider->d = e.snapshots.front().pos[1];
        e.rider->aiLaneTarget = e.rider->d;
    }
    race.announce("GET READY", "Waiting for every rider to load", 0);
    race.countdown = 3.9f;
    race.onShove = onPrepareShove;

    const JVal& server = m.get("server");
    std::string ticket = textOf(server.get("ticket"));
    // Both the server object and a ticket are needed; otherwise the race runs over the lobby
    // connection.
    if (server.type == JObject && !ticket.empty()) {
        onlineRace.raceServer = true;
        onlineRace.region = textOf(server.get("region"));
        // Both texts come from the service: encoded, they cannot add to or end the request.
        raceSocket.connect("/race?id=" + percentEncoded(onlineRace.raceId) + "&ticket=" + percentEncoded(ticket));
        race.announce("GET READY", "Connecting to the " + regionName(onlineRace.region) + " race server", 0);
    } else {
        onlineRace.loaded = true;
        lobbySocket.send(msgLoaded(onlineRace.raceId));
    }
}

void rhello(const JVal& m) {
    onlineRace.loaded = true;
    double local = nowMs();
    // Sets the offset outright: a server time of 10500 at local 10000 gives 500. The frames then
    // only nudge it.
    session.clockOffsetMs = timeMs(m.get("now"), local) - local;
    raceSocket.send(msgLoaded(onlineRace.raceId));
    race.announce("GET READY", "Waiting for every rider to load", 0);
}

void go(const JVal& m) {
    onlineRace.waitingForGo = false;
    double at = timeMs(m.get("at"), 0), now = timeMs(m.get("now"), 0);
    // Both times are the server's, so the local clock plays no part: a start 3000 ms after now
    // gives 3 seconds. The result stays between 0.5 and 5.
    race.countdown = static_cast<float>(std::clamp((at - now) * 0.001, 0.5, 5.0));
    race.bannerTitle.clear();
    race.bannerText.clear();
    race.bannerKind = 0;
    race.bannerTime = race.now;
}

void frame(const JVal& m) {
    double now = timeMs(m.get("now"), 0);
    double d = now - nowMs();
    double& offset = session.clockOffsetMs;
    // A delayed message makes d too small, so higher samples are trusted more. From 100, a sample
    // of 110 moves the offset to 103, but one of 90 only to 99.8.
    offset += (d - offset) * (d > offset ? 0.3 : 0.02);
    const JVal& grid = m.get("grid");
    size_t n = std::min(onlineRace.grid.size(), grid.items.size());
    for (size_t i = 0; i < n; ++i) {
        // The player's own rider is driven locally, so its echo from the service is ignored.
        if (static_cast<int32_t>(i) == onlineRace.ownIndex) continue;
        GridEntry& e = onlineRace.grid[i];
        const JVal& g = grid.items[i];
        // A frame that is not newer is not queued, which keeps the snapshots in order of time. The
        // left flag and the hits are still taken from it.
        if (e.snapshots.empty() || now > e.snapshots.back().serverMs) {
            RideSnapshot s;
            s.serverMs = now;
            readRideValues(g.get("pos"), s.pos);
            e.snapshots.push_back(s);
            if (e.snapshots.size() > kSnapshotMax) e.snapshots.pop_front();
        }
        e.left = flagOf(g.get("left"));
        e.hits = intIn(g.get("hits"), 0, 0, 1000000);
    }
}

// The verdict on a shove. The victim crashes whoever they are, but a remote rider already down is
// not crashed again. The feed line is only for shoves between two other riders.
void hit(const JVal& m) {
    std::string by = shownText(m.get("by")), name = shownText(m.get("name"));
    float side = m.get("side").type == JNumber && m.get("side").number < 0 ? -1.0f : 1.0f;
    if (isPlayerName(name)) {
        if (race.player) race.forceCrash(race.player, side);
        race.announce("Shoved!", "by " + by, 1);
    } else if (GridEntry* e = findGridEntry(name); e && e->rider && !e->rider->crashed) {
        race.forceCrash(e->rider, side);
    }
    if (isPlayerName(by)) race.shoveLanded(name);
    else if (!isPlayerName(name)) race.pushFeed(by + " shoved ", name, "");
}

void finish(const JVal& m) {
    std::string name = shownText(m.get("name"));
    if (GridEntry* e = findGridEntry(name)) e->finishMs = numberIn(m.get("ms"), 0, 0, 1e12);
    if (!isPlayerName(name)) race.pushFeed("", name, " finished");
}

void departed(const JVal& m) {
    std::string name = shownText(m.get("name"));
    // The entry stays in the grid, so the indexes of later frames still match.
    if (GridEntry* e = findGridEntry(name)) e->left = true;
    race.pushFeed("", name, " left the race");
}

void results(const JVal& m) {
    onlineRace.resultsIn = true;
    onlineRace.cancelled = flagOf(m.get("cancelled"));
    // Cleared first, so a repeated message replaces the rows instead of doubling them.
    onlineRace.results.clear();
    for (const JVal& row : m.get("rows").items) {
        OnlineResult r;
        r.name = shownText(row.get("name"));
        r.ms = numberIn(row.get("ms"), 0, -1, 1e12);
        r.hits = intIn(row.get("hits"), 0, 0, 1000000);
        r.points = intIn(row.get("points"), 0, -1000000000, 1000000000);
        r.place = intIn(row.get("place"), 0, 0, 1000000);
        r.left = flagOf(row.get("left"));
        onlineRace.results.push_back(std::move(r));
    }
    if (onlineRace.cancelled) {
        // This also wipes the rows just stored, and the return keeps the finished phase from being
        // set over the menus.
        leaveOnlineRace("The race was called off");
        return;
    }
    if (race.phase != kPhaseFinished) {
        race.phase = kPhaseFinished;
        race.raceOver = true;
    }
}

}  // namespace on
