/*
 * Draws the two overlays of an online race and handles their buttons in the same pass. The finish
 * screen picks the waiting list or the result table by onlineRace.resultsIn, and the table finds
 * the player's row by comparing names with session.onlineName. The race menu closes itself by
 * clearing onlineRace.menuOpen. Leaving goes through leaveOnlineRace, preceded by a leave message
 * to the lobby when the results are not yet in. Positions and sizes are design units multiplied by
 * the scale u.
 */
#include "online/online_screens.h"

#include "app/input.h"
#include "app/run_state.h"
#include "gfx/gfx.h"
#include "online/client_messages.h"
#include "online/leaderboard.h"
#include "online/online_race.h"
#include "online/online_session.h"
#include "online/tournaments.h"
#include "online/ws_client.h"
#include "platform/virtual_keys.h"
#include "race/menu_screen.h"
#include "race/race.h"
#include "ui/text_format.h"
#include "ui/ui_shared.h"
#include "ui/widget_draw.h"
#include "ui/widgets.h"

namespace {
constexpr uint32_t kGold = 0xFFC653, kWhite = 0xF3F6F8, kHeaderGrey = 0x9CAABA;
constexpr char kDot = 127;  // drawn as a middle dot

// Used while the race is still undecided from the player's side, so the lobby is told before the
// local race is dropped. The exits of the results panel skip the message and do only the local
// part. The nullptr means no reason text, unlike a lost connection, which passes one.
void leaveRace() {
    lobbySocket.send(msgLeave());
    leaveOnlineRace(nullptr);
}

void waitingPanel(float px, float top, float u) {
    panel(px, top, 980 * u, 420 * u, 0.92f);
    uiText(px + 40 * u, top + 30 * u, 56 * u, rgba(kGold, 1), "FINISHED", 0, -0.2f);
    uiText(px + 44 * u, top + 100 * u, 26 * u, rgba(kWhite, 0.8f), "Waiting for the others to cross the line...", 0, 0);
    // Taken afresh on each draw, so the list reorders while the others are still riding.
    std::vector<Rider*> order = race.standings();
    for (size_t i = 0; i < order.size(); ++i) {
        const Rider& r = *order[i];
        // Rows are 46 units apart from 160 down, so the third row (i = 2) sits at 252.
        float y = top + (160 + 46 * float(i)) * u;
        uiText(px + 50 * u, y, 28 * u, rgba(kWhite, 1), std::to_string(i + 1) + "   " + r.name, 0, 0);
        // A finishTime of 0 or less means the rider has not crossed the line yet.
        uiText(px + 930 * u, y, 28 * u, rgba(kWhite, 1), r.finishTime > 0 ? lapTimeText(r.finishTime) : "racing", 2, 0);
    }
    if (button(px + 40 * u, top + 340 * u, 280 * u, 56 * u, "LEAVE RACE", false, false)) leaveRace();
}

// t is null for a garage race; the points column and the LEADERBOARD button then drop out and the
// subtitle changes. onlineRace.results must stay untouched while rows refers to it, so leaving the
// race comes after the last use of rows.
void resultsPanel(float px, float top, float u, const Tournament* t) {
    const std::vector<OnlineResult>& rows = onlineRace.results;
    int place = onlinePlace();
    float n = float(rows.size());
    // The panel grows by 60 units a row. With 4 rows it is 570 high and the buttons start at 190 +
    // 240 = 430, ending at 492. A change to the row height has to be made here, in y and in by
    // together.
    panel(px, top, 980 * u, (330 + 60 * n) * u, 0.92f);
    uiText(px + 40 * u, top + 26 * u, 64 * u, rgba(place == 1 ? kGold : kWhite, 1), finishTitle(place), 0, -0.2f);
    // In the garage branch the first literal is wrapped in std::string because adding a char to a
    // plain literal would move the pointer instead of appending the dot.
    std::string subtitle = t ? t->name + "  " + kDot + "  tournament race"
                             : std::string("Garage race  ") + kDot + "  Frostbite Circuit";
    uiText(px + 44 * u, top + 100 * u, 24 * u, rgba(kWhite, 0.7f), subtitle, 0, 0);
    Vec4 grey = rgba(kHeaderGrey, 1);
    uiText(px + 130 * u, top + 150 * u, 20 * u, grey, "RIDER", 0, 0);
    uiText(px + 600 * u, top + 150 * u, 20 * u, grey, "TIME", 2, 0);
    uiText(px + 740 * u, top + 150 * u, 20 * u, grey, "HITS", 2, 0);
    if (t) uiText(px + 930 * u, top + 150 * u, 20 * u, grey, "POINTS", 2, 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        const OnlineResult& r = rows[i];
        float y = top + (190 + 60 * float(i)) * u;
        // Drawn before the row's texts so that the tint lies behind them. The name test is the one
        // onlinePlace uses, so the tinted row and the title speak of the same player.
        if (r.name == session.onlineName) uiRect(px + 30 * u, y - 8 * u, 920 * u, 54 * u, rgba(kLime, 0.16f));
        uiText(px + 50 * u, y, 30 * u, rgba(r.place == 1 ? kGold : kWhite, 1), std::to_string(r.place), 0, 0);
        uiText(px + 130 * u, y, 30 * u, rgba(kWhite, 1), r.name, 0, 0);
        // Leaving takes precedence over a recorded time, and a time of 0 or less without leaving
        // reads DNF. The time is divided down to seconds for lapTimeText, so 90000 ms is passed as
        // 90.
        std::string time = r.left ? "left" : r.ms > 0 ? lapTimeText(float(r.ms / 1000)) : "DNF";
        uiText(px + 600 * u, y, 30 * u, rgba(kWhite, 1), time, 2, 0);
        uiText(px + 740 * u, y, 30 * u, rgba(kWhite, 1), std::to_string(r.hits), 2, 0);
        if (t) uiText(px + 930 * u, y, 30 * u, rgba(kGold, 1), "+" + std::to_string(r.points), 2, 0);
    }
    float by = top + (190 + 60 * n) * u;
    bool back = button(px + 40 * u, by, 340 * u, 62 * u, "BACK TO GARAGE", true, false);
    // Enter and Escape act as the back button. The return keeps the LEADERBOARD button from being
    // handled in a frame that has already left the race.
    if (back || input.pressed[kKeyEnter] || input.pressed[kKeyEscape]) {
        leaveOnlineRace(nullptr);
        return;
    }
    if (t && button(px + 400 * u, by, 300 * u, 62 * u, "LEADERBOARD", false, false)) {
        // Copied before the race is left, so nothing below has to read through t again.
        std::string id = t->id;
        leaveOnlineRace(nullptr);
        // Set after leaving, so these values stand whatever leaving did to the menu state. The
        // board is requested last, for the tournament just selected.
        menuScreen = kMenuTournaments;
        selectedTournamentId = id;
        tournamentView = 2;
        requestBoard(id);
    }
}
}  // namespace

