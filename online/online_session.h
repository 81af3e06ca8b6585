// The player's session with the online service, on the main thread: account and retries,
// ping and server clock, friends, garage, matchmaking and the leaderboard. The screens read
// it; the client fills it (onlineTick, online_tick.h, once a frame, and the server messages'
// dispatch, server_messages.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/kit.h"

struct Friend {
    std::string name;
    std::string status;  // "sent", "request", "online", "racing", "offline", as the service sends them
};

// One row of a tournament's leaderboard as the service sends it.
struct BoardRow {
    int32_t rank = 0;
    std::string name;
    int32_t points = 0, matches = 0, wins = 0, podiums = 0, hits = 0;
    double average = 0;  // average placement
    double best = 0;     // best race time in ms; 0 or less: none
    bool isFriend = false;
};

struct GarageMember {
    std::string name;
    bool ready = false;
    Kit kit;
};

struct OnlineSession {
    // Account and retries.
    bool signedIn = false;
    bool resuming = false;   // a saved session is being resumed at start-up
    int32_t retryCount = 0;  // failed attempts of the current series
    double nextRetryMs = 0;  // earliest time of the next connection attempt
    std::string onlineName;
    std::string token;         // overwritten with zeros before it is emptied
    std::string pendingFirst;  // register, login or resume waiting for the lobby's "hello"
    std::string keptResume;    // the resume request kept for retries

    // Connection health and clock.
    double shownPingMs = -1;  // -1 unknown
    double regionPingMs = -1;
    double lastPingSentMs = 0;
    double nextPingMs = 0;
    double nextKeepaliveMs = 0;
    double clockOffsetMs = 0;  // server clock minus local clock
    int32_t regionSent = -1;
    double nextSaveMs = 0;
    std::string lastSavedProgress;
    double nextTickLogMs = 0;

    // Lobby.
    std::vector<Friend> friends;
    std::vector<std::string> invites;
    std::string garageHost;  // empty when in no garage
    std::vector<GarageMember> garageMembers;
    int32_t garageLaps = 1;
    std::string garageEvent;
    bool garageBusy = false;
    bool searching = false;
    std::string queueEvent;
    double queueSinceMs = 0;
    int32_t queueWaiting = 0;
    std::string suggestedRegionCode;

    // Leaderboard.
    std::string boardId;
    std::vector<BoardRow> boardRows;
    bool boardLoading = false;
    bool hasOwnRow = false;
    BoardRow ownRow;
};
extern OnlineSession session;
