// The tournaments the online service announces: the list rebuilt from an "events" array
// (inside "auth" and as the "events" message), sorted by start, the ISO-8601 time reader, the
// server clock and the lookup by id. The pictures are the art cache's (online/art_cache.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/json.h"
#include "online/tournament.h"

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
