// Leaderboard data: the rows the service sends for one tournament, the request and the
// handling of its "board" reply. A late reply to an earlier request changes nothing.
#pragma once
#include <cstdint>
#include <string>

#include "app/json.h"

struct BoardRow {
    int32_t rank = 0;
    std::string name;
    int32_t points = 0, matches = 0, wins = 0, podiums = 0, hits = 0;
    double average = 0;  // average placement
    double best = 0;     // best race time in ms; 0 or less: none
    bool isFriend = false;
};

// Asks for the board of a tournament; its rows arrive with "board".
void requestBoard(const std::string& tournamentId);
void onBoardReply(const JVal& message);
BoardRow parseBoardRow(const JVal& row);
