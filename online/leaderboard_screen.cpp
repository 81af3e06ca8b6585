// A tournament's leaderboard: the ranked table with its filter and FRIENDS switch, the stat
// panel of the clicked rider (or the player's own standing), and the scoring rules.
#include <algorithm>
#include <cstdio>

#include "app/input.h"
#include "gfx/gfx.h"
#include "online/leaderboard.h"
#include "online/multiplayer_screens.h"
#include "online/online_session.h"
#include "online/tournaments.h"
#include "ui/text_format.h"
#include "ui/ui_shared.h"
#include "ui/widget_draw.h"
#include "ui/widgets.h"

namespace {
constexpr uint32_t kAmber = 0xFFC653, kWhite = 0xFFFFFF;
constexpr char kDot = 127;  // drawn as a middle dot
// In layout units, scaled by u when drawn. A row is 52 high, so the pitch of 58 leaves a gap of 6;
// the table runs from 264 to 964, above the buttons at 1000.
constexpr float kRowPitch = 58, kTableTop = 264, kTableHeight = 700;

// Gold, silver and bronze for ranks 1 to 3; 0 for every other rank.
uint32_t medal(int32_t rank) {
    static const uint32_t colours[3] = {0xFFC653, 0xC9D3DC, 0xD08A4A};
    return rank >= 1 && rank <= 3 ? colours[rank - 1] : 0;
}

// Draws one row and handles its click. The column offsets here repeat those of the titles in
// screenLeaderboard, so move both together.
void tableRow(const BoardRow& row, float left, float right, float y, float u) {
    bool own = row.name == session.onlineName;
    bool selected = row.rank == boardView.selectedRank;
    bool hovered = mouseIn(left, y, right - left, 52 * u);
    // Also serves as a flag: no medal colour is 0, so 0 means an ordinary row.
    uint32_t m = medal(row.rank);
    float w = right - left;
    if (m) {
        uiRect(left, y, w, 52 * u, rgba(m, 0.16f));
        uiRect(left, y, 6 * u, 52 * u, rgba(m, 1));
    } else {
        uiRect(left, y, w, 52 * u, rgba(kWhite, hovered || selected ? 0.08f : 0.035f));
    }
    if (own || selected) {
        uiRect(left, y, w, 2 * u, rgba(kLime, 1));
        uiRect(left, y + 50 * u, w, 2 * u, rgba(kLime, 1));
    }
    float ty = y + 12 * u, s = 28 * u;
    uiText(left + 24 * u, ty, s, rgba(m ? m : kPaper, 1), std::to_string(row.rank), 0, -0.1f);
    std::string name = row.name;
    // The player's own row gets no friend dot, even if it is flagged as a friend.
    if (row.isFriend && !own) name += std::string("  ") + kDot;
    uiText(left + 140 * u, ty, s, rgba(own ? kLime : kWhite, 1), name, 0, 0);
    uiText(left + 640 * u, ty, s, rgba(kWhite, 1), std::to_string(row.points), 0, 0);
    uiText(left + 820 * u, ty, s, rgba(kPaper, 1), std::to_string(row.matches), 0, 0);
    uiText(left + 970 * u, ty, s, rgba(kPaper, 1), std::to_string(row.wins), 0, 0);
    uiText(left + 1100 * u, ty, s, rgba(kPaper, 1), std::to_string(row.hits), 0, 0);
    // The lime bars above used the old selection, so they follow on the next frame, while
    // statPanel runs after the rows and shows the new rider at once.
    if (hovered && input.clicked) boardView.selectedRank = row.rank;
}

void statPanel(float p, float u) {
    const BoardRow* show = nullptr;
    // Searches the session's full list, not the filtered one, so the selected rider stays in the
    // panel when the filter or FRIENDS hides the row.
    for (const BoardRow& r : session.boardRows)
        if (r.rank == boardView.selectedRank) show = &r;
    // Without a matching selection, as after requestBoard sets it to -1, the player's own standing
    // is shown if the reply held one.
    if (!show && session.hasOwnRow) show = &session.ownRow;
    uiRect(p, 214 * u, 520 * u, 700 * u, rgba(0x0B141E, 0.96f));
    uiRect(p, 214 * u, 520 * u, 4 * u, rgba(kLime, 1));
    if (!show) {
        std::vector<std::string> lines =
            wrapLines("Race this tournament with friends to see your points and stats here.", 26 * u, 460 * u);
        for (size_t i = 0; i < lines.size(); ++i)
            uiText(p + 30 * u, (274 + 36 * float(i)) * u, 26 * u, rgba(kPaper, 0.65f), lines[i], 0, 0);
        return;
    }
    const BoardRow& r = *show;
    uiText(p + 30 * u, 244 * u, 22 * u, rgba(kMist, 1), r.name == session.onlineName ? "YOU" : r.name, 0, 0);
    std::string points = std::to_string(r.points);
    uiText(p + 30 * u, 272 * u, 110 * u, rgba(kWhite, 1), points, 0, -0.15f);
    // The number starts at 30 and its measured width is added to 40, so PTS stays 10 units behind
    // it however many digits it has.
    uiText(p + 40 * u + uiTextWidth(110 * u, points), 334 * u, 36 * u, rgba(kLime, 1), "PTS", 0, 0);
    uint32_t m = medal(r.rank);
    uiText(p + 490 * u, 250 * u, 44 * u, rgba(m ? m : kPaper, 1), "#" + std::to_string(r.rank), 2, -0.1f);
    char avgHits[32], avgPlace[32];
    // The cast keeps the fraction, so 7 hits in 2 matches give 3.5, and no matches give 0.0
    // instead of a division by zero.
    std::snprintf(avgHits, sizeof avgHits, "%.1f", r.matches ? double(r.hits) / r.matches : 0.0);
    std::snprintf(avgPlace, sizeof avgPlace, "%.1f", r.average);
    const std::string lines[7][2] = {
        {"Wins", std::to_string(r.wins)},
        {"Podiums", std::to_string(r.podiums)},
        {"Matches", std::to_string(r.matches)},
        {"Total hits", std::to_string(r.hits)},
        {"Avg hits", avgHits},
        {"Avg placement", avgPlace},
        {"Best time", r.best > 0 ? lapTimeText(float(r.best / 1000)) : "-"},
    };
    // Rows are 64 units apart; the last rule is at 498 + 6 * 64 = 882, inside the panel that ends
    // at 914. An eighth row would not fit.
    for (int k = 0; k < 7; ++k) {
        float fk = float(k);
        uiText(p + 30 * u, (456 + 64 * fk) * u, 26 * u, rgba(kPaper, 0.8f), lines[k][0], 0, 0);
        uiText(p + 490 * u, (452 + 64 * fk) * u, 32 * u, rgba(kWhite, 1), lines[k][1], 2, 0);
        uiRect(p + 30 * u, (498 + 64 * fk) * u, 460 * u, u, rgba(kPaper, 0.1f));
    }
}

// Spans 770 to 984, so it covers the lower table rows but stays clear of the buttons at 1000.
void rulesPanel(const Tournament& t, float q, float u) {
    uiRect(q, 770 * u, 700 * u, 214 * u, rgba(0x0B141E, 0.98f));
    uiRect(q, 770 * u, 700 * u, 4 * u, rgba(kAmber, 1));
    uiText(q + 24 * u, 794 * u, 24 * u, rgba(kAmber, 1), rulesPlacementText(t), 0, 0);
    uiText(q + 24 * u, 832 * u, 24 * u, rgba(kPaper, 0.85f),
           "Each successful shove: +" + std::to_string(t.pointsPerHit) + " points", 0, 0);
    // The wrap width of 652 is the panel's 700 less a margin of 24 on both sides.
    std::vector<std::string> lines = wrapLines(
        "Every finished race in a tournament garage scores for everyone in it. Ties go to more wins, then the fastest "
        "time.",
        22 * u, 652 * u);
    for (size_t i = 0; i < lines.size(); ++i)
        uiText(q + 24 * u, (874 + 30 * float(i)) * u, 22 * u, rgba(kPaper, 0.7f), lines[i], 0, 0);
}
}  // namespace

