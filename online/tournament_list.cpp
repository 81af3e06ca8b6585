// The tournaments hub (menu screen 7) and its list: the tournaments as a scrolling row of
// cards under day headings from a chosen day on, and below them the Monday-first week strip
// with the number of tournaments running on each day.
#include <algorithm>
#include <ctime>

#include "app/input.h"
#include "gfx/gfx.h"
#include "online/art_cache.h"
#include "online/client_messages.h"
#include "online/leaderboard.h"
#include "online/multiplayer_screens.h"
#include "online/online_session.h"
#include "online/tournament_card.h"
#include "online/tournaments.h"
#include "online/ws_client.h"
#include "race/menu_screen.h"
#include "ui/text_format.h"
#include "ui/ui_shared.h"
#include "ui/widget_draw.h"
#include "ui/widgets.h"

// Draws the tournaments hub afresh on every call and handles its clicks while drawing.
// screenTournaments holds back a player who is not signed in, looks the selected tournament up
// again and hands over to the list, the details or the leaderboard. The list filters
// tournamentList by the chosen day, draws the visible cards in a scrolling row and then the week
// strip, which can change that day. The day and the scroll position live in tournamentListView, so
// they outlast a call. The row is drawn before the controls below it, so a day picked there shows
// in the cards from the next call on.
TournamentListView tournamentListView;

namespace {
constexpr uint32_t kAmber = 0xFFC653, kRed = 0xFF4E38, kWhite = 0xFFFFFF, kTile = 0x111B27, kTileOn = 0x1D2B38;
constexpr float kCardW = 470, kCardH = 560, kPitch = 504, kGlide = 0.192f;
const char* const kMonthNames[12] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                     "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
const char* const kDayLetters[7] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};

