// The HUD's prompts: shove boxes and target brackets, the warning of a rival's shove, the
// wheelie meter and the trick keys while airborne. The keys shown are only displayed; the
// frame loop handles them.
#include <cmath>
#include <cstdio>
#include <string>

#include "gfx/gfx.h"
#include "race/race.h"
#include "ui/hud.h"
#include "ui/race_readouts.h"
#include "ui/ui_shared.h"
#include "ui/widget_draw.h"
#include "ui/widgets.h"

void shovePrompt(float x, bool left) {
    float u = uiUnit(), H = float(uiGfx() ? uiGfx()->clientH : 0);
    float p = std::sin(12 * race.now);
    uiRect(x + 4 * u, H - 166 * u, 190 * u, 54 * u, rgba(0x000000, 0.3f));
    // The pulse keeps the box between 0.644 and 0.92 opaque, so it does not vanish at its weakest.
    uiRect(x, H - 170 * u, 190 * u, 54 * u, rgba(kHudOrangeRed, 0.782f + 0.138f * p));
    uiRect(x, H - 170 * u, 190 * u, 3 * u, rgba(kHudWhite, 0.35f));
    Vec4 white = rgba(kHudWhite, 1);
    if (left) {
        float cw = keyChip(x + 12 * u, H - 162 * u, 38 * u, actionKeyLabel(7), 1, 0);
        uiText(x + 24 * u + cw, H - 158 * u, 27 * u, white, "SHOVE", 0, 0);
    } else {
        // Mirror of the left box: the chip is anchored by its right edge 12 units inside the box,
        // and the word ends 12 units before the chip, whatever width the key label gives it.
        float cw = keyChip(x + 178 * u, H - 162 * u, 38 * u, actionKeyLabel(8), 1, 2);
        uiText(x + 166 * u - cw, H - 158 * u, 27 * u, white, "SHOVE", 2, 0);
    }
}

void drawShovePrompts(const HudLayout& l) {
    if (race.phase != kPhaseRacing || race.player->crashed) return;
    const Rider* targets[2] = {race.findShoveTarget(-1), race.findShoveTarget(1)};
    if (targets[0]) shovePrompt(l.W / 2 - 330 * l.u, true);
    if (targets[1]) shovePrompt(l.W / 2 + 140 * l.u, false);
    for (const Rider* t : targets) {
        if (!t) continue;
        float sx = 0, sy = 0;
        // A target that has no place on the screen loses its brackets but keeps its prompt box,
        // which is drawn already.
        if (!worldToScreen(riderBodyPosition(*t) + Vec3{0, 1.3f, 0}, sx, sy)) continue;
        for (int k = 0; k < 4; ++k) {
            // The four arcs start a quarter turn apart and cover 0.9 of its 1.57 radians, which
            // leaves gaps; race time turns them 2 radians a second.
            float a0 = float(k) * 1.5707964f + 2 * race.now;
            arc(sx, sy, 34 * l.u, 39 * l.u, a0, a0 + 0.9f, rgba(kHudOrangeRed, 1), 8);
        }
    }
}

void drawShoveWarnings(const HudLayout& l) {
    bool fromLeft = false, fromRight = false;
    for (const Rider* r : race.riders) {
        // Only a swing under way and aimed at the player counts. A positive side means the shove
        // comes from the left, and several rivals on one side still give one warning.
        if (r->aiSwingTimer <= 0 || r->aiShoveTarget != race.player) continue;
        (r->aiShoveSide > 0 ? fromLeft : fromRight) = true;
    }
    Vec4 c = rgba(kHudAlarm, (std::sin(20 * race.now) + 1) * 0.5f);
    if (fromLeft) uiText(80 * l.u, l.H / 2, 56 * l.u, c, "<<", 0, 0);
    if (fromRight) uiText(l.W - 80 * l.u, l.H / 2, 56 * l.u, c, ">>", 2, 0);
}

void drawWheelieMeter(const HudLayout& l) {
    const Rider& p = *race.player;
    if (p.crashed || !(p.wheelieBlend > 0.08f) || race.phase != kPhaseRacing) return;
    float u = l.u;
    // 1 is where the race loops the rider out.
    float f = clamp((p.wheelieTilt + 0.5f) * p.wheelieBlend / 0.98f, 0, 1);
    // At full blend a tilt of 0.3 gives 0.816 and stays amber, while 0.31 gives 0.827, which turns
    // the bar red and adds the hint before the limit.
    bool dab = f > 0.82f;
    uiRect(l.W / 2 - 200 * u, l.H - 250 * u, 400 * u, 14 * u, rgba(kHudWhite, 0.15f));
    uiRect(l.W / 2 - 200 * u, l.H - 250 * u, 400 * u * f, 14 * u, rgba(dab ? kHudAlarm : kHudAmber, 1));
    char line[64];
    std::snprintf(line, sizeof line, "WHEELIE  %.1fs%s", double(p.wheelieTime), dab ? "  \x7f  DAB S" : "");
    uiText(l.W / 2, l.H - 286 * u, 24 * u, rgba(kHudWhite, 1), line, 1, 0);
}

void drawTrickHelp(const HudLayout& l) {
    const Rider& p = *race.player;
    if (!p.airborne || p.crashed || race.phase != kPhaseRacing) return;
    float u = l.u;
    struct Entry {
        std::string keys;
        const char* name;
    };
    // Actions 7 and 8, the shove keys in shovePrompt, are shown as tricks here.
    const Entry entries[6] = {
        {actionKeyLabel(0) + "/" + actionKeyLabel(1), "flip"}, {actionKeyLabel(2) + "/" + actionKeyLabel(3), "spin"},
        {actionKeyLabel(6), "superman"},                       {actionKeyLabel(7), "seat grab"},
        {actionKeyLabel(8), "no-hander"},                      {actionKeyLabel(5), "can-can"},
    };
    // The row is measured before it is drawn so that it can be centred. The sum must match the
    // advance of the drawing loop: its gaps of 8 and 26 units are the 34 here.
    float total = 0;
    for (const Entry& e : entries)
        total += std::fmax(30 * u, uiTextWidth(15 * u, e.keys) + 18.6f * u) + uiTextWidth(22 * u, e.name) + 34 * u;
    float x = l.W / 2 - total / 2, y = l.H - 300 * u;
    for (const Entry& e : entries) {
        x += keyChip(x, y, 30 * u, e.keys, 0.85f, 0) + 8 * u;
        x += uiText(x, y + 3 * u, 22 * u, rgba(kPaper, 0.75f), e.name, 0, 0) + 26 * u;
    }
}
