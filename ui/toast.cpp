// The toast: one line of text in a dark band near the foot of the screen, fading out over its
// last half second.
#include "gfx/gfx.h"
#include "race/race.h"
#include "ui/ui_shared.h"
#include "ui/widget_draw.h"

void drawToast() {
    Gfx* g = uiGfx();
    float age = race.now - toastTime;
    if (!g || toastText.empty() || !(age < 3.0f)) return;
    float h = float(g->clientH), u = h / 1080.0f, a = clamp((3 - age) * 2, 0.0f, 1.0f);
    float size = 28 * u, tw = g->textWidth(size, toastText);
    float x = float(g->clientW / 2) - tw / 2 - 24 * u;
    g->drawRect(x, h - 150 * u, tw + 48 * u, 52 * u, Vec4{10 / 255.0f, 17 / 255.0f, 26 / 255.0f, 0.85f * a});
    g->drawText(float(g->clientW) * 0.5f, h - 142 * u, size, Vec4{1, 1, 1, a}, toastText, 1, 0);
}