// Breaks a time in ms since 1970 into the machine's local calendar, dropping the fraction of a
// second. Weekdays, month names and day numbers here therefore follow the player's time zone, not
// UTC.
std::tm localOf(double ms) {
    time_t t = time_t(ms / 1000);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

// The state chip of a card: live, ended or the time until the start.
void stateChip(const Tournament& t, double now, float x, float y) {
    if (t.isLive()) chip(x, y, "LIVE", kRed, kWhite);
    else if (now >= t.end) chip(x, y, "ENDED", 0x26323E, kPaper);
    else chip(x, y, "IN " + durationText(t.start - now), kInk, kAmber);
}

std::string lapsText(int32_t laps) { return std::to_string(laps) + (laps == 1 ? " LAP" : " LAPS"); }

void card(const Tournament& t, float x, double now, float u, bool clickable) {
    // The hover test uses the card's resting place, not the one lifted by 6 units. Testing the
    // lifted card would make it drop and rise in turn with the mouse on its bottom edge.
    bool hovered = mouseIn(x, 260 * u, kCardW * u, kCardH * u);
    float y = 260 * u - (hovered ? 6 * u : 0), w = kCardW * u, h = kCardH * u;
    drawEventCard(t, x, y, w, h);
    gradientBands(x, y + 0.42f * h, w, 0.58f * h, kInk, 0, 0.96f, 32);
    stateChip(t, now, x + 18 * u, y + 18 * u);
    int logo = tournamentArt(t, "logo");
    if (logo >= 0) uiGfx()->drawImage(logo, x + 360 * u, y + 16 * u, 92 * u, 92 * u, 1, false);
    // The wrap width is the card's 470 units less a margin of 24 on both sides.
    std::vector<std::string> lines = wrapLines(t.name, 50 * u, 422 * u);
    // A name of two lines starts higher; the time moves up with it rather than run into it.
    float ly = y + (lines.size() > 1 ? 350 : 400) * u;
    float timeY = y + (lines.size() > 1 ? 314 : 364) * u;
    uiText(x + 24 * u, timeY, 22 * u, rgba(kPaper, 0.85f), clockText(t.start) + " - " + clockText(t.end), 0, 0);
    for (const std::string& line : lines) {
        uiText(x + 24 * u, ly, 50 * u, rgba(kWhite, 1), line, 0, -0.2f);
        ly += 50 * u;
    }
    float cx = x + 24 * u;
    // The first chip's return value moves cx, so the laps chip starts 8 units after it however
    // long the format text is.
    cx += chip(cx, y + 494 * u, t.format.empty() ? "SOLO" : upperCase(t.format), t.theme[0], kWhite) + 8 * u;
    chip(cx, y + 494 * u, lapsText(t.laps), 0x1A2633, kPaper);
    if (!hovered) return;
    float f = 4 * u;
    Vec4 lime = rgba(kLime, 1);
    uiRect(x, y, w, f, lime), uiRect(x, y + h - f, w, f, lime);
    uiRect(x, y + f, f, h - 2 * f, lime), uiRect(x + w - f, y + f, f, h - 2 * f, lime);
    // The click takes effect on the next call, because screenTournaments has already picked the
    // view for this one. The board is requested here so that its data is on the way before the
    // leaderboard is opened.
    if (input.clicked && clickable) {
        selectedTournamentId = t.id;
        tournamentView = 1;
        rewardTab = 0;
        requestBoard(t.id);
    }
}

void weekStrip(double now, float left, float u) {
    TournamentListView& v = tournamentListView;
    std::tm chosen = localOf(v.day);
    // tm_wday counts from Sunday as 0, so adding 6 modulo 7 gives the days since Monday: Monday 1
    // becomes 0, Wednesday 3 becomes 2 and Sunday 0 becomes 6. The week is fixed before the arrows
    // are handled, so an arrow click moves the strip on the next call.
    double weekStart = dayAfter(v.day, -((chosen.tm_wday + 6) % 7));
    if (button(left, 860 * u, 52 * u, 104 * u, "<", false, false)) {
        v.day = dayAfter(v.day, -7);
        v.scroll = 0;
    }
    for (int i = 0; i < 7; ++i) {
        float x = left + (64 + 178 * float(i)) * u, w = 168 * u, y = 860 * u, h = 104 * u;
        double d = dayAfter(weekStart, i), next = dayAfter(d, 1);
        int count = 0;
        // Counts each tournament that overlaps the day, with both ends exclusive. One from Monday
        // 22:00 to Tuesday 02:00 counts on both days; one ending at Tuesday 00:00 counts on Monday
        // alone.
        for (const Tournament& t : tournamentList) count += t.start < next && t.end > d;
        bool selected = dayStart(d) == dayStart(v.day), today = dayStart(d) == dayStart(now);
        uiRect(x, y, w, h, rgba(selected ? kTileOn : kTile, 0.95f));
        if (selected) {
            float f = 3 * u;
            Vec4 lime = rgba(kLime, 1);
            uiRect(x, y, w, f, lime), uiRect(x, y + h - f, w, f, lime);
            uiRect(x, y + f, f, h - 2 * f, lime), uiRect(x + w - f, y + f, f, h - 2 * f, lime);
        }
        uiText(x + 16 * u, 870 * u, 20 * u, rgba(selected ? kLime : kMist, 1), kDayLetters[i], 0, 0);
        uiText(x + 16 * u, 892 * u, 44 * u, rgba(kPaper, 1), std::to_string(localOf(d).tm_mday), 0, -0.1f);
        if (count > 0)
            uiText(x + 154 * u, 930 * u, 18 * u, rgba(kAmber, 1), std::to_string(count) + (count == 1 ? " event" : " events"),
                   2, 0);
        else uiText(x + 154 * u, 930 * u, 18 * u, rgba(0x56636F, 1), "-", 2, 0);
        if (today) uiRect(x + 144 * u, 874 * u, 10 * u, 10 * u, rgba(kRed, 1));
        if (input.clicked && mouseIn(x, y, w, h)) {
            v.day = d;
            v.scroll = 0;
        }
    }
    if (button(left + 1310 * u, 860 * u, 52 * u, 104 * u, ">", false, false)) {
        v.day = dayAfter(v.day, 7);
        v.scroll = 0;
    }
}
}  // namespace

