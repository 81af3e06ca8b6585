// One tournament's details: a dark text column (when, format, the ways to take part, the
// player's standing, rewards, description, scoring) beside the tournament's art.
#include <algorithm>
#include <chrono>

#include "app/input.h"
#include "gfx/gfx.h"
#include "online/art_cache.h"
#include "online/client_messages.h"
#include "online/leaderboard.h"
#include "online/multiplayer_screens.h"
#include "online/online_session.h"
#include "online/regions.h"
#include "online/tournaments.h"
#include "online/ws_client.h"
#include "race/menu_screen.h"
#include "race/rig/rig.h"
#include "ui/text_format.h"
#include "ui/ui_shared.h"
#include "ui/widget_draw.h"
#include "ui/widgets.h"

// Index into the rewards of the tournament on screen. It outlives a change of tournament, so
// rewards() clamps it before use.
int32_t rewardTab = 0;

namespace {
constexpr uint32_t kAmber = 0xFFC653, kRed = 0xFF4E38, kWhite = 0xFFFFFF, kChip = 0x1A2633;
constexpr char kDot = 127;  // drawn as a middle dot

// Seconds since the first call, not since some fixed date: a float has too few digits for a large
// clock value, and the sunburst would turn in jerks.
float realSeconds() {
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
}

// Where the next reward card of a row goes.
struct CardRow {
    // x moves on with each card drawn; y, w, h and the unit u stay fixed for the row.
    float x, y, w, h, u;
};

void drawRewardCard(CardRow& row, const std::string& value, const std::string& caption, uint32_t rgb) {
    float u = row.u;
    uiRect(row.x, row.y, row.w, row.h, rgba(0x111B27, 1));
    uiRect(row.x, row.y, row.w, 6 * u, rgba(rgb, 1));
    gradientBands(row.x, row.y + 6 * u, row.w, row.h - 6 * u, rgb, 0.14f, 0, 32);
    uiText(row.x + row.w / 2, row.y + 44 * u, 44 * u, rgba(kWhite, 1), value, 1, -0.12f);
    uiText(row.x + row.w / 2, row.y + 116 * u, 20 * u, rgba(kPaper, 0.75f), caption, 1, 0);
    // Leaves the row ready for the next card: with a width of 230 units the second card starts 244
    // units to the right.
    row.x += row.w + 14 * u;
}

// The kinds tested here and in goalText must stay the same, or a tab and the goal under it
// disagree. Any kind other than "points" and "top" counts as a reward for finishing one race.
std::string tabLabel(const TournamentReward& r) {
    if (r.kind == "points") return std::to_string(r.value) + " POINTS";
    if (r.kind == "top") return "TOP " + std::to_string(r.value);
    return "ALL";
}

std::string goalText(const TournamentReward& r) {
    if (r.kind == "points") return "Score " + std::to_string(r.value) + " points";
    if (r.kind == "top") return "Finish in the top " + std::to_string(r.value);
    return "Finish one race";
}

// Draws back to front, so the order of calls is the order of layers: theme colours, sunburst, art
// or initial, the fades, and the logo on top. It reaches from left to the window's edge, so a wide
// window gets more art and no empty strip.
void artSide(const Tournament& t, float left, float W, float H, float u, float ox) {
    Gfx* g = uiGfx();
    float w = W - left;
    uiRect(left, 0, w, H, rgba(t.theme[2], 1));
    gradientBands(left, 0, w, H, t.theme[0], 0.55f, 0.1f, 32);
    // The centre follows the 1920-unit layout through ox, while the background follows the window.
    float cx = ox + 1420 * u;
    sunburst(cx, 0.46f * H, 1200 * u, t.theme[1], 0.07f, 0.02f * realSeconds());
    int art = tournamentArt(t, "art");
    if (art >= 0) g->drawImage(art, left, 0, w, H, 1, true);
    else if (!t.name.empty()) uiText(cx, 0.3f * H, 420 * u, rgba(t.theme[1], 0.25f), t.name.substr(0, 1), 1, -0.2f);
    // Drawn after the art so that its left edge blends into the text column; it starts 2 pixels
    // early to cover the seam.
    fadeBands(left - 2, 420 * u, H);
    gradientBands(left, 0.7f * H, w, 0.3f * H, kInk, 0, 0.7f, 32);
    int logo = tournamentArt(t, "logo");
    float side = kDetailsLogoSide * u;
    if (logo >= 0) g->drawImage(logo, W - side - 40 * u, 40 * u, side, side, 1, false);
}

std::string lapsText(int32_t laps) { return std::to_string(laps) + (laps == 1 ? " LAP" : " LAPS"); }

// The first four placement points as "1st 10", joined by sep.
std::string placementText(const Tournament& t, const std::string& sep) {
    static const char* const ordinals[4] = {"1st", "2nd", "3rd", "4th"};
    std::string out;
    // The separator goes before every entry but the first. Places {10, 7, 5} give "1st 10", "2nd
    // 7" and "3rd 5"; a fifth place and later ones are left out.
    for (size_t i = 0; i < t.placement.size() && i < 4; ++i)
        out += (i ? sep : "") + ordinals[i] + " " + std::to_string(t.placement[i]);
    return out;
}

void withFriends(const Tournament& t) {
    // Three cases: without a garage one is created first, a host goes straight on, and a guest is
    // told to leave and nothing is sent.
    if (!inGarage()) {
        lobbySocket.send(msgCreate());
    } else if (!isGarageHost()) {
        setToast("Leave your friend's garage to host a tournament race");
        return;
    }
    // Sent after the create message on the same connection, so the garage is asked for before the
    // tournament is entered. The menu changes at once, without waiting for an answer.
    lobbySocket.send(msgEnter(t.id));
    menuScreen = kMenuMultiplayer;
}

// Draws the tabs and the chosen reward from y downwards and returns the y where the next section
// starts, so what follows moves with its height.
float rewards(const Tournament& t, float c, float y, float u) {
    if (t.rewards.empty()) {
        uiText(c, y, 24 * u, rgba(kPaper, 0.6f), "Bragging rights only.", 0, 0);
        return y + 60 * u;
    }
    // The index may come from a tournament with more rewards: 3 on a list of two becomes 1. The
    // empty list has already returned, so the upper bound is at least 0.
    rewardTab = std::clamp(rewardTab, 0, int32_t(t.rewards.size()) - 1);
    float x = c;
    for (size_t i = 0; i < t.rewards.size(); ++i) {
        std::string label = tabLabel(t.rewards[i]);
        float w = uiTextWidth(22 * u, label) + 36 * u, h = 46 * u;
        bool selected = int32_t(i) == rewardTab;
        uiRect(x, y, w, h, rgba(selected ? 0x1D2B38 : 0x111B27, 1));
        uiText(x + w / 2, y + 10 * u, 22 * u, rgba(selected ? kLime : kPaper, 1), label, 1, 0);
        if (selected) uiRect(x, y + 42 * u, w, 4 * u, rgba(kLime, 1));
        // selected was worked out before this click, so the highlight moves in the next frame,
        // while the goal and cards below already follow the new tab.
        if (input.clicked && mouseIn(x, y, w, h)) rewardTab = int32_t(i);
        x += w + 6 * u;
    }
    y += 62 * u;
    const TournamentReward& r = t.rewards[size_t(std::clamp(rewardTab, 0, int32_t(t.rewards.size()) - 1))];
    uiText(c, y, 22 * u, rgba(kPaper, 0.7f), goalText(r), 0, 0);
    y += 36 * u;
    CardRow row{c, y, 230 * u, 170 * u, u};
    // Money and a finish can both be present and then stand side by side, as each card moves the
    // row on. The label card appears only when there is neither.
    if (r.money != 0) drawRewardCard(row, moneyText(r.money), "CAREER CASH", kAmber);
    if (r.finish >= 0 && r.finish < kPaintFinishCount) drawRewardCard(row, paintFinishes[r.finish].name, "BIKE FINISH", 0xC9CCD2);
    if (r.money == 0 && r.finish < 0) drawRewardCard(row, r.label.empty() ? "GLORY" : r.label, "REWARD", kLime);
    // 170 units of card and 40 of space, counted from the cards' top.
    return y + 210 * u;
}
}  // namespace

