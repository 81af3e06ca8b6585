// The multiplayer screen: friends on the left, the garage on the right, and the sign-in gate
// for a player who is not signed in.
#include <algorithm>
#include <cmath>

#include "app/input.h"
#include "app/paths.h"
#include "app/settings_file.h"
#include "app/startup_log.h"
#include "gfx/gfx.h"
#include "online/client_messages.h"
#include "online/multiplayer_screens.h"
#include "online/online_session.h"
#include "online/tournaments.h"
#include "online/ws_client.h"
#include "race/menu_screen.h"
#include "race/race.h"
#include "race/race_tables.h"
#include "race/rig/rig.h"
#include "ui/menu_backdrop.h"
#include "ui/text_format.h"
#include "ui/ui_shared.h"
#include "ui/widget_draw.h"
#include "ui/widgets.h"

namespace {
constexpr uint32_t kAmber = 0xFFC653, kRed = 0xFF4E38, kGrey = 0x56636F, kWhite = 0xFFFFFF;
constexpr char kDot = 127;  // drawn as a middle dot
// Rows are 68 high on a pitch of 76, which leaves a gap of 8, and the view of 608 holds exactly
// eight of them.
constexpr float kRowPitch = 76, kViewTop = 360, kViewHeight = 608;

// What the screen itself must remember between frames; the rest is read from the session each
// time. friendScroll is in pixels, not rows.
struct MultiplayerView {
    std::string addName;
    float friendScroll = 0;
};
MultiplayerView view;

// Turns positions on a design 1920 units wide into pixels. Only x has an offset; heights are just
// multiplied by u.
struct Layout {
    float u, ox;
    float x(float at) const { return ox + at * u; }
};

// Centres the 1920-unit design in the window. With u at 1 and a window 2560 wide, ox is 320 and
// x(80) gives 400.
Layout layout() {
    float u = uiUnit();
    Gfx* g = uiGfx();
    float w = g ? float(g->clientW) : 0;
    return Layout{u, (w - 1920 * u) / 2};
}

bool memberOfGarage(const std::string& name) {
    for (const GarageMember& m : session.garageMembers)
        if (m.name == name) return true;
    return false;
}

// One friend with the buttons their status allows. A status not listed here is shown as offline,
// and "sent" keeps the grey square because only its text differs.
void friendRow(const Friend& f, float x, float y, float w, float u) {
    bool hovered = mouseIn(x, y, w, 68 * u);
    uiRect(x, y, w, 68 * u, rgba(kWhite, hovered ? 0.07f : 0.035f));
    uint32_t square = kGrey;
    std::string line = "offline";
    if (f.status == "online") square = kLime, line = "online";
    else if (f.status == "racing") square = kAmber, line = "racing";
    else if (f.status == "sent") line = "request sent";
    else if (f.status == "request") square = kRed, line = "wants to be friends";
    uiRect(x + 18 * u, y + 16 * u, 14 * u, 14 * u, rgba(square, 1));
    uiText(x + 48 * u, y + 4 * u, 28 * u, rgba(kWhite, 1), f.name, 0, 0);
    uiText(x + 48 * u, y + 40 * u, 18 * u, rgba(kMist, 1), line, 0, 0);

    float unit = u, cursor = x + w - 12 * u, rowY = y, rowH = 68 * u;
    // The cursor starts 12 units inside the row's right edge, and the buttons of the row share
    // this one layout.
    RowLayout row{unit, cursor, rowY, rowH};
    if (rowButton(row, "X", false)) lobbySocket.send(msgRemove(f.name));
    // The status test comes first, so for other friends the button is neither drawn nor able to
    // take a click.
    if (f.status == "request" && rowButton(row, "ACCEPT", true)) lobbySocket.send(msgAccept(f.name));
    // A friend can be invited when online, not already in this garage, and when the player either
    // hosts the garage or has none yet.
    bool mayInvite = f.status == "online" && !memberOfGarage(f.name) && (!inGarage() || isGarageHost());
    if (mayInvite && rowButton(row, "INVITE", false)) {
        // The garage has to be asked for before the invitation, which would otherwise have no
        // garage to refer to.
        if (!inGarage()) lobbySocket.send(msgCreate());
        lobbySocket.send(msgInvite(f.name));
    }
}

void friendsColumn(const Layout& l) {
    float u = l.u, x = l.x(80);
    uiText(x, 214 * u, 26 * u, rgba(kPaper, 1), "FRIENDS", 0, -0.06f);
    accentLine(x, 250 * u, 64 * u);
    bool enter = textField(x, 274 * u, 424 * u, 60 * u, view.addName, "Add a rider by name");
    bool add = button(l.x(520), 274 * u, 160 * u, 60 * u, "ADD", true, false);
    // Enter and ADD do the same thing. An empty field sends nothing, and the field is cleared at
    // once without waiting for the service to accept the name.
    if ((add || enter) && !view.addName.empty()) {
        lobbySocket.send(msgAdd(view.addName));
        view.addName.clear();
    }

    float top = kViewTop * u, height = kViewHeight * u, pitch = kRowPitch * u;
    const std::vector<Friend>& friends = session.friends;
    // The wheel scrolls by whole row pitches, and only while the mouse is over the list.
    if (input.wheel != 0 && mouseIn(x, top, 600 * u, height)) view.friendScroll -= input.wheel * pitch;
    // Ten friends with u at 1 take 760 pixels, so the list can scroll 152, or two rows. Up to
    // eight friends give 0.
    float most = std::max(0.0f, float(friends.size()) * pitch - height);
    // Clamped every frame, not just after the wheel, so a list that has become shorter cannot
    // leave the view scrolled past its end.
    view.friendScroll = std::clamp(view.friendScroll, 0.0f, most);
    if (friends.empty()) {
        paragraph(x, top + 10 * u, 600 * u, 24 * u, rgba(kPaper, 0.6f),
                  "No friends yet. Type a friend's rider name above and press ADD. They accept it from this screen.",
                  1.4f);
        return;
    }
    for (size_t i = 0; i < friends.size(); ++i) {
        float y = top + float(i) * pitch - view.friendScroll;
        // Rows are not clipped, so one that would stick out of the view is left out entirely. The
        // extra pixel keeps rounding from dropping a row that just fits.
        if (y < top - 1 || y + pitch > top + height + 1) continue;
        friendRow(friends[i], x, y, 600 * u, u);
    }
}

// Reads the front invitation without checking, so the caller must make sure there is one. The
// answer names the inviter, and the banner stays until the session's list changes.
void inviteBanner(const Layout& l, float top) {
    float u = l.u, x = l.x(760);
    const std::string& from = session.invites.front();
    uiRect(x, top, 1080 * u, 86 * u, rgba(kAmber, 0.16f));
    uiRect(x, top, 6 * u, 86 * u, rgba(kAmber, 1));
    uiText(x + 30 * u, top + 26 * u, 28 * u, rgba(kWhite, 1), from + " invited you to their garage", 0, 0);
    if (button(l.x(1460), top + 14 * u, 180 * u, 58 * u, "JOIN", true, false)) lobbySocket.send(msgJoin(from));
    if (button(l.x(1650), top + 14 * u, 180 * u, 58 * u, "DECLINE", false, false)) lobbySocket.send(msgDecline(from));
}

// Draws an L of two thin bars, 22 units long and 2 thick, inside each corner of the rectangle.
void cornerMarks(float x, float y, float w, float h, float u) {
    Vec4 c = rgba(kPaper, 0.18f);
    float m = 22 * u, t = 2 * u;
    uiRect(x, y, m, t, c), uiRect(x, y, t, m, c);
    uiRect(x + w - m, y, m, t, c), uiRect(x + w - t, y, t, m, c);
    uiRect(x, y + h - t, m, t, c), uiRect(x, y + h - m, t, m, c);
    uiRect(x + w - m, y + h - t, m, t, c), uiRect(x + w - t, y + h - m, t, m, c);
}

// A garage member's card: kit, ready state and, for the host, a button to remove them. Its size of
// 256 by 330 is repeated in emptySlot and in the spacing of garageColumn, so the three must change
// together.
void memberCard(const GarageMember& m, float x, float y, float u) {
    float w = 256 * u, h = 330 * u;
    bool host = m.name == session.garageHost;
    uiRect(x, y, w, h, Vec4{17 / 255.0f, 27 / 255.0f, 39 / 255.0f, 0.97f});
    uiRect(x, y, w, 10 * u, rgba(m.kit.paint, 1));
    uiText(x + 20 * u, y + 30 * u, 18 * u, rgba(kMist, 1), host ? "HOST" : "RIDER", 0, 0);
    float nameSize = 36 * u, nameWidth = uiTextWidth(nameSize, m.name);
    // Shrinks a long name to the 216 units between the margins: one measuring 432 at size 36 is
    // drawn at 18. Shorter names keep their size.
    if (nameWidth > 216 * u) nameSize *= 216 * u / nameWidth;
    uiText(x + 20 * u, y + 56 * u, nameSize, rgba(kWhite, 1), m.name, 0, -0.1f);
    // The bike and finish numbers arrive with the member's kit, so they are clamped before they
    // index the tables; a number out of range shows the nearest entry.
    const BikeSpec& bike = bikes[std::clamp(m.kit.bike, 0, kBikeCount - 1)];
    uiText(x + 20 * u, y + 104 * u, 22 * u, rgba(kPaper, 1), bike.bikeName, 0, 0);
    std::string finish = paintFinishes[std::clamp(m.kit.finish, 0, kPaintFinishCount - 1)].name;
    uiText(x + 20 * u, y + 134 * u, 18 * u, rgba(kMist, 1), std::string(bike.bikeClass) + "  " + kDot + "  " + finish,
           0, 0);
    kitSwatches(x + 20 * u, y + 172 * u, m.kit, 34 * u);
    // The host has no ready state to wait for, so the plate is lit whatever m.ready says.
    bool lit = host || m.ready;
    float py = y + h - 72 * u;
    uiRect(x + 20 * u, py, 216 * u, 52 * u, lit ? Vec4{205 / 255.0f, 1, 50 / 255.0f, 1} : Vec4{38 / 255.0f, 50 / 255.0f, 62 / 255.0f, 1});
    uiText(x + 128 * u, py + 14 * u, 22 * u, rgba(lit ? kInk : kPaper, 1), host ? "HOSTING" : m.ready ? "READY" : "NOT READY", 1,
           -0.06f);
    // The remove button appears only while the mouse is over the card, and never on the host's own
    // card, so the host cannot remove themselves here.
    if (isGarageHost() && !host && mouseIn(x, y, w, h) && button(x + w - 52 * u, y + 20 * u, 40 * u, 40 * u, "X", false, false))
        lobbySocket.send(msgKick(m.name));
}

void emptySlot(float x, float y, float u) {
    float w = 256 * u, h = 330 * u;
    uiRect(x, y, w, h, rgba(0x0B141E, 0.6f));
    cornerMarks(x + 10 * u, y + 10 * u, w - 20 * u, h - 20 * u, u);
    uiText(x + w / 2, y + h / 2 - 24 * u, 26 * u, rgba(kPaper, 0.35f), "EMPTY", 1, -0.06f);
    // Only the host gets the hint, since friendRow offers INVITE to nobody else in a garage.
    if (isGarageHost()) uiText(x + w / 2, y + h / 2 + 12 * u, 20 * u, rgba(kPaper, 0.5f), "Invite a friend", 1, 0);
}

// The panel for a player without a garage. Both buttons end up asking for one: OPEN GARAGE
// directly, and QUICK MATCH because findMatch sends a create first.
void noGarage(const Layout& l, float top) {
    float u = l.u, x = l.x(760);
    uiRect(x, top, 1080 * u, 330 * u, rgba(0x0B141E, 0.9f));
    uiText(x + 40 * u, top + 36 * u, 44 * u, rgba(kWhite, 1), "Ride with friends", 0, -0.15f);
    paragraph(x + 40 * u, top + 100 * u, 640 * u, 24 * u, rgba(kPaper, 0.75f),
              "Open your garage, invite up to three online friends, and race the Alpine Circuit. Shove them off. They "
              "will shove back.",
              1.4f);
    // The buttons hang 100 units above the panel's bottom edge, which puts them 230 below its top.
    float by = top + 330 * u - 100 * u;
    if (button(x + 40 * u, by, 360 * u, 64 * u, "QUICK MATCH  >", true, false)) findMatch("");
    if (button(x + 416 * u, by, 300 * u, 64 * u, "OPEN GARAGE", false, false)) lobbySocket.send(msgCreate());
}

// Track, laps and tournament. While a tournament is entered the laps are plain text even for the
// host; without one the host picks them from buttons, and the others see the number.
void garageFacts(const Layout& l, float top) {
    float u = l.u, x = l.x(760);
    Vec4 label = rgba(kMist, 1);
    float vy = top + 26 * u;
    uiText(x, top, 20 * u, label, "TRACK", 0, 0);
    uiText(x, vy, 30 * u, rgba(kWhite, 1), "Frostbite Circuit", 0, -0.1f);
    float lx = x + 360 * u, tx = x + 660 * u;
    uiText(lx, top, 20 * u, label, "LAPS", 0, 0);
    uiText(tx, top, 20 * u, label, "TOURNAMENT", 0, 0);
    const Tournament* t = findTournament(session.garageEvent);
    bool host = isGarageHost();
    if (t) {
        uiText(lx, vy, 30 * u, rgba(kWhite, 1), std::to_string(session.garageLaps), 0, -0.1f);
    } else if (host) {
        // The button matching the session's lap count is marked as chosen. A click only sends the
        // request, so the mark moves when the session changes.
        const int choices[3] = {1, 3, 5};
        for (int i = 0; i < 3; ++i)
            if (button(lx + float(i) * 84 * u, vy, 74 * u, 50 * u, std::to_string(choices[i]), false,
                       session.garageLaps == choices[i]))
                lobbySocket.send(msgLaps(choices[i]));
    } else if (session.garageLaps == 1 || session.garageLaps == 3 || session.garageLaps == 5) {
        uiText(lx, vy, 30 * u, rgba(kWhite, 1), std::to_string(session.garageLaps), 0, -0.1f);
    }
    if (t) {
        // uiText returns the width it drew, which places CLEAR 20 units after a name of any
        // length. Entering an empty tournament id takes the garage out of the tournament.
        float nw = uiText(tx, vy, 30 * u, rgba(kAmber, 1), t->name, 0, -0.1f);
        if (host && button(tx + nw + 20 * u, vy, 110 * u, 44 * u, "CLEAR", false, false)) lobbySocket.send(msgEnter(""));
    } else {
        uiText(tx, vy, 30 * u, rgba(kPaper, 0.45f), std::string("None  ") + kDot + " casual race", 0, -0.1f);
    }
}

// The row of buttons under the facts. A race in progress hides everything but LEAVE GARAGE;
// otherwise the host gets start and search, and the other members a ready switch.
void garageActions(const Layout& l, float y) {
    float u = l.u, x = l.x(760);
    if (session.garageBusy) {
        uiText(x, y + 20 * u, 28 * u, rgba(kAmber, 1), "Race in progress...", 0, -0.1f);
    } else if (isGarageHost()) {
        const std::vector<GarageMember>& members = session.garageMembers;
        if (session.searching) {
            labelBox(x, y, 420 * u, 70 * u, "SEARCHING FOR RIDERS...");
        } else {
            // all_of is true for an empty range, so without the size test a host alone in the
            // garage would be offered START RACE. The same test keeps begin() + 1 inside the list.
            // The first member's ready flag is not looked at.
            bool allReady = members.size() >= 2 &&
                            std::all_of(members.begin() + 1, members.end(), [](const GarageMember& m) { return m.ready; });
            if (allReady) {
                if (button(x, y, 420 * u, 70 * u, "START RACE  >", true, false)) lobbySocket.send(msgStart());
            } else {
                labelBox(x, y, 420 * u, 70 * u, members.size() < 2 ? "INVITE A FRIEND TO START" : "WAITING FOR READY");
            }
            // Does not depend on the ready flags, unlike START RACE, and passes on the garage's
            // tournament; an empty id makes it a quick match.
            if (button(x + 436 * u, y, 300 * u, 70 * u, "FIND MATCH", false, false)) findMatch(session.garageEvent);
            const Tournament* t = findTournament(session.garageEvent);
            if (t && !t->isLive())
                uiText(x, y + 90 * u, 24 * u, rgba(kRed, 1), "This tournament isn't live right now.", 0, 0);
        }
    } else {
        // The player's own flag is found by name and counts as not ready when the name is not in
        // the list.
        bool ready = false;
        for (const GarageMember& m : session.garageMembers)
            if (m.name == session.onlineName) ready = m.ready;
        // The label is what a click will do, not the present state: a ready player reads "NOT
        // READY". The message carries no value, so the same one serves both directions.
        if (button(x, y, 420 * u, 70 * u, ready ? "NOT READY" : "READY  >", !ready, false)) lobbySocket.send(msgReady());
    }
    if (button(x + 1080 * u - 260 * u, y, 260 * u, 70 * u, "LEAVE GARAGE", false, false)) lobbySocket.send(msgLeave());
}

// Stacks the column from the top down, each part placed from the one above, so that an invitation
// banner shifts all of it by 100 units.
void garageColumn(const Layout& l) {
    float u = l.u, x = l.x(760);
    float top = 214 * u;
    if (!session.invites.empty()) {
        inviteBanner(l, 200 * u);
        top += 100 * u;
    }
    // A player without a garage reads "YOUR GARAGE" too, since the panel below offers to open one.
    std::string title = !inGarage() || isGarageHost() ? "YOUR GARAGE" : session.garageHost + "'S GARAGE";
    uiText(x, top, 26 * u, rgba(kPaper, 1), title, 0, -0.06f);
    accentLine(x, top + 36 * u, 64 * u);
    float panelTop = top + 64 * u;
    if (!inGarage()) {
        noGarage(l, panelTop);
        return;
    }
    // Always four slots, with members first and the rest empty. Cards of 256 on a pitch of 274
    // leave gaps of 18 and end at 1078, just inside the column's 1080.
    for (int i = 0; i < 4; ++i) {
        float sx = x + float(i) * 274 * u;
        if (size_t(i) < session.garageMembers.size()) memberCard(session.garageMembers[size_t(i)], sx, panelTop, u);
        else emptySlot(sx, panelTop, u);
    }
    // 330 is the height of a card and 40 the gap below it.
    float factsTop = panelTop + 330 * u + 40 * u;
    garageFacts(l, factsTop);
    garageActions(l, factsTop + 110 * u);
}
}  // namespace