void screenTournamentList() {
    Gfx* g = uiGfx();
    if (!g) return;
    TournamentListView& v = tournamentListView;
    float u = uiUnit(), W = float(g->clientW);
    float ox = (W - 1920 * u) / 2, left = ox + 80 * u;
    double now = serverNow();
    // A day of 0 means none has been chosen yet, so the list opens on today by the server's clock.
    if (v.day == 0) v.day = dayStart(now);

    uiText(left, 52 * u, 23 * u, rgba(kLime, 1), "TOURNAMENTS", 0, -0.08f);
    uiText(left, 80 * u, 92 * u, rgba(kPaper, 1), kMonthNames[localOf(v.day).tm_mon % 12], 0, -0.17f);

    // These pointers reach into tournamentList, which parseTournaments rebuilds, so they must not
    // be kept beyond this call. Filtering on the end keeps tournaments that began before the
    // chosen day and still run, and the order by start is preserved.
    std::vector<const Tournament*> shown;
    for (const Tournament& t : tournamentList)
        if (t.end > v.day) shown.push_back(&t);
    if (shown.empty()) {
        uiText(W / 2, 430 * u, 84 * u, rgba(kPaper, 1), "All caught up here.", 1, -0.15f);
        uiText(W / 2, 540 * u, 28 * u, rgba(kPaper, 0.6f),
               tournamentList.empty() ? "New tournaments will show up here." : "Nothing after this day. Pick an earlier day.",
               1, 0);
    }
    float pitch = kPitch * u;
    // The furthest scroll that still fills the row. With u = 1 and W = 1920, left is 80 and 1780
    // units are visible: five cards give 2520 - 1780 = 740, while three give a negative value. The
    // clamp below needs its upper bound raised to 0 for that case.
    float most = float(shown.size()) * pitch - (W - left - 60 * u);
    v.scroll -= pitch * input.wheel;
    v.scroll = std::clamp(v.scroll, 0.0f, std::max(0.0f, most));
    // The drawn position closes 19.2% of the remaining gap per call: from 0 towards 504 it moves
    // to about 97 first, then by ever smaller steps. The clamp applies to the target, so the row
    // glides to its ends too.
    v.scrollShown += (v.scroll - v.scrollShown) * kGlide;

    // A click on a row arrow is the arrow's, not the card's under it.
    bool leftArrow = !shown.empty() && v.scroll > 0, rightArrow = !shown.empty() && v.scroll < most;
    bool overArrow = (leftArrow && mouseIn(ox + 20 * u, 500 * u, 50 * u, 80 * u)) ||
                     (rightArrow && mouseIn(W - 70 * u, 500 * u, 50 * u, 80 * u));
    std::string lastHeading;
    for (size_t i = 0; i < shown.size(); ++i) {
        const Tournament& t = *shown[i];
        float x = left + float(i) * pitch - v.scrollShown;
        // Cards off screen are skipped before the heading test, so the first visible card carries
        // its day's heading even when earlier cards of that day have scrolled away.
        if (x > W || x + kCardW * u < 0) continue;
        // A tournament that began earlier is filed under the chosen day. As the list is sorted by
        // start, this maximum never falls along the row, and cards of one day stay together.
        std::string heading = dateText(std::max(t.start, v.day));
        if (heading != lastHeading) {
            uiText(x, 206 * u, 24 * u, rgba(kPaper, 1), heading, 0, -0.04f);
            uiRect(x, 242 * u, kCardW * u, 2 * u, rgba(kPaper, 0.18f));
            lastHeading = heading;
        }
        card(t, x, now, u, !overArrow);
    }
    // The arrows are drawn after the cards to lie on top of them. They move the target without a
    // limit; the clamp on the next call brings it back into range.
    if (leftArrow && button(ox + 20 * u, 500 * u, 50 * u, 80 * u, "<", false, false)) v.scroll -= pitch;
    if (rightArrow && button(W - 70 * u, 500 * u, 50 * u, 80 * u, ">", false, false)) v.scroll += pitch;

    weekStrip(now, left, u);

    if (button(left, 1000 * u, 200 * u, 56 * u, "BACK", false, false) || escapeForScreen()) menuScreen = kMenuMain;
    if (button(ox + 296 * u, 1000 * u, 200 * u, 56 * u, "TODAY", false, false)) {
        v.day = dayStart(now);
        v.scroll = 0;
    }
    if (button(ox + 512 * u, 1000 * u, 260 * u, 56 * u, "MULTIPLAYER", false, false)) menuScreen = kMenuMultiplayer;
    // The lobby socket drops this request unless its connection is open, so a click while offline
    // changes nothing.
    if (button(ox + 788 * u, 1000 * u, 200 * u, 56 * u, "REFRESH", false, false)) lobbySocket.send(msgEvents());
}

void screenTournaments() {
    if (!session.signedIn) {
        onlineGate("Tournaments");
        return;
    }
    Gfx* g = uiGfx();
    if (!g || !onlineBackdrop(0.8f, float(g->clientH) / 180)) return;
    // Looked up by id on every call, because a rebuilt list leaves old pointers dangling. If the
    // selected tournament has gone, the view falls back to the list, which is what makes
    // dereferencing t below valid.
    const Tournament* t = findTournament(selectedTournamentId);
    if (!t) tournamentView = 0;
    if (tournamentView == 0) screenTournamentList();
    else if (tournamentView == 1) screenTournamentDetails(*t);
    else screenLeaderboard(*t);
}
