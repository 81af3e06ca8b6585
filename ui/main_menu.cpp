// The main menu: the PLAY card that opens the quick race, six tiles to the other screens, the
// legend of the current keys, the rider's card with the connection and the balance, the card
// of the current bike, and SIGN OUT and QUIT. Its blocks fade and slide in one after another
// each time the menu is entered.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/input.h"
#include "app/run_state.h"
#include "gfx/gfx.h"
#include "platform/virtual_keys.h"
#include "race/race.h"
#include "race/race_tables.h"
#include "ui/local_profiles.h"
#include "ui/menu_backdrop.h"
#include "ui/online_view.h"
#include "ui/race_readouts.h"
#include "ui/screens.h"
#include "ui/text_format.h"
#include "ui/track_editor.h"
#include "ui/ui_shared.h"
#include "ui/ui_state.h"
#include "ui/widget_anim.h"
#include "ui/widget_draw.h"
#include "ui/widgets.h"

namespace {
constexpr int32_t kMainMenuHold = 1;
constexpr uint32_t kGold = 0xFFC653, kLiveRed = 0xFF4E38, kCardFace = 0x09121B;

struct MenuTileRow {
    const char* title;
    const char* subtitle;
    int32_t screen;
};
// Top to bottom as tiles() draws them; it loops over six rows, so a new row needs that bound
// changed and room above the legend.
const MenuTileRow kTiles[6] = {
    {"MULTIPLAYER", "Race your friends online", kMenuMultiplayer},
    {"TOURNAMENTS", "Timed events with live leaderboards", kMenuTournaments},
    {"CAREER", "Eight events, prize money and trophies", kMenuCareer},
    {"CUSTOMISE BIKE", "Bikes, paint, suits and upgrades", kMenuGarage},
    {"TRACK EDITOR", "Draw a circuit of your own", kMenuEditor},
    {"SETTINGS", "Graphics, controls and audio", kMenuSettings},
};

struct LegendEntry {
    const char* label;
    int actions[2];  // -1: none
};
const LegendEntry kLegend[8] = {
    {"Ride", {0, 1}},   {"Steer", {2, 3}}, {"Nitro", {4, -1}},  {"Shove", {9, -1}},
    {"Item", {10, -1}}, {"Pole", {11, -1}}, {"Camera", {12, -1}}, {"Pause", {13, -1}},
};

struct StatBar {
    const char* label;
    float low, high;
};
// The order must match the cases of statValue, which takes the row number.
const StatBar kStatBars[4] = {
    {"TOP SPEED", 66, 84}, {"ACCELERATION", 23, 33}, {"HANDLING", 0.8f, 1.35f}, {"TRICKS", 0.8f, 1.4f}};

float statValue(const BikeSpec& b, int i) {
    switch (i) {
    case 0: return b.topSpeed;
    case 1: return b.accel;
    case 2: return b.handling;
    default: return b.trickRate;
    }
}

// One block's entry: it fades in and slides 40u into place from its delay d on.
struct Entry {
    float alpha = 1, rest = 0;  // rest: (1 - progress)^3
};
// Progress takes 0.4 s from d. Halfway, at d + 0.2, rest is 0.125 and alpha 0.875, so a block
// moves quickly at first and settles gently; before d it is invisible and fully displaced.
Entry entryAt(float t, float d) {
    float c = clamp((t - d) * 2.5f, 0.0f, 1.0f);
    float r = (1 - c) * (1 - c) * (1 - c);
    return Entry{1 - r, r};
}

void openScreen(int32_t screen) {
    // Cleared before any screen is opened from here, so a value left over from a pause does not
    // carry into it.
    ui.settingsFromPause = 0;
    if (screen == kMenuEditor) prepareTrackEditor();
    menuScreen = screen;
}

// Elimination leaves out the laps, time attack the rivals and the stunt arena both. With 1 lap the
// singular is used.
std::string setupLine() {
    const Settings& s = race.settings;
    int32_t mode = s.quick.mode;
    std::string line = upperCase(modeName(mode));
    if (mode != kModeElimination && mode != kModeStuntArena)
        line += "     /     " + std::to_string(s.laps) + (s.laps == 1 ? " LAP" : " LAPS");
    if (mode != kModeTimeAttack && mode != kModeStuntArena)
        line += "     /     " + std::to_string(s.rivals) + " RIVALS";
    return line;
}

void header(float t, float u) {
    Entry e = entryAt(t, 0.04f);
    // The blocks share uiAlpha: each sets it from its own entry before drawing, and screenMain
    // puts it back to 1.
    uiAlpha = e.alpha;
    float x = 68 * u - 30 * u * (1 - e.alpha), y = 192 * u;
    const std::string text = "SEASON 1     /     FROSTBITE CIRCUIT";
    float w = uiTextWidth(18 * u, text) + 36 * u;
    uiRect(x, y, w, 34 * u, faded(kLime, 0.1f));
    uiRect(x, y, 4 * u, 34 * u, faded(kLime, 1));
    uiText(x + 18 * u, y + 7 * u, 18 * u, faded(kLime, 1), text, 0, -0.04f);
}

void playCard(float t, float u) {
    Entry e = entryAt(t, 0.085f);
    uiAlpha = e.alpha;
    float x0 = 68 * u, y0 = 246 * u, w = 470 * u, h0 = 128 * u;
    float x = x0 - 40 * u * e.rest;
    // The hit test uses y0, not the pressed y, so the card sinking 3 units cannot slip out from
    // under the pointer at its top edge.
    bool hovered = mouseIn(x, y0, w, h0);
    // The ids are built from the resting x0 and y0; built from the sliding x they would change
    // from frame to frame and lose the animation state.
    float h = anim(widgetId(x0, y0, kSaltCardHover), hovered ? 1.0f : 0.0f, 14);
    float p = anim(widgetId(x0, y0, kSaltCardPress), hovered && input.mouseDown ? 1.0f : 0.0f, 30);
    float y = y0 + 3 * u * p;
    cutCornerRect(x + 5 * u, y + 8 * u, w, h0, 20 * u, faded(0x000000, 0.4f));
    cutCornerRect(x, y, w, h0, 20 * u, mixRgb(kLime, 0xEEFFA8, 0.65f * h, uiAlpha));
    uiRect(x, y, w, 3 * u, faded(0xFFFFFF, 0.5f));
    // The sweep runs from -130 to 600 over 3.2 s, and the test below shows it between 0 and 320
    // only: from about 0.57 s to 1.97 s of each round, inside the 470-unit card.
    float shine = std::fmod(race.now, 3.2f) * 228.125f - 130;
    if (shine > 0 && shine + 120 < 440)
        uiQuad(x + (shine + 40) * u, y, x + (shine + 120) * u, y, x + (shine + 80) * u, y + h0, x + shine * u, y + h0,
               faded(0xFFFFFF, 0.16f + 0.1f * h));
    uiText(x + 30 * u, y + 12 * u, 76 * u, faded(kInk, 1), "PLAY", 0, -0.1f);
    uiText(x + 33 * u, y + 90 * u, 18 * u, faded(kInk, 0.72f), setupLine(), 0, -0.03f);
    for (int i = 0; i < 3; ++i)
        chevron(x + (320 + 30 * float(i) + 16 * h) * u, y + 30 * u, 58 * u, 13 * u,
                faded(kInk, 0.2f + 0.25f * float(i) + 0.15f * h));
    uiSound(x, y0, hovered);
    // Enter opens the quick race wherever the pointer is.
    if ((hovered && input.clicked) || input.pressed[kKeyEnter]) openScreen(kMenuQuick);
}

void tiles(float t, float u) {
    for (int i = 0; i < 6; ++i) {
        // i + 2 continues the stagger after the header and the play card: the first tile starts at
        // 0.13 s and the last at 0.355 s.
        Entry e = entryAt(t, 0.04f + 0.045f * float(i + 2));
        uiAlpha = e.alpha;
        const MenuTileRow& row = kTiles[i];
        const char* tag = row.screen == kMenuTournaments && onlineView.status.tournamentLive ? "LIVE" : nullptr;
        if (menuTile(68 * u - 40 * u * e.rest, (396 + 72 * float(i)) * u, 470 * u, 64 * u, i + 1, row.title,
                     row.subtitle, tag, kLime, false))
            openScreen(row.screen);
    }
}

void quickControls(float t, float u) {
    Entry e = entryAt(t, 0.4f);
    uiAlpha = e.alpha;
    float x0 = 68 * u - 40 * u * e.rest, y0 = 842 * u;
    float tw = uiText(x0, y0, 17 * u, faded(kLime, 1), "QUICK CONTROLS", 0, -0.03f);
    float ruleX = x0 + tw + 16 * u;
    // The rule fills the space up to 538, the right edge of the 470-unit column that starts at 68,
    // and is skipped when the title reaches that far.
    if (538 * u > ruleX) uiRect(ruleX, 852 * u, 538 * u - ruleX, u, faded(kPaper, 0.12f));
    for (int k = 0; k < 8; ++k) {
        // Four to a row: entry 5 lands in column 1 of the second row, at x0 + 120 and y0 + 70
        // units.
        float x = x0 + 120 * u * float(k % 4), y = y0 + (32 + 38 * float(k / 4)) * u;
        for (int action : kLegend[k].actions) {
            if (action < 0) continue;
            x += keyChip(x, y, 27 * u, actionKeyLabel(action), uiAlpha, 0) + 4 * u;
        }
        uiText(x + 2 * u, y + 4 * u, 18 * u, faded(kPaper, 0.8f), kLegend[k].label, 0, 0);
    }
}

void signOutAndQuit(float t, float u, float H) {
    Entry e = entryAt(t, 0.445f);
    uiAlpha = e.alpha;
    float dx = -40 * u * e.rest;
    if (textButton(68 * u + dx, H - 80 * u, 150 * u, 40 * u, "SIGN OUT", kLime)) {
        signOutRider();
        // The rider and the settings are already reset, so QUIT is not looked at in this frame.
        return;
    }
    if (textButton(230 * u + dx, H - 80 * u, 110 * u, 40 * u, "QUIT", kLiveRed)) running = false;
}

struct ConnectionState {
    const char* text;
    uint32_t colour;
};
ConnectionState connectionState() {
    // Sign-in is tested first, so the lobby value counts for a signed-in rider only; any value but
    // 2 reads as reconnecting.
    if (!onlineView.status.signedIn) return {"OFFLINE PROFILE", 0x7D8B98};
    if (onlineView.status.lobby == 2) return {"ONLINE", 0x5DFF8A};
    return {"RECONNECTING", kGold};
}

void riderCard(float t, float u, float W) {
    Entry e = entryAt(t, 0.13f);
    uiAlpha = e.alpha;
    float x = W - 468 * u + 40 * u * e.rest, y = 40 * u, w = 420 * u, h = 104 * u;
    cutCornerRect(x + 4 * u, y + 6 * u, w, h, 14 * u, faded(0x000000, 0.3f));
    cutCornerRect(x, y, w, h, 14 * u, faded(kCardFace, 0.86f));
    uiRect(x, y, w, 3 * u, faded(kLime, 1));
    cutCornerRect(x + 16 * u, y + 16 * u, 72 * u, 72 * u, 10 * u, faded(kLime, 1));
    const std::string& name = accountForm.riderName;
    // One byte is one letter for names that pass validRiderName, which allows ASCII alone; an
    // empty name shows a question mark.
    std::string initial = name.empty() ? "?" : upperCase(name.substr(0, 1));
    uiText(x + 52 * u, y + 22 * u, 50 * u, faded(kInk, 1), initial, 1, -0.05f);
    // A long name is shrunk to 190 units to stay clear of the balance on the right.
    uiText(x + 106 * u, y + 18 * u, fitTextSize(34 * u, name, 190 * u), faded(kPaper, 1), name, 0, -0.06f);
    ConnectionState c = connectionState();
    arc(x + 113 * u, y + 72 * u, 0, 5 * u, 0, 6.2831855f, faded(c.colour, 1), 12);
    uiText(x + 126 * u, y + 62 * u, 16 * u, faded(c.colour, 1), c.text, 0, -0.02f);
    uiText(x + w - 22 * u, y + 16 * u, 15 * u, faded(kPaper, 0.55f), "BALANCE", 2, 0);
    uiText(x + w - 22 * u, y + 38 * u, 32 * u, faded(kGold, 1), moneyText(race.settings.money), 2, -0.04f);
}

void bikeCard(float t, float u, float W, float H) {
    Entry e = entryAt(t, 0.22f);
    uiAlpha = e.alpha;
    float x0 = W - 488 * u, y = H - 284 * u, w = 440 * u, hgt = 236 * u;
    float x = x0 + 40 * u * e.rest;
    bool hovered = mouseIn(x, y, w, hgt);
    float h = anim(widgetId(x0, y, kSaltCardHover), hovered ? 1.0f : 0.0f, 14);
    // The stored bike number is clamped, so one out of range shows the nearest bike in the table
    // instead of reading past it.
    const BikeSpec& bike = bikes[std::clamp(race.settings.bike, 0, kBikeCount - 1)];
    uiRect(x + 4 * u, y + 6 * u, w, hgt, faded(0x000000, 0.3f));
    uiRect(x, y, w, hgt, mixRgb(kCardFace, 0x122030, h, 0.86f * uiAlpha));
    uiRect(x, y, w, 3 * u, faded(kLime, 1));
    uiText(x + 24 * u, y + 18 * u, 16 * u, faded(kLime, 1), "CURRENT BIKE", 0, 0);
    uiText(x + w - 24 * u, y + 18 * u, 16 * u, faded(kPaper, 0.55f), upperCase(bike.bikeClass), 2, 0);
    uiText(x + 24 * u, y + 42 * u, 46 * u, faded(kPaper, 1), bike.bikeName, 0, -0.12f);
    // Ten segments share the space from 170 to 416 units, 24.6 apart, which leaves the card's
    // 24-unit margin on the right.
    float pitch = (440 - 194) * u / 10;
    for (int i = 0; i < 4; ++i) {
        const StatBar& bar = kStatBars[i];
        float ry = y + (108 + 26 * float(i)) * u;
        uiText(x + 24 * u, ry, 15 * u, faded(kPaper, 0.6f), bar.label, 0, -0.02f);
        float f = clamp((statValue(bike, i) - bar.low) / (bar.high - bar.low), 0.0f, 1.0f);
        // Once the ease has reached 1, a value at or below low still lights two segments and one
        // at high lights ten; midway gives 5.74, which lights six. The 0.01 keeps a rounding error
        // just above a whole number from lighting one more. Each row starts 0.06 s after the one
        // above.
        float lit = (8.5f * f + 1.5f) * easeOut((t - 0.3f - 0.06f * float(i)) / 0.6f) - 0.01f;
        for (int j = 0; j < 10; ++j) {
            bool on = float(j) < lit;
            uiRect(x + 170 * u + pitch * float(j), ry + 3 * u, pitch - 3 * u, 10 * u,
                   on ? faded(kLime, 0.35f + 0.065f * float(j + 1)) : faded(0xFFFFFF, 0.08f));
        }
    }
    Vec4 accent = faded(kLime, 0.55f + 0.45f * h);
    uiText(x + w - 46 * u, y + hgt - 28 * u, 17 * u, accent, "CUSTOMISE", 2, 0);
    chevron(x + w - 36 * u + 4 * u * h, y + hgt - 27 * u, 16 * u, 4 * u, accent);
    uiSound(x, y, hovered);
    if (hovered && input.clicked) openScreen(kMenuGarage);
}
}  // namespace

void screenMain() {
    Gfx* g = uiGfx();
    if (!g) return;
    float u = uiUnit(), W = float(g->clientW), H = float(g->clientH);
    // One reading of the time for the whole menu keeps the blocks' delays in step with each other.
    float t = holdTime(kMainMenuHold);
    menuBackdrop(u);
    header(t, u);
    playCard(t, u);
    tiles(t, u);
    quickControls(t, u);
    riderCard(t, u, W);
    bikeCard(t, u, W, H);
    signOutAndQuit(t, u, H);  // last: a sign-out leaves the menu for the account form
    uiAlpha = 1;
}