// Two dark layers, the second as strong as the caller asks, then the bar. A caller that gets false
// should draw nothing more.
bool onlineBackdrop(float inkAlpha, float barHeight) {
    Gfx* g = uiGfx();
    if (!g) return false;
    float W = float(g->clientW), H = float(g->clientH);
    uiRect(0, 0, W, H, rgba(0x030911, 0.6f));
    uiRect(0, 0, W, H, rgba(kInk, inkAlpha));
    uiRect(0, 0, W, barHeight, rgba(kLime, 1));
    return true;
}

// There is no separate flag for being in a garage: a list with no members means none.
bool inGarage() { return !session.garageMembers.empty(); }
// The membership test matters, because names alone could match while both are empty.
bool isGarageHost() { return inGarage() && session.garageHost == session.onlineName; }

// Stands in for an online screen until the player signs in. SIGN IN ONLINE puts away the current
// profile and opens the account form; BACK or Escape returns to the main menu.
void onlineGate(const std::string& title) {
    float u = uiUnit();
    menuBackdrop(u);
    float x = 68 * u;
    uiText(x, 203 * u, 23 * u, rgba(kLime, 1), "ONLINE", 0, -0.08f);
    uiText(x, 241 * u, 53 * u, rgba(kWhite, 1), title, 0, -0.15f);
    std::vector<std::string> lines =
        wrapLines("Sign in with an online account to race friends and enter tournaments. Your progress comes with you "
                  "to any PC.",
                  26 * u, 460 * u);
    for (size_t i = 0; i < lines.size(); ++i)
        uiText(x, (330 + 36 * float(i)) * u, 26 * u, rgba(kPaper, 0.8f), lines[i], 0, 0);
    if (button(x, 480 * u, 461 * u, 69 * u, "SIGN IN ONLINE  >", true, false)) {
        // Has to come before the path and the settings are cleared below, or there would be
        // nothing left to save. An empty path skips the save, and a failed one is only logged, so
        // it does not stop the sign-in.
        if (!Paths::profileSettingsFile.empty()) {
            std::string err;
            if (!saveSettings(race.settings, Paths::profileSettingsFile, Paths::deviceSettingsFile, err))
                startupLog(err.c_str());
        }
        Paths::profileSettingsFile.clear();
        accountForm.shown = true;
        playOffline = false;
        accountForm.riderName.clear();
        accountForm.message.clear();
        accountForm.focus = 0;
        // The settings are back to their defaults before the kit is applied again, so the player
        // does not keep the look of the profile just put away.
        race.settings = Settings{};
        if (race.player) race.player->name = "YOU";
        race.applyPlayerKit();
        return;
    }
    if (button(x, 562 * u, 461 * u, 59 * u, "BACK", false, false) || escapeForScreen()) menuScreen = kMenuMain;
}

