// The tournaments the online service announces: the list rebuilt from an "events" array
// (inside "auth" and as the "events" message), sorted by start, the ISO-8601 time reader, the
// server clock and the lookup by id. The tournament art is not fetched yet: every picture
// reads as missing and the screens draw the cards without it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/json.h"

struct TournamentReward {
    std::string kind;
    std::string label;  // shown, and used in the reward toast
    int32_t value = 0;
    int32_t money = 0;
    int32_t finish = -1;  // -1: no finish
};

struct Tournament {
    std::string id, name, format, region, details;
    double start = 0, end = 0;  // ms since 1970 UTC
    int32_t laps = 1;
    int32_t pointsPerHit = 0;
    std::vector<int32_t> placement;  // points by finishing place, first place first
    std::vector<TournamentReward> rewards;
    uint32_t theme[3] = {0xD8102A, 0xFFC653, 0x1A0A12};
    bool hasArt = false, hasLogo = false;
    double artVersion = 0;

    bool isLive() const;
};

extern std::vector<Tournament> tournamentList;
// The tournaments screen's view (0 list, 1 details, any other value the leaderboard) and its
// selected tournament.
extern int32_t tournamentView;
extern std::string selectedTournamentId;

void parseTournaments(const JVal& events);
// ms since 1970 UTC of "YYYY-MM-DDTHH:MM[:SS[.fff]][Z|+HH:MM|-HH:MM]"; 0 when it is not one.
double parseIsoTime(const std::string& text);
double serverNow();
const Tournament* findTournament(const std::string& id);
// The UI texture of a tournament's "art" or "logo"; -1 while it is missing.
int tournamentArt(const Tournament& t, const char* image);
// Once a frame before the connections are drained: finished art downloads become textures.
void pollArtDownloads();
