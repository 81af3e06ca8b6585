// Full-screen effects of the race: the EMP lock-out, the slow-motion edge, the nitro bars and
// the impact flash.
#include <algorithm>
#include <cmath>

#include "gfx/gfx.h"
#include "race/race.h"
#include "ui/hud.h"
#include "ui/screens.h"
#include "ui/ui_shared.h"
#include "ui/widget_draw.h"

void drawEmpLockout(const HudLayout& l) {
    if (!(race.player->nitroOffTimer > 0)) return;
    float u = l.u;
    // The sign of the sine switches the bars between two strengths, about 6.4 full cycles a
    // second, instead of fading them.
    Vec4 bar = rgba(0x3070FF, std::sin(40 * race.now) > 0 ? 0.22f : 0.12f);
    uiRect(0, 0, 40 * u, l.H, bar);
    uiRect(l.W - 40 * u, 0, 40 * u, l.H, bar);
    uiText(l.dialX, l.dialY - l.dialR - 64 * u, 24 * u, rgba(0x70A0FF, 1), "EMP  \x7f  NITRO OFFLINE", 1, 0);
}

void drawSlowMoEdge(const HudLayout& l) {
    if (!(race.dramaTimer > 0)) return;
    // Above one second left the tint holds at 0.1; below that it fades with the timer, so 0.5 s
    // left gives 0.05.
    Vec4 c = rgba(0xFF1030, std::min(race.dramaTimer, 1.0f) * 0.1f);
    // The frames overlap: the outer 14 units get four layers and the innermost band one, so the
    // red weakens inwards in steps.
    for (float n : {56.0f, 42.0f, 28.0f, 14.0f}) {
        float t = n * l.u;
        uiRect(0, 0, l.W, t, c);
        uiRect(0, l.H - t, l.W, t, c);
        uiRect(0, 0, t, l.H, c);
        uiRect(l.W - t, 0, t, l.H, c);
    }
}

void drawNitroBars(const HudLayout& l) {
    if (!race.player->nitroOn) return;
    Vec4 c = rgba(0xFF8A30, 0.18f + 0.06f * std::sin(30 * race.now));
    uiRect(0, 0, l.W, 30 * l.u, c);
    uiRect(0, l.H - 30 * l.u, l.W, 30 * l.u, c);
}

// No layout is passed in, so the renderer is checked and its size read here. race.flash serves
// directly as the opacity.
void drawFlash() {
    Gfx* g = uiGfx();
    if (!g || !(race.flash > 0)) return;
    Vec3 c = race.flashColor;
    uiRect(0, 0, float(g->clientW), float(g->clientH), Vec4{c.x, c.y, c.z, race.flash});
}