std::string finishTitle(int place) {
    if (place == 1) return "YOU WIN";
    return "FINISHED " + std::to_string(place) + placeSuffix(place);
}

int onlinePlace() {
    int place = 0;
    for (const OnlineResult& r : onlineRace.results)
        if (r.name == session.onlineName) place = r.place;
    return place;
}

// The dimming rectangle is drawn first so that the panel lies on top of it. Without a graphics
// object nothing is drawn and no button is handled.
void screenOnlineFinish() {
    Gfx* g = uiGfx();
    if (!g) return;
    float u = uiUnit(), W = float(g->clientW), H = float(g->clientH);
    uiRect(0, 0, W, H, Vec4{0, 0, 0, 0.5f});
    const Tournament* t = findTournament(onlineRace.eventId);
    // An empty event id marks a garage race, so whatever the lookup gave for it is discarded.
    if (onlineRace.eventId.empty()) t = nullptr;
    // Centres the 980 unit panel: at W = 1920 and u = 1 it starts at x = 470.
    float px = (W - 980 * u) / 2, top = 110 * u;
    if (!onlineRace.resultsIn) waitingPanel(px, top, u);
    else resultsPanel(px, top, u, t);
}

void screenOnlineRaceMenu() {
    Gfx* g = uiGfx();
    if (!g) return;
    // Open at the start of this frame only when it was drawn in the one before: the press of
    // Escape that opened it this frame does not close it again.
    static uint32_t shownFrame = 0;
    // If the menu was last drawn in frame 100, it counts as open in frame 101, but not when it is
    // opened again in frame 200.
    bool wasOpen = shownFrame + 1 == frameCounter;
    // Must follow the test above, which needs the previous value, and must run before the early
    // return below so that no drawn frame is missed.
    shownFrame = frameCounter;
    float u = uiUnit(), px = (float(g->clientW) - 560 * u) / 2, top = 380 * u;
    panel(px, top, 560 * u, 250 * u, 0.94f);
    uiText(px + 40 * u, top + 26 * u, 44 * u, rgba(kWhite, 1), "ONLINE RACE", 0, -0.15f);
    uiText(px + 40 * u, top + 84 * u, 22 * u, rgba(kWhite, 0.7f), "The race keeps going while this is open.", 0, 0);
    // Closing returns at once, so one frame cannot both keep riding and leave.
    if (button(px + 40 * u, top + 150 * u, 220 * u, 60 * u, "KEEP RIDING", true, false) ||
        (wasOpen && input.pressed[kKeyEscape])) {
        onlineRace.menuOpen = false;
        return;
    }
    if (button(px + 280 * u, top + 150 * u, 240 * u, 60 * u, "LEAVE RACE", false, false)) leaveRace();
}
