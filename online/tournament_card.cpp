/*
 * Paints a card in layers, each over the last: two theme gradients, then either the art or a large
 * initial. It needs a current Gfx and keeps no state between frames.
 */
#include "online/tournament_card.h"

#include <algorithm>

#include "gfx/gfx.h"
#include "online/art_cache.h"
#include "online/tournament.h"
#include "ui/ui_shared.h"
#include "ui/widget_draw.h"

void drawEventCard(const Tournament& t, float x, float y, float w, float h) {
    Gfx* g = uiGfx();
    if (!g) return;
    gradientBands(x, y, w, h, t.theme[0], 1, 1, 2);
    gradientBands(x, y, w, h, t.theme[2], 0.15f, 0.95f, 32);
    int art = tournamentArt(t, "art");
    if (art >= 0) {
        g->drawImage(art, x, y, w, h, 1, true);
        return;
    }
    // substr(0, 1) below needs a first byte to show.
    if (t.name.empty()) return;
    uiText(x + w / 2, y + 0.3f * h, 0.42f * std::min(w, h), rgba(t.theme[1], 0.35f), t.name.substr(0, 1), 1, -0.2f);
}
