// The leaderboard's data (rows read from the reply, late replies, the filter) and the texts
// the tournament screens build: the scoring lines and the match search line.
#include <gtest/gtest.h>

#include "online/leaderboard.h"
#include "online/multiplayer_screens.h"
#include "online/online_session.h"
#include "online/tournaments.h"

namespace {
// These tests hand replies straight to the board code and read the outcome from the globals
// session, boardView and tournamentList, so no connection is needed. The Board fixture puts those
// globals back to their defaults around each test. A request marks the board as loading and
// settles which id is awaited, so it has to come before the reply it is matched with.
JVal parse(const std::string& text) {
    JsonCursor c{text.data(), text.data() + text.size()};
    return parseJson(c);
}

struct Board : ::testing::Test {
    void SetUp() override {
        session = OnlineSession{};
        boardView = BoardView{};
        tournamentList.clear();
    }
    // The same reset runs afterwards, so a later test in this process does not inherit rows or a
    // queue.
    void TearDown() override { SetUp(); }
};
}  // namespace

TEST_F(Board, RepliesRowsAndLateAnswers) {
    // These values differ from what a request leaves (-1 and 0), so the checks below prove the
    // reset.
    boardView.selectedRank = 3;
    boardView.scroll = 200;
    boardView.filter = "ro";
    requestBoard("cup");  // no connection: dropped, but the board waits for its answer
    EXPECT_TRUE(session.boardLoading);
    EXPECT_EQ(boardView.selectedRank, -1);
    EXPECT_EQ(boardView.scroll, 0);
    EXPECT_EQ(boardView.filter, "ro");  // the filter stays as the player left it

    // The awaited id is "cup", so a reply for "old" must neither end the loading nor fill in rows.
    onBoardReply(parse(R"({"type":"board","id":"old","rows":[{"rank":1,"name":"Late"}]})"));
    EXPECT_TRUE(session.boardLoading);
    EXPECT_TRUE(session.boardRows.empty());

    onBoardReply(parse(R"({"type":"board","id":"cup","rows":[
        {"rank":1,"name":"Rook","name":"Second","points":12.9,"matches":"3","best":61250,"friend":true},
        {"points":-4.7,"average":2.25,"friend":1}],"me":[1]})"));
    EXPECT_FALSE(session.boardLoading);
    ASSERT_EQ(session.boardRows.size(), 2u);
    const BoardRow& a = session.boardRows[0];
    EXPECT_EQ(a.name, "Rook");  // the first member of a name counts
    // Fractions are cut toward zero: 12.9 gives 12, and -4.7 below gives -4 where rounding down
    // would give -5.
    EXPECT_EQ(a.points, 12);
    EXPECT_EQ(a.matches, 0);  // not a number
    EXPECT_EQ(a.best, 61250);
    EXPECT_TRUE(a.isFriend);
    const BoardRow& b = session.boardRows[1];
    // A member the row lacks, here the rank, reads as 0 and the row is still kept.
    EXPECT_EQ(b.rank, 0);
    EXPECT_EQ(b.points, -4);
    EXPECT_EQ(b.average, 2.25);
    EXPECT_FALSE(b.isFriend);  // 1 is not true
    EXPECT_FALSE(session.hasOwnRow);  // "me" that is not an object
}

TEST_F(Board, TheFilterAndTheFriendsSwitch) {
    std::vector<BoardRow> rows(4);
    rows[0].name = "Rook";
    rows[1].name = "BROOKE";
    rows[1].isFriend = true;
    rows[2].name = "ace";
    rows[3].name = "Ro";
    auto names = [&](bool friendsOnly, const std::string& filter) {
        std::string out;
        // The result points into rows, which must outlive it.
        for (const BoardRow* r : shownBoardRows(rows, friendsOnly, filter)) out += r->name + ",";
        return out;
    };
    EXPECT_EQ(names(false, ""), "Rook,BROOKE,ace,Ro,");
    // The filter matches anywhere in the name and ignores case: "ro" is found from the second
    // letter of "BROOKE".
    EXPECT_EQ(names(false, "ro"), "Rook,BROOKE,Ro,");
    EXPECT_EQ(names(false, "ROO"), "Rook,BROOKE,");
    EXPECT_EQ(names(false, "rook!"), "");
    EXPECT_EQ(names(false, "z"), "");
    EXPECT_EQ(names(true, ""), "BROOKE,");
    // Both conditions must hold: "ace" passes the filter but is no friend.
    EXPECT_EQ(names(true, "ace"), "");
}

TEST_F(Board, ScoringAndSearchTexts) {
    const std::string dot3 = std::string("   ") + char(127) + "   ", dot2 = std::string("  ") + char(127) + "  ";
    Tournament t;
    // The fifth value appears in neither text; both stop at 4th.
    t.placement = {10, 6, 4, 2, 1};
    t.pointsPerHit = 2;
    EXPECT_EQ(scoringText(t), "1st 10" + dot3 + "2nd 6" + dot3 + "3rd 4" + dot3 + "4th 2" + dot3 + "Shove hits +2");
    EXPECT_EQ(rulesPlacementText(t), "1st 10" + dot2 + "2nd 6" + dot2 + "3rd 4" + dot2 + "4th 2");
    t.placement = {};
    EXPECT_EQ(scoringText(t), dot3 + "Shove hits +2");
    t.pointsPerHit = 0;
    EXPECT_EQ(scoringText(t), "");

    const std::string dot = dot2;
    session.queueWaiting = 1;
    // 75000 ms is 75 s, shown as 1:15.
    EXPECT_EQ(matchSearchLine(75000), "Quick race, 3 laps" + dot + "1 rider searching" + dot + "1:15");
    session.queueWaiting = 2;
    session.queueEvent = "cup";
    t.id = "cup";
    t.name = "Frost Cup";
    tournamentList = {t};
    // The name is found by id in tournamentList, and a negative wait shows as 0:00.
    EXPECT_EQ(matchSearchLine(-5000), "Frost Cup" + dot + "2 riders searching" + dot + "0:00");
    // An id missing from the list falls back to the quick race wording.
    session.queueEvent = "gone";
    EXPECT_EQ(matchSearchLine(3599000), "Quick race, 3 laps" + dot + "2 riders searching" + dot + "59:59");
}
