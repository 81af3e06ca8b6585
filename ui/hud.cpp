// The HUD's panels and instruments: rider name tags, the place, score and mode panels, the
// speedometer with its tachometer ring, gear box and nitro gauge, the camera chip and the
// item and pole panels; the minimap and the transient elements are drawn from here in turn.
#include <cmath>
#include <cstdio>
#include <string>

#include "gfx/gfx.h"
#include "race/race.h"
#include "ui/hud.h"
#include "ui/minimap.h"
#include "ui/race_readouts.h"
#include "ui/screens.h"
#include "ui/text_format.h"
#include "ui/ui_shared.h"
#include "ui/widget_draw.h"
#include "ui/widgets.h"

namespace {
// drawHud builds one HudLayout from the window size and passes it to each panel, so they share the
// same unit and dial position. It checks the player and the graphics object once, which is why the
// panels use them without checks of their own. The functions here read the race state and draw
// from it, keeping nothing between frames. Dial angles are in radians and grow clockwise on
// screen, because y points down.
constexpr float kDialStart = 2.3561945f;  // 3 pi / 4, lower left
constexpr float kDialSweep = 4.712389f;   // 3 pi / 2, clockwise over the top

// Indexed by the rider's heldItem; entry 0 is a filler so that items 1 to 7 can be used as indexes
// directly.
const char* const kItemNames[8] = {"",           "OIL SLICK",  "SHOCKWAVE",  "EMP",
                                   "GOLDEN DUCK", "DUCK BLOCK", "MEGA SLICK", "DECOY BOX"};
const char* const kCameraNames[4] = {"Chase", "Close chase", "Helmet", "Shoulder"};

void text(float x, float y, float size, uint32_t rgb, float alpha, const std::string& s, int align = 0,
          float shear = 0) {
    uiText(x, y, size, rgba(rgb, alpha), s, align, shear);
}

void nameTags(const HudLayout& l) {
    const Rider* player = race.player;
    Gfx* g = uiGfx();
    // While the player is down no tags are drawn at all, whatever the state of the other riders.
    if (!race.settings.names || player->crashed) return;
    for (const Rider* r : race.riders) {
        if (r == player || !r->rig.visible || r->crashed) continue;
        Vec3 anchor = riderBodyPosition(*r) + Vec3{0, 2.1f, 0};
        float dist = (anchor - g->eye).length();
        float sx = 0, sy = 0;
        // The distance test comes first, so riders beyond 70 aren't projected to the screen.
        if (dist > 70 || !worldToScreen(anchor, sx, sy)) continue;
        // Tags shrink with distance: full size up to about 20, 0.685 at 40, and the floor of 0.6
        // from about 45. The same factor also dims the text and plate.
        float s = clamp(1.33f - dist / 62, 0.6f, 1), v = s * l.u;
        std::string tag = r->name;
        // Only one of these two marks is shown, and the EMP one takes precedence.
        if (r->nitroOffTimer > 0) tag += " / EMP";
        else if (r->revengeMark) tag += " / !";
        if (race.setup.mode == kModeLastRiderStanding) tag += " / " + std::to_string(r->lives);
        // Measured after the suffixes are added, so the plate fits the whole tag.
        float w = uiTextWidth(25 * v, tag) + 33 * v;
        float x = sx - w / 2;
        uint32_t colour = uint32_t(r->paint);
        uiRect(x, sy - 9 * v, w, 37 * v, rgba(kInk, 0.91f * s));
        uiRect(x, sy - 9 * v, 7 * v, 37 * v, rgba(colour, 1));
        // The text is centred 3 units to the right of the plate's middle to make up for the
        // coloured stripe on its left.
        text(sx + 3 * v, sy - 6 * v, 25 * v, kPaper, s, tag, 1, -0.09f);
        g->drawTriangle(sx - 8 * v, sy + 31 * v, sx + 8 * v, sy + 31 * v, sx, sy + 40 * v, rgba(colour, 1));
    }
}

void placePanel(const HudLayout& l) {
    float u = l.u;
    panel(30 * u, 30 * u, 330 * u, 190 * u, 0.78f);
    // The drawn width is kept so that the field size after it starts clear of the place number,
    // whether that has one digit or two.
    float pw = uiText(56 * u, 30 * u, 120 * u, rgba(kHudWhite, 1), std::to_string(playerPlace()), 0, -0.2f);
    text(56 * u + pw + 6 * u, 100 * u, 28 * u, kPaper, 0.7f, "/" + std::to_string(race.riders.size()));

    int32_t mode = race.setup.mode;
    bool stunt = mode == kModeStuntArena;
    text(200 * u, 50 * u, 24 * u, kPaper, 0.6f, mode == kModeElimination ? "LEFT" : stunt ? "TIME" : "LAP");
    text(200 * u, 76 * u, 56 * u, stunt && race.stuntTimer < 10 ? kHudRed : kHudWhite, 1, modeCounterText());

    text(56 * u, 168 * u, 28 * u, kHudWhite, 1, lapTimeText(race.raceClock));
    text(220 * u, 172 * u, 24 * u, kPaper, 0.6f, "BEST " + lapTimeText(race.bestLap));
}

void scorePanel(const HudLayout& l) {
    float u = l.u;
    panel(30 * u, 236 * u, 330 * u, 70 * u, 0.78f);
    text(56 * u, 250 * u, 28 * u, kHudAmber, 1, std::to_string(race.player->score) + " PTS");
    text(340 * u, 250 * u, 28 * u, kHudWhite, 1, std::to_string(race.player->takedowns) + " KO", 2);
}

void modePanel(const HudLayout& l) {
    float u = l.u;
    std::string label, value;
    uint32_t colour = kHudWhite;
    switch (race.setup.mode) {
    case kModeLastRiderStanding:
        label = "LIVES";
        // There are three marks whatever the count: 2 lives give two filled marks and a dash, and
        // more than 3 look the same as 3.
        for (int i = 0; i < 3; ++i) value += race.player->lives > i ? "\x7f " : "-  ";
        if (race.player->lives < 2) colour = kHudRed;
        break;
    case kModeElimination: {
        label = "LAST PLACE OUT IN";
        char buf[24];
        // Rounding up means the counter shows 0 only once the time has run out. At 4.2 s left it
        // reads "5s", already in red.
        std::snprintf(buf, sizeof buf, "%.0fs", double(std::ceil(race.eliminationTimer)));
        value = buf;
        if (race.eliminationTimer < 5) colour = kHudRed;
        break;
    }
    case kModeTimeAttack:
        if (race.ghostBest.empty()) {
            label = "GHOST";
            value = "set a lap";
        } else {
            label = "GHOST " + lapTimeText(race.ghostBestTime);
            float d = ghostDelta();
            char buf[24];
            // The plus flag prints a sign for gains as well as losses; zero and above is shown in
            // green.
            std::snprintf(buf, sizeof buf, "%+.2fs", double(d));
            value = buf;
            colour = d >= 0 ? 0x7DFF9A : 0xFF6070;
        }
        break;
    // Other modes leave before the panel is drawn, so no empty box appears.
    default: return;
    }
    panel(30 * u, 322 * u, 330 * u, 70 * u, 0.78f);
    text(56 * u, 326 * u, 24 * u, kPaper, 0.6f, label);
    text(56 * u, 350 * u, 28 * u, colour, 1, value);
}

void speedometer(const HudLayout& l) {
    const Rider& p = *race.player;
    float u = l.u, cx = l.dialX, cy = l.dialY, R = l.dialR;
    float v = p.crashed ? 0.0f : p.speed;
    // The mph figure is derived from the rounded km/h: a speed of 30 gives 108 km/h, and 108 *
    // 0.6214 rounds to 67 mph.
    int k = int(std::lround(v * 3.6f));
    int n = race.settings.mph ? int(std::lround(float(k) * 0.6214f)) : k;
    int top = race.settings.mph ? 220 : 360;
    // Past the end of the scale the needle stays at the stop while the number in the middle goes
    // on rising.
    float f = clamp(float(n) / float(top), 0, 1);
    float revs = clamp(race.hudRevs, 0, 1);
    bool redline = race.hudRevs > 0.93f;

    // Three faint discs of growing radius overlap, so the shadow is darkest near the dial and
    // thins out towards its rim.
    for (int i = 0; i < 3; ++i)
        arc(cx + 4 * u, cy + 6 * u, 0, R + (18 + 6 * float(i)) * u, 0, kTwoPi, rgba(0x000000, 0.08f), 80);
    arc(cx, cy, 0, R, 0, kTwoPi, rgba(0x05090E, 0.86f), 96);
    arc(cx, cy, 0, 0.62f * R, 0, kTwoPi, rgba(0x18222E, 0.6f), 64);
    arc(cx, cy, R - 1.5f * u, R, 0, kTwoPi, rgba(kPaper, 0.14f), 96);

    arc(cx, cy, R - 24 * u, R - 12 * u, kDialStart, kDialStart + kDialSweep, rgba(kPaper, 0.09f), 90);
    // Near standstill the arc would have almost no length, so the arc, its glow and the needle are
    // left out.
    if (f > 0.002f) {
        uint32_t accent = p.nitroOn ? 0x49F3FF : kLime;
        // At 180 of 360 km/h f is 0.5, which puts the needle at 3 pi / 2, straight up.
        float a = kDialStart + f * kDialSweep;
        arc(cx, cy, R - 30 * u, R - 6 * u, kDialStart, a, rgba(accent, 0.16f), 90);
        arc(cx, cy, R - 24 * u, R - 12 * u, kDialStart, a, rgba(accent, 1), 90);
        arc(cx, cy, R - 32 * u, R - 4 * u, a - 0.014f, a + 0.014f, rgba(kHudWhite, 1), 1);
    }

    // Each 20 has a tick and each 40 also a number. On the mph scale the last tick, 220, is
    // therefore short and has no number, while 360 km/h has one.
    for (int value = 0; value <= top; value += 20) {
        float a = kDialStart + float(value) / float(top) * kDialSweep;
        if (value % 40 == 0) {
            arc(cx, cy, R - 46 * u, R - 34 * u, a - 0.007f, a + 0.007f, rgba(kPaper, 0.8f), 1);
            float lx = cx + (R - 62 * u) * std::cos(a), ly = cy + (R - 62 * u) * std::sin(a);
            text(lx, ly - 9 * u, 18 * u, kPaper, n >= value ? 0.9f : 0.45f, std::to_string(value), 1);
        } else {
            arc(cx, cy, R - 40 * u, R - 34 * u, a - 0.007f, a + 0.007f, rgba(kPaper, 0.3f), 1);
        }
    }

    // On the redline the whole ring changes colour for the first half of every 0.16 s.
    bool flashRed = redline && std::fmod(race.now, 0.16f) < 0.08f;
    for (int i = 0; i < 42; ++i) {
        // The ring stays dark at speeds of 1 or less, even when the revs are up.
        bool lit = float(i) < 42 * revs && v > 1;
        uint32_t c = flashRed ? kHudOrangeRed : i >= 37 ? kHudOrangeRed : i >= 30 ? kHudAmber : 0x8FE6FF;
        // The step is the dial's sweep divided by 42, so the ring covers the same span as the
        // speed scale. Each segment is about 0.081 long, which leaves a gap of about 0.031.
        float a0 = 2.3719025f + 0.1121997f * float(i), a1 = 2.4526863f + 0.1121997f * float(i);
        arc(cx, cy, R + 5 * u, R + 15 * u, a0, a1, rgba(c, lit ? 1.0f : 0.15f), 2);
    }

    text(cx, cy - 80 * u, 96 * u, kHudWhite, 1, std::to_string(n), 1, -0.12f);
    text(cx, cy + 30 * u, 20 * u, 0x8FA3B8, 1, race.settings.mph ? "MPH" : "KM/H", 1);

    uiRect(cx - 30 * u, cy + 58 * u, 60 * u, 50 * u, rgba(redline ? kHudOrangeRed : kLime, 1));
    uiRect(cx - 30 * u, cy + 104 * u, 60 * u, 4 * u, rgba(0x000000, 0.25f));
    text(cx, cy + 58 * u, 42 * u, kInk, 1, v < 1 ? std::string("N") : std::to_string(race.hudGear), 1, -0.09f);

    // Angles fall with j, so the gauge fills from left to right across the gap at the bottom of
    // the dial. A segment lights as soon as its share is begun: at nitro 0.4, 12 * 0.4 = 4.8
    // lights five.
    for (int j = 0; j < 12; ++j) {
        bool lit = float(j) < 12 * race.nitro;
        float a0 = 2.1337698f - 0.10995574f * float(j), a1 = 2.217336f - 0.10995574f * float(j);
        arc(cx, cy, R - 22 * u, R - 6 * u, a0, a1, rgba(p.nitroOn ? kHudWhite : 0x54EAFF, lit ? 1.0f : 0.14f), 3);
    }

    // One word at a time, by rank: a lockout hides the boost, and a boost hides the draft.
    if (p.nitroOffTimer > 0)
        text(cx, cy + R - 50 * u, 17 * u, 0x70A0FF, 0.95f, "OFFLINE", 1);
    else
        text(cx, cy + R - 50 * u, 17 * u, 0x6BF6FF, 0.95f, p.nitroOn ? "BOOST" : p.drafting ? "DRAFT" : "NITRO", 1);
}

void cameraChip(const HudLayout& l) {
    float u = l.u;
    // The chip is placed by its right edge, and its returned width tells the label where to end.
    float cw = keyChip(l.W - 40 * u, l.H - 462 * u, 28 * u, actionKeyLabel(12), 0.8f, 2);
    text(l.W - 52 * u - cw, l.H - 459 * u, 21 * u, kPaper, 0.6f,
         std::string("CAM  ") + kCameraNames[race.cameraMode & 3], 2);
}

void itemPanels(const HudLayout& l) {
    if (!race.setup.items || race.phase != kPhaseRacing) return;
    const Rider& p = *race.player;
    float u = l.u, y = l.H - 100 * u;
    float x = l.W / 2 - 150 * u;
    // This check also guards the name lookup below, as the table has entries only up to 7.
    bool held = p.heldItem >= 1 && p.heldItem <= 7;
    panel(x, y, 300 * u, 66 * u, 0.8f);
    uiRect(x, y, 5 * u, 66 * u, rgba(held ? 0xFF40C0 : 0x3A4652, 1));
    text(x + 22 * u, y + 8 * u, 19 * u, kPaper, 0.55f, "ITEM");
    text(x + 22 * u, y + 29 * u, 28 * u, held ? kHudWhite : 0x6B7884, 1, held ? kItemNames[p.heldItem] : "empty");
    if (held) keyChip(x + 286 * u, y + 14 * u, 38 * u, actionKeyLabel(10), 1, 2);

    if (!p.hasPole) return;
    // The item panel ends 150 to the right of the centre, so this one follows after a gap of 12.
    // It keeps its place when no item is held.
    x = l.W / 2 + 162 * u;
    // Three uses in all: after 2 hits one is left, the only case that takes the singular "bonk".
    int left = 3 - p.poleHits;
    panel(x, y, 220 * u, 66 * u, 0.8f);
    uiRect(x, y, 5 * u, 66 * u, rgba(0xE8291C, 1));
    text(x + 22 * u, y + 8 * u, 19 * u, kPaper, 0.55f, "POLE");
    text(x + 22 * u, y + 29 * u, 28 * u, kHudWhite, 1, std::to_string(left) + (p.poleHits == 2 ? " bonk" : " bonks"));
    keyChip(x + 206 * u, y + 14 * u, 38 * u, actionKeyLabel(11), 1, 2);
}
}  // namespace

