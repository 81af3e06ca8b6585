/*
 * Keeps one tournament's board in the session. requestBoard records the wanted id, empties the old
 * rows and sends the request; onBoardReply accepts only a reply with that id and fills the rows
 * through parseBoardRow. shownBoardRows then picks from them without copying.
 */
#include "online/leaderboard.h"

#include <limits>

#include "online/client_messages.h"
#include "online/online_session.h"
#include "online/server_values.h"
#include "online/sign_in.h"
#include "online/ws_client.h"

BoardView boardView;

namespace {
constexpr int32_t kBig = std::numeric_limits<int32_t>::max();
}

// The pointers lead into rows and keep its order; they are invalid once that vector is cleared or
// refilled, so use them within the frame.
std::vector<const BoardRow*> shownBoardRows(const std::vector<BoardRow>& rows, bool friendsOnly,
                                            const std::string& filter) {
    std::string want = lowerCase(filter);
    std::vector<const BoardRow*> out;
    for (const BoardRow& r : rows) {
        if (friendsOnly && !r.isFriend) continue;
        if (!want.empty() && lowerCase(r.name).find(want) == std::string::npos) continue;
        out.push_back(&r);
    }
    return out;
}

void requestBoard(const std::string& tournamentId) {
    session.boardId = tournamentId;
    session.boardRows.clear();
    session.hasOwnRow = false;
    session.boardLoading = true;
    lobbySocket.send(msgBoard(tournamentId));
    boardView.selectedRank = -1;
    boardView.scroll = 0;
}

BoardRow parseBoardRow(const JVal& row) {
    BoardRow r;
    r.rank = intIn(row.get("rank"), 0, 0, kBig);
    r.name = shownText(row.get("name"));
    r.points = intIn(row.get("points"), 0, -kBig, kBig);
    r.matches = intIn(row.get("matches"), 0, 0, kBig);
    r.wins = intIn(row.get("wins"), 0, 0, kBig);
    r.podiums = intIn(row.get("podiums"), 0, 0, kBig);
    r.hits = intIn(row.get("hits"), 0, 0, kBig);
    r.average = numberIn(row.get("average"), 0, 0, 1e9);
    // The lower bound of -1 lets a non-positive best through; the stat panel shows it as "-".
    r.best = numberIn(row.get("best"), 0, -1, 1e12);
    r.isFriend = flagOf(row.get("friend"));
    return r;
}

void onBoardReply(const JVal& message) {
    // Returning before boardLoading is cleared keeps the screen waiting for the board last asked
    // for.
    if (textOf(message.get("id")) != session.boardId) return;
    session.boardRows.clear();
    session.boardLoading = false;
    for (const JVal& row : message.get("rows").items) session.boardRows.push_back(parseBoardRow(row));
    const JVal& me = message.get("me");
    // The player's own row is kept apart from the list, so it can be shown even when the list does
    // not hold it.
    session.hasOwnRow = me.type == JObject;
    if (session.hasOwnRow) session.ownRow = parseBoardRow(me);
}