std::string scoringText(const Tournament& t) {
    std::string sep = std::string("   ") + kDot + "   ";
    std::string out = placementText(t, sep);
    // Hits are worth points only in some tournaments; a value of 0 leaves the entry out.
    if (t.pointsPerHit != 0) out += sep + "Shove hits +" + std::to_string(t.pointsPerHit);
    return out;
}

// The same placement points as in scoringText, with narrower gaps and without the points for hits.
std::string rulesPlacementText(const Tournament& t) { return placementText(t, std::string("  ") + kDot + "  "); }

// Draws the screen and handles its clicks in one pass, once a frame. Sections run from top to
// bottom, each placed by the height of the one before, so a longer name or reward block pushes the
// rest down.
void screenTournamentDetails(const Tournament& t) {
    Gfx* g = uiGfx();
    if (!g) return;
    float u = uiUnit(), W = float(g->clientW), H = float(g->clientH);
    // Centres the 1920-unit layout: with u = 1 in a window 2560 wide, ox is 320 and the column's
    // left edge mapX(80) lies at 400.
    float ox = (W - 1920 * u) / 2;
    auto mapX = [&](float x) { return ox + x * u; };
    // Read once, so that the ended test and the countdown use the same moment.
    double now = serverNow();
    bool live = t.isLive(), ended = now >= t.end;
    float c = mapX(80);

    artSide(t, mapX(kDetailsArtLeft), W, H, u, ox);
    uiRect(0, 0, mapX(kDetailsArtLeft), H, rgba(kInk, 0.97f));
    uiText(c, 70 * u, 24 * u, rgba(kPaper, 0.85f),
           dateText(t.start) + "     " + clockText(t.start) + " - " + clockText(t.end), 0, 0);
    std::vector<std::string> lines = wrapLines(t.name, 96 * u, mapX(860) - c);
    for (size_t i = 0; i < lines.size(); ++i)
        uiText(c, (110 + 92 * float(i)) * u, 96 * u, rgba(kWhite, 1), lines[i], 0, -0.2f);
    // The chips sit 24 units under the last line of the name: at 226 units for one line, 318 for
    // two.
    float r = (110 + 92 * float(lines.size()) + 24) * u;

    // chip returns the width it drew, which moves x on for the next one.
    float x = c;
    if (live) x += chip(x, r, "LIVE", kRed, kWhite) + 8 * u;
    else if (ended) x += chip(x, r, "ENDED", 0x26323E, kPaper) + 8 * u;
    else x += chip(x, r, "STARTS IN " + durationText(t.start - now), kInk, kAmber) + 8 * u;
    x += chip(x, r, t.format.empty() ? "SOLO" : upperCase(t.format), t.theme[0], kWhite) + 8 * u;
    x += chip(x, r, lapsText(t.laps), kChip, kPaper) + 8 * u;
    x += chip(x, r, "FROSTBITE CIRCUIT", kChip, kPaper) + 8 * u;
    // Region 0 draws no chip; any other value is used as an index into kRegionNames.
    if (int32_t region = chooseRegion()) chip(x, r, "RACES IN " + upperCase(kRegionNames[region]), kChip, kPaper);

    float b = r + 66 * u;
    if (live) {
        // While this tournament's search runs, a label takes the button's place, so it cannot be
        // started twice from here. A search for another tournament leaves the button in place.
        if (session.searching && session.queueEvent == t.id) labelBox(c, b, 240 * u, 66 * u, "SEARCHING...");
        else if (button(c, b, 240 * u, 66 * u, "FIND MATCH  >", true, false)) findMatch(t.id);
        if (button(c + 272 * u, b, 240 * u, 66 * u, "WITH FRIENDS", false, false)) withFriends(t);
        uiText(c, b + 78 * u, 20 * u, rgba(kPaper, 0.6f),
               "Find match races real riders from anywhere. Your garage comes along together.", 0, 0);
    } else {
        labelBox(c, b, 512 * u, 66 * u, ended ? "ENDED" : "NOT LIVE YET");
    }
    if (button(c + 524 * u, b, 240 * u, 66 * u, "LEADERBOARD", false, false)) {
        // The view changes at once and the rows are requested in the same step, so the leaderboard
        // opens before the answer is there.
        tournamentView = 2;
        requestBoard(t.id);
    }
    // The session holds the rows of one board at a time. Without the id test, a rank from another
    // tournament's board would appear here.
    if (session.hasOwnRow && session.boardId == t.id) {
        uiText(c, b + 108 * u, 20 * u, rgba(kMist, 1), "YOUR STANDING", 0, 0);
        uiText(c + 170 * u, b + 102 * u, 30 * u, rgba(kLime, 1),
               "#" + std::to_string(session.ownRow.rank) + "   " + std::to_string(session.ownRow.points) + " PTS", 0, -0.1f);
    }

    uiText(c, b + 160 * u, 24 * u, rgba(kPaper, 1), "REWARDS", 0, 0);
    float y = rewards(t, c, b + 200 * u, u);

    uiText(c, y, 24 * u, rgba(kPaper, 1), "DETAILS", 0, 0);
    y += 38 * u;
    const std::string& details =
        t.details.empty() ? "Race the Alpine Circuit with friends in your garage. Every finished race scores." : t.details;
    // The text is wrapped to 760 units, and y grows by 32 units a line, so SCORING stays below a
    // description of any length.
    for (const std::string& line : wrapLines(details, 24 * u, 760 * u)) {
        uiText(c, y, 24 * u, rgba(kPaper, 0.8f), line, 0, 0);
        y += 32 * u;
    }
    y += 22 * u;
    uiText(c, y, 24 * u, rgba(kPaper, 1), "SCORING", 0, 0);
    y += 38 * u;
    uiText(c, y, 24 * u, rgba(kAmber, 1), scoringText(t), 0, 0);

    // The button comes first because || skips its right side once the left is true; in the other
    // order, pressing escape would leave BACK undrawn for that frame.
    if (button(c, 1000 * u, 200 * u, 56 * u, "BACK", false, false) || escapeForScreen()) tournamentView = 0;
}
