// The leaderboard of one tournament: the request, the handling of its "board" reply into the
// session's rows (BoardRow, online_session.h) and the rows the table shows. A late reply to
// an earlier request changes nothing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/json.h"
#include "online/online_session.h"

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
