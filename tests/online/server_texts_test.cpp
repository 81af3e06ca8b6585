// Texts from the service that reach the screen are cut to their display length where they are
// read, at a character boundary: a notice of a megabyte costs the toast no more than one of
// five hundred bytes.
#include <gtest/gtest.h>

#include "online/online_session.h"
#include "online/server_messages.h"
#include "online/server_values.h"
#include "online/tournaments.h"
#include "race/race.h"
#include "tests/ui/ui_fixture.h"
#include "ui/ui_shared.h"

namespace {
// Builds the parsed value by hand, so the cut can be tested on raw bytes without going through the
// JSON parser.
JVal text(const std::string& s) {
    JVal v;
    v.type = JString;
    v.text = s;
    return v;
}

// The message handler writes to globals, so they are reset on both sides of each test: before,
// against what an earlier test left, and after, for the tests that follow.
struct ServerTexts : ::testing::Test {
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        session = OnlineSession{};
        accountForm = AccountForm{};
        tournamentList.clear();
        showToast("", -10);
    }
};
}  // namespace

// Lengths are in bytes. With N as the limit, N-2 letters and a three-byte character make N+1
// bytes; cutting at N would split the character, so it goes whole and N-2 bytes remain.
TEST_F(ServerTexts, CutAtTheDisplayLengthWhereACharacterBegins) {
    const std::string a(kShownTextMax, 'a');
    struct Case {
        std::string in;
        size_t size;
    } cases[] = {
        {"", 0},
        {"plain", 5},
        {a, kShownTextMax},
        {a + "b", kShownTextMax},
        {a.substr(2) + "\xC3\xA9", kShownTextMax},          // a two-byte character ending at the limit
        {a.substr(1) + "\xC3\xA9", kShownTextMax - 1},      // one that would straddle it
        {a.substr(2) + "\xE2\x82\xAC", kShownTextMax - 2},  // a three-byte one straddling it
        {a.substr(3) + "\xF0\x9F\x8F\x81", kShownTextMax - 3},
    };
    for (const Case& c : cases) EXPECT_EQ(shownText(text(c.in)).size(), c.size) << c.in.size();
    // The type decides, not the content: a value that is no string gives an empty text rather than
    // its digits or an error.
    JVal number;
    number.type = JNumber;
    EXPECT_EQ(shownText(number), "");
}

TEST_F(ServerTexts, AMegabyteNoticeDrawsAsAToastOfTheDisplayLength) {
    HeadlessUi screen;
    std::string huge(size_t(1) << 20, 'n');
    onServerMessage(R"({"type":"notice","message":")" + huge + "\"}");
    // Every character here is one byte, so the cut falls exactly on the limit and the kept text is
    // the start of the notice.
    EXPECT_EQ(toastText, huge.substr(0, kShownTextMax));
    // Emptied so that the counts below cover the toast's vertices alone, at six to a quad.
    screen.g->uiVerts.clear();
    drawToast();
    // The band, and one quad per character.
    EXPECT_LE(screen.g->uiVerts.size(), 6 * (kShownTextMax + 1));
    // At least half the characters must be drawn; otherwise a toast that drew nothing would pass
    // the upper bound.
    EXPECT_GT(screen.g->uiVerts.size(), 6 * kShownTextMax / 2);
}

// Each message carries the huge text in several fields at once, so a field read without the cut
// fails on its own line.
TEST_F(ServerTexts, EveryShownTextIsCutWhereItIsRead) {
    std::string huge(size_t(1) << 20, 'x');
    onServerMessage(R"({"type":"authError","message":")" + huge + "\"}");
    EXPECT_EQ(accountForm.message.size(), kShownTextMax);
    onServerMessage(R"({"type":"lobby","friends":[{"name":")" + huge + R"(","status":")" + huge +
                    R"("}],"invites":[")" + huge + R"("],"host":")" + huge + R"(","members":[{"name":")" + huge +
                    "\"}]}");
    // The size is asserted before indexing, so a dropped entry ends the test instead of reading
    // past the end.
    ASSERT_EQ(session.friends.size(), 1u);
    EXPECT_EQ(session.friends[0].name.size(), kShownTextMax);
    EXPECT_EQ(session.friends[0].status.size(), kShownTextMax);
    ASSERT_EQ(session.invites.size(), 1u);
    EXPECT_EQ(session.invites[0].size(), kShownTextMax);
    EXPECT_EQ(session.garageHost.size(), kShownTextMax);
    ASSERT_EQ(session.garageMembers.size(), 1u);
    EXPECT_EQ(session.garageMembers[0].name.size(), kShownTextMax);
    // The id stays short because it is compared whole below; the reward's label checks the cut one
    // level deeper, inside a list within the event.
    onServerMessage(R"({"type":"events","events":[{"id":"cup","name":")" + huge + R"(","format":")" + huge +
                    R"(","details":")" + huge + R"(","start":"2025-03-01T18:00:00Z","end":"2025-03-02T18:00:00Z",)" +
                    R"("rewards":[{"kind":"money","label":")" + huge + "\"}]}]}");
    ASSERT_EQ(tournamentList.size(), 1u);
    const Tournament& t = tournamentList[0];
    EXPECT_EQ(t.id, "cup");
    EXPECT_EQ(t.name.size(), kShownTextMax);
    EXPECT_EQ(t.format.size(), kShownTextMax);
    EXPECT_EQ(t.details.size(), kShownTextMax);
    ASSERT_EQ(t.rewards.size(), 1u);
    EXPECT_EQ(t.rewards[0].label.size(), kShownTextMax);
}
