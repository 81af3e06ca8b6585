// An online race: an ordinary race on the one race record whose rivals are other players,
// placed from the service's snapshots 110 ms in the past. Everything from the service's
// "prepare" to the player leaving lives here: the grid, the race-server connection, the
// countdown held until every rider has loaded, the player's own state sent 20 times a
// second, a landed shove turned into a request and the service's verdict into a crash,
// finishes, departures and the results.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "app/json.h"
#include "online/client_messages.h"
#include "online/kit.h"

struct Rider;

struct RideSnapshot {
    double serverMs = 0;
    float pos[kRidePosCount] = {};
};

struct GridEntry {
    std::string name;
    Kit kit;
    Rider* rider = nullptr;  // not owned; null when the grid has more riders than the race has rivals
    bool left = false;
    std::deque<RideSnapshot> snapshots;  // oldest first, at most 40
    double finishMs = 0;
    int32_t hits = 0;
};

struct OnlineResult {
    std::string name;
    double ms = 0;  // 0 or less: no finish
    int32_t hits = 0, points = 0, place = 0;
    bool left = false;
};

struct OnlineRace {
    bool active = false;
    bool waitingForGo = false;
    bool resultsIn = false;
    bool cancelled = false;
    bool menuOpen = false;  // the in-race ONLINE RACE menu
    std::string raceId;
    std::string eventId;  // empty for a casual garage race
    int32_t laps = 1;
    int32_t ownIndex = -1;
    std::vector<GridEntry> grid;  // the order of "prepare", which every "frame" follows
    std::vector<OnlineResult> results;
    double nextRideMs = 0;
    bool raceServer = false;
    bool loaded = false;
    std::string region;
};
extern OnlineRace onlineRace;

inline constexpr size_t kSnapshotMax = 40;
inline constexpr double kRenderDelayMs = 110;

// The server messages of a race, under the conditions the dispatch checks.
namespace on {
void prepare(const JVal& message);
void rhello(const JVal& message);
void go(const JVal& message);
void frame(const JVal& message);
void hit(const JVal& message);
void finish(const JVal& message);
void departed(const JVal& message);
void results(const JVal& message);
}  // namespace on

// Last step of every onlineTick: remote riders placed, the player's "ride" sent.
void syncOnlineRace(float dt);
// The race's shove hook: the shove goes to the service, which answers with "hit".
void sendShove(const Rider& target, int side);
GridEntry* findGridEntry(const std::string& name);
// Ends the online race (nothing when none is active) and returns to the multiplayer screen;
// sends nothing. toast may be null.
void leaveOnlineRace(const char* toast);

// The player's rider in the layout of "ride", clamped, non-finite values as 0.
void rideValues(const Rider& r, float (&pos)[kRidePosCount]);
// A "pos" array the service sent, clamped the same way; missing values as 0.
void readRideValues(const JVal& list, float (&pos)[kRidePosCount]);
