/*
 * Draws the layers behind the menus from back to front, so each one covers what was laid down
 * before it: tint, darkened bottom, slanted panel, stripes, lime edge, top bar, logo. The panel's
 * width comes from one helper that both the backdrop and the public edge function use, so content
 * placed against that edge follows the drawn slant. The logo picture is loaded on the first draw
 * and its handle kept in shared state, with drawn shapes as the fallback.
 */
#include "ui/menu_backdrop.h"

#include <algorithm>
#include <cmath>

#include "app/run_state.h"
#include "gfx/gfx.h"
#include "gfx/image_texture.h"
#include "ui/widget_draw.h"

namespace {
float panelWidth(const Gfx& g, float u) { return std::min(0.51f * float(g.clientW), 650 * u); }
}  // namespace

void menuBackdrop(float u) {
    Gfx* g = uiGfx();
    if (!g) return;
    float W = float(g->clientW), H = float(g->clientH);
    uiRect(0, 0, W, H, rgba(0x030911, 0.09f));
    // The bands run from 0.64 H to H, since 0.64 + 24 * 0.015 = 1. Neighbours floor the same
    // boundary, which leaves no gap or double-blended row between them.
    for (int i = 0; i < 24; ++i) {
        float y0 = std::floor((0.64f + 0.015f * float(i)) * H), y1 = std::floor((0.64f + 0.015f * float(i + 1)) * H);
        float t = float(i) / 23;
        uiRect(0, y0, W, y1 - y0, rgba(0x03070C, 0.6f * t * t));
    }
    float P = panelWidth(*g, u);
    for (int j = 0; j < 16; ++j) {
        float fj = float(j);
        float y0 = fj * H / 16, y1 = (fj + 1) * H / 16;
        float x0 = menuPanelEdge(u, y0), x1 = menuPanelEdge(u, y1);
        Vec4 c{0.053799022f - 0.0022058827f * fj, 0.1f - 0.0039215693f * fj, 0.150122553f - 0.00563725503f * fj,
               0.95f};
        uiQuad(0, y0, x0, y0, x1, y1, 0, y1, c);
    }
    // Stripes lean by the same 126u as the panel edge. With P = 650u the limit is 570u, so the
    // last one starts at 546u.
    for (int k = 40; k < 684 && float(k) * u <= P - 80 * u; k += 46) {
        float x = float(k) * u;
        uiQuad(x, 0, x + 1.5f * u, 0, x + 1.5f * u - 126 * u, H, x - 126 * u, H, rgba(kPaper, 0.018f));
    }
    for (int t = 0; t < 6; ++t) {
        float wt = float(2 + 5 * t) * u;
        uiQuad(P + 64 * u, 0, P + 64 * u + wt, 0, P - 62 * u + wt, H, P - 62 * u, H,
               rgba(kLime, 0.05f - 0.007f * float(t)));
    }
    uiQuad(P + 62 * u, 0, P + 65 * u, 0, P - 61 * u, H, P - 64 * u, H, rgba(kLime, 0.75f));
    uiRect(0, 0, W, 6 * u, rgba(kLime, 1));
    drawLogo(62 * u, 62 * u, 1.12f * u);
}

float menuPanelEdge(float u, float y) {
    Gfx* g = uiGfx();
    if (!g || g->clientH <= 0) return 0;
    return panelWidth(*g, u) + 64 * u - 126 * u * y / float(g->clientH);
}

void drawLogo(float x, float y, float s) {
    Gfx* g = uiGfx();
    if (!g) return;
    // -2 means the picture has not been asked for yet; another negative handle leads to the drawn
    // logo below.
    if (logoImage == -2) logoImage = loadImageTexture(*g, "logo.png");
    if (logoImage >= 0) {
        g->drawImage(logoImage, x - 14 * s, y - 26 * s, 360 * s, 93 * s, 1, false);
        return;
    }
    // Without the picture: three slanted bars and the two-word title.
    for (int k = 0; k < 3; ++k) {
        float o = 19 * float(k);
        uiQuad(x + o * s, y + 58 * s, x + (o + 23) * s, y + 9 * s, x + (o + 37) * s, y + 9 * s, x + (o + 14) * s,
               y + 58 * s, rgba(kLime, 1 - 0.23f * float(k)));
    }
    float kw = uiText(x + 85 * s, y - 3 * s, 68 * s, rgba(kPaper, 1), "KESTREL", 0, -0.18f);
    uiText(x + 85 * s + kw, y - 3 * s, 68 * s, rgba(kLime, 1), "VOX", 0, -0.18f);
}