bool drawOnlineScreen(int32_t screen) {
    switch (screen) {
    case kMenuMultiplayer: screenMultiplayer(); return true;
    case kMenuTournaments: screenTournaments(); return true;
    default: return false;
    }
}

// Without a signed-in session only the gate is drawn. Otherwise the backdrop goes first, since
// everything after it is painted on top, and the two columns share one Layout.
void screenMultiplayer() {
    if (!session.signedIn) {
        onlineGate("Multiplayer");
        return;
    }
    if (!onlineBackdrop(0.72f, 6 * uiUnit())) return;
    Layout l = layout();
    float u = l.u;

    uiText(l.x(80), 52 * u, 23 * u, rgba(kLime, 1), "ONLINE     /     " + session.onlineName, 0, -0.08f);
    uiText(l.x(80), 84 * u, 80 * u, rgba(kWhite, 1), "MULTIPLAYER", 0, -0.17f);
    // Read once, so that the colour and the text agree even if the connection changes during the
    // frame.
    bool open = lobbySocket.state.load() == kWsOpen;
    uiText(l.x(1840), 70 * u, 22 * u, rgba(open ? kLime : kAmber, 1), open ? "CONNECTED" : "RECONNECTING...", 2, -0.06f);

    friendsColumn(l);
    garageColumn(l);

    if (button(l.x(80), 990 * u, 220 * u, 60 * u, "BACK", false, false) || escapeForScreen()) menuScreen = kMenuMain;
    if (button(l.x(316), 990 * u, 300 * u, 60 * u, "TOURNAMENTS", false, false)) menuScreen = kMenuTournaments;
}