// Draws the screen and handles its input in one pass each frame. The order matters: the switch and
// the filter text come before the rows are picked, the row clicks before the stat panel, and
// whatever empties the board after the last use of the rows.
void screenLeaderboard(const Tournament& t) {
    Gfx* g = uiGfx();
    if (!g) return;
    BoardView& v = boardView;
    float u = uiUnit(), W = float(g->clientW), H = float(g->clientH);
    // Centres a layout 1920 units wide. With u = 1 in a window 2560 wide, ox is 320 and the table
    // runs from 400 to 1580.
    float ox = (W - 1920 * u) / 2, left = ox + 80 * u, right = ox + 1260 * u;
    gradientBands(0, 0, W, H, t.theme[2], 0.5f, 0.95f, 32);

    uiText(left, 52 * u, 23 * u, rgba(kLime, 1), "LEADERBOARD", 0, -0.08f);
    uiText(left, 82 * u, 72 * u, rgba(kWhite, 1), t.name, 0, -0.18f);
    uiText(left, 166 * u, 22 * u, rgba(kPaper, 0.75f),
           dateText(t.start) + "     " + clockText(t.start) + " - " + clockText(t.end), 0, 0);
    if (button(ox + 860 * u, 120 * u, 170 * u, 54 * u, "FRIENDS", false, v.friendsOnly)) {
        v.friendsOnly = !v.friendsOnly;
        v.scroll = 0;
    }
    textField(ox + 1044 * u, 120 * u, 216 * u, 54 * u, v.filter, "Find rider");
    std::vector<const BoardRow*> shown = shownBoardRows(session.boardRows, v.friendsOnly, v.filter);

    uiRect(left, 214 * u, right - left, 46 * u, rgba(0x111B27, 0.95f));
    const char* titles[6] = {"RANK", "PLAYER", "POINTS", "MATCHES", "WINS", "HITS"};
    const float at[6] = {24, 140, 640, 820, 970, 1100};
    for (int i = 0; i < 6; ++i) uiText(left + at[i] * u, 226 * u, 20 * u, rgba(kMist, 1), titles[i], 0, 0);

    float top = kTableTop * u, height = kTableHeight * u, pitch = kRowPitch * u;
    if (input.wheel != 0 && mouseIn(left, top, right - left, height)) v.scroll -= 3 * pitch * input.wheel;
    // Runs each frame, not just on a wheel turn, so a list shortened by the filter cannot stay
    // scrolled past its end. 20 rows allow 20 * 58 - 700 = 460 units; 10 rows fit, and the inner
    // max keeps the upper bound at 0 as clamp requires.
    v.scroll = std::clamp(v.scroll, 0.0f, std::max(0.0f, float(shown.size()) * pitch - height));
    if (shown.empty()) {
        // Loading is tested first because requestBoard empties the rows, which would otherwise
        // read as a board without results.
        const char* text = session.boardLoading        ? "Loading..."
                           : session.boardRows.empty() ? "No results yet. Race this tournament to get on the board."
                                                       : "No riders match.";
        uiText(left + 24 * u, 294 * u, 26 * u, rgba(kPaper, 0.6f), text, 0, 0);
    }
    for (size_t i = 0; i < shown.size(); ++i) {
        float y = top + float(i) * pitch - v.scroll;
        // Only rows that fit whole are drawn, with a pixel of tolerance for rounding, so nothing
        // spills over the titles or the buttons. Unscrolled that is 12 rows: the twelfth ends at
        // 696 of 700. Skipped rows take no clicks either.
        if (y < top - 1 || y + pitch > top + height + 1) continue;
        tableRow(*shown[i], left, right, y, u);
    }
    statPanel(ox + 1320 * u, u);

    // While the rules are open, Escape does not leave the board. This is settled before the
    // SCORING RULES button can change rulesOpen in the same frame.
    bool escape = escapeForScreen() && !v.rulesOpen;
    if (button(left, 1000 * u, 200 * u, 56 * u, "BACK", false, false) || escape) tournamentView = 1;
    if (button(left + 216 * u, 1000 * u, 300 * u, 56 * u, "SCORING RULES", false, v.rulesOpen)) v.rulesOpen = !v.rulesOpen;
    // Clears session.boardRows, which the pointers in shown lead into, so it has to stay below the
    // loop that draws them.
    if (button(left + 532 * u, 1000 * u, 200 * u, 56 * u, "REFRESH", false, false)) requestBoard(t.id);
    // Drawn last so that it lies over the table, lined up with the left edge of its button.
    if (v.rulesOpen) rulesPanel(t, left + 216 * u, u);
}