// Returns false and leaves the layout untouched when there is no graphics object, so callers must
// test the result before using it.
bool hudLayout(HudLayout& l) {
    Gfx* g = uiGfx();
    if (!g) return false;
    l.u = uiUnit();
    l.W = float(g->clientW);
    l.H = float(g->clientH);
    // The tachometer ring reaches 172 + 15 = 187 from the centre, which leaves 49 units to the
    // right edge of the window.
    l.dialX = l.W - 236 * l.u;
    l.dialY = l.H - 226 * l.u;
    l.dialR = 172 * l.u;
    return true;
}

void drawHud() {
    HudLayout l;
    // The player is tested here for all the panels below, several of which dereference it at once.
    if (!race.player || !hudLayout(l)) return;
    nameTags(l);
    placePanel(l);
    scorePanel(l);
    modePanel(l);
    speedometer(l);
    // The calls run in drawing order, so the warnings, banners and edge effects further down come
    // over the panels where they overlap.
    if (race.settings.map) drawMinimap(180 * l.u, l.H - 202 * l.u, 140 * l.u);
    drawShovePrompts(l);
    drawShoveWarnings(l);
    drawWheelieMeter(l);
    drawBanner(l);
    drawScoreLine(l);
    drawKillFeed(l);
    cameraChip(l);
    itemPanels(l);
    drawTrickHelp(l);
    drawCombo(l);
    drawCommentary(l);
    drawEmpLockout(l);
    drawSlowMoEdge(l);
    drawNitroBars(l);
}
