// Matchmaking from a garage, the search panel at the bottom of the menus and the garage
// invitation popup at the top right; both overlays are drawn over any menu screen.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gfx/gfx.h"
#include "online/client_messages.h"
#include "online/multiplayer_screens.h"
#include "online/online_race.h"
#include "online/online_session.h"
#include "online/tournaments.h"
#include "online/ws_client.h"
#include "race/menu_screen.h"
#include "ui/ui_shared.h"
#include "ui/widget_draw.h"
#include "ui/widgets.h"

namespace {
constexpr uint32_t kAmber = 0xFFC653, kWhite = 0xFFFFFF;
constexpr char kDot = 127;  // drawn as a middle dot
}  // namespace

// Sends are in order: a player with no garage sends a create first, so the find that follows has a
// garage to search for. It does not wait for an answer to the create. A member who is not the host
// gets a toast and nothing is sent.
void findMatch(const std::string& tournamentId) {
    if (!inGarage()) {
        lobbySocket.send(msgCreate());
    } else if (!isGarageHost()) {
        setToast("Only the garage host can search. Leave the garage to search on your own.");
        return;
    }
    lobbySocket.send(msgFind(tournamentId));
}

// When findTournament knows no tournament for the queue's event, the line reads as a quick race.
// With 125000 ms and one rider waiting it ends "1 rider searching" and "2:05".
std::string matchSearchLine(double elapsedMs) {
    const Tournament* t = findTournament(session.queueEvent);
    int seconds = int(std::max(0.0, elapsedMs) / 1000);
    int waiting = session.queueWaiting;
    // snprintf cuts the text at 159 characters, so a very long tournament name shortens the line
    // instead of overrunning the buffer.
    char line[160];
    std::snprintf(line, sizeof line, "%s  %c  %d rider%s searching  %c  %d:%02d", t ? t->name.c_str() : "Quick race, 3 laps",
                  kDot, waiting, waiting == 1 ? "" : "s", kDot, seconds / 60, seconds % 60);
    return line;
}

void drawMatchSearch() {
    if (!session.searching || onlineRace.active || !session.signedIn) return;
    Gfx* g = uiGfx();
    if (!g) return;
    float u = uiUnit(), W = float(g->clientW), H = float(g->clientH);
    float w = 820 * u, h = 96 * u, x = (W - w) / 2, y = H - 124 * u;
    cutCornerRect(x, y, w, h, 16 * u, Vec4{6 / 255.0f, 11 / 255.0f, 17 / 255.0f, 0.95f});
    uiRect(x, y, w, 4 * u, rgba(kLime, 1));
    // Measured on the server's clock, like queueSinceMs. The floor of 0 covers a clock estimate
    // that still lies before the start of the search.
    float t = float(std::max(0.0, serverNow() - session.queueSinceMs) / 1000);
    float cx = x + 56 * u, cy = y + h / 2;
    arc(cx, cy, 24 * u, 28 * u, 0, kTwoPi, rgba(kWhite, 0.12f), 40);
    // Four radians a second, so the bright arc goes round once in about 1.6 seconds.
    float start = std::fmod(4 * t, kTwoPi);
    arc(cx, cy, 24 * u, 28 * u, start, start + 1.8f, rgba(kLime, 1), 20);
    float side = 6 * u + 4 * u * std::fabs(std::sin(3 * t));
    uiRect(cx - side / 2, cy - side / 2, side, side, rgba(kLime, 1));
    uiText(x + 104 * u, y + 14 * u, 30 * u, rgba(kWhite, 1), "FINDING A MATCH", 0, -0.1f);
    uiText(x + 104 * u, y + 54 * u, 20 * u, rgba(kWhite, 0.65f), matchSearchLine(double(t) * 1000), 0, 0);
    // Other members of the garage see who is searching and get no CANCEL button.
    if (!isGarageHost()) {
        uiText(x + w - 24 * u, y + 38 * u, 20 * u, rgba(kWhite, 0.5f), session.garageHost + " is searching", 2, 0);
        return;
    }
    if (button(x + w - 190 * u, y + 22 * u, 166 * u, 52 * u, "CANCEL", false, false)) lobbySocket.send(msgCancel());
}

// Hidden on the multiplayer screen, which shows the same invitation as a banner. Only the front
// invitation is shown.
void drawGarageInvite() {
    if (session.invites.empty() || menuScreen == kMenuMultiplayer || onlineRace.active) return;
    Gfx* g = uiGfx();
    if (!g) return;
    float u = uiUnit(), W = float(g->clientW);
    float w = 620 * u, x = W - 40 * u - w, y = 96 * u, h = 130 * u;
    uiRect(x, y, w, h, Vec4{10 / 255.0f, 17 / 255.0f, 26 / 255.0f, 0.96f});
    uiRect(x, y, 6 * u, h, rgba(kAmber, 1));
    const std::string from = session.invites.front();
    // These heights are absolute, not relative to y: 114 is 18 below the panel's top at 96, so
    // moving the panel means changing them too.
    uiText(x + 28 * u, 114 * u, 20 * u, rgba(kAmber, 1), "GARAGE INVITE", 0, -0.06f);
    uiText(x + 28 * u, 140 * u, 28 * u, rgba(kWhite, 1), from + " wants you in their garage", 0, 0);
    if (button(x + 28 * u, 178 * u, 150 * u, 38 * u, "JOIN", true, false)) {
        lobbySocket.send(msgJoin(from));
        menuScreen = kMenuMultiplayer;
    } else if (button(x + 190 * u, 178 * u, 150 * u, 38 * u, "DECLINE", false, false)) {
        lobbySocket.send(msgDecline(from));
    }
}
