// Leaderboard data: the rows the service sends for one tournament, the request and the
// handling of its "board" reply. A late reply to an earlier request changes nothing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/json.h"

struct BoardRow {
    int32_t rank = 0;
    std::string name;
    int32_t points = 0, matches = 0, wins = 0, podiums = 0, hits = 0;
    double average = 0;  // average placement
    double best = 0;     // best race time in ms; 0 or less: none
    bool isFriend = false;
};

// The leaderboard screen's own state, kept for the run: the clicked rank (-1 none) whose row
// the stat panel shows, the table's scroll, the FRIENDS switch, the "Find rider" text and the
// scoring rules panel. A request resets the selection and the scroll only.
struct BoardView {
    int32_t selectedRank = -1;
    float scroll = 0;
    bool friendsOnly = false;
    std::string filter;
    bool rulesOpen = false;
};
extern BoardView boardView;

// The rows the table shows: those of the friends when friendsOnly, and those whose name
// holds the filter, ASCII letters compared in any case.
std::vector<const BoardRow*> shownBoardRows(const std::vector<BoardRow>& rows, bool friendsOnly,
                                            const std::string& filter);

// Asks for the board of a tournament; its rows arrive with "board".
void requestBoard(const std::string& tournamentId);
void onBoardReply(const JVal& message);
BoardRow parseBoardRow(const JVal& row);
