/*
 * Draws the loading card over the whole client area and, for a start-up step, presents it.
 * loadingStep draws at full alpha, presents, then pumps the events; whoever calls screenLoading
 * directly has to present the frame. The first draw starts the card's clock, and each draw moves
 * the shown progress one step towards loadingCard.target, which must be raised beforehand for the
 * bar to advance. Lengths are scaled by u, a 1080th of the height, and each alpha is multiplied by
 * a, so the card fades as one.
 */
#include "app/shell/loading_screen.h"

#include <cmath>

#include "app/frame_timing.h"
#include "app/run_state.h"
#include "app/shell/developer_runs.h"
#include "app/shell/globals.h"
#include "app/shell/loading_card.h"
#include "app/shell/shell.h"
#include "app/shell/subsystem_calls.h"
#include "app/startup_log.h"
#include "gfx/image_texture.h"
#include "race/race.h"
#include "ui/ui_shared.h"

namespace {
Vec4 rgb8(int r, int g, int b, float alpha) { return Vec4{float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, alpha}; }

const Vec4 kShadeRgb = rgb8(5, 10, 16, 1);

Vec4 withAlpha(Vec4 c, float alpha) {
    c.w = alpha;
    return c;
}

// Chosen once per run, at the first draw: the key art (when the update screen has not
// loaded one already) and the tip.
void chooseArtAndTip() {
    // Any value but -2 means the art was settled earlier. The tip then keeps its value, and while
    // that is -1 no tip line is drawn.
    if (keyArtImage != -2) return;
    uint64_t tick = uint64_t(nowSeconds() * 1000.0);
    keyArtImage = loadImageTexture(gfx, nightKeyArt(tick) ? "keyart_night.jpg" : "keyart_day.jpg");
    loadingCard.tip = tipForTick(tick);
}
}  // namespace

void screenLoading(const std::string& text, float a) {
    if (loadingCard.firstShown < 0) loadingCard.firstShown = nowSeconds();
    chooseArtAndTip();
    float W = float(gfx.clientW), H = float(gfx.clientH), u = H / 1080.0f;
    if (logoImage == -2) drawLogo(-9999, -9999, u);
    double t = nowSeconds() - loadingCard.firstShown;
    const Vec4 lime = rgb8(205, 255, 50, 1), white = rgb8(243, 246, 248, 1), shadow = rgb8(2, 6, 10, 1);

    gfx.drawRect(0, 0, W, H, rgb8(10, 17, 26, a));
    if (keyArtImage >= 0) {
        Box b = keyArtBox(t, W, H);
        gfx.drawImage(keyArtImage, b.x, b.y, b.w, b.h, a, true);
    }
    // The 96 bands darken from 58 % of the height to the bottom, alpha 0.05 to 0.85. Neighbours
    // floor the same edge formula, so they meet on whole pixels; a gap or overlap would show as a
    // line in the translucent shade.
    for (int i = 0; i < 96; ++i) {
        float y0 = std::floor((0.58f + 0.004375f * float(i)) * H), y1 = std::floor((0.58f + 0.004375f * float(i + 1)) * H);
        gfx.drawRect(0, y0, W, y1 - y0, withAlpha(kShadeRgb, (0.05f + 8.864267e-5f * float(i * i)) * a));
    }
    // 48 columns, each 16u wide, shade the top right corner, from alpha 0.22 at the screen's edge
    // down to 0 at k = 47.
    for (int k = 0; k < 48; ++k) {
        float x0 = std::floor(W - 16.0f * float(k + 1) * u), x1 = std::floor(W - 16.0f * float(k) * u);
        float f = 1.0f - float(k) / 47.0f;
        gfx.drawRect(x0, 0, x1 - x0, 300 * u, withAlpha(kShadeRgb, 0.22f * f * f * a));
    }
    gfx.drawRect(0, 0, W, 6 * u, withAlpha(lime, a));
    if (logoImage >= 0) {
        // The logo's right edge stays 64u from the side while its width shrinks from 660u to 620u
        // and its alpha rises from 0 to 1.
        float s = logoSlide(t);
        float lw = (620 + 40 * s) * u, lh = lw * 0.25875f;
        gfx.drawImage(logoImage, W - lw - 64 * u, 46 * u - 10 * s * u, lw, lh, (1 - s) * a, false);
    }
    gfx.drawText(64 * u, H - 222 * u, 22 * u, withAlpha(white, 0.72f * a), "SEASON 1   /   FROSTBITE CIRCUIT", 0, -0.08f);

    std::string status = loadingStatusText(text), dots(size_t(loadingDots(t)), '.');
    // The dots are a separate text placed by the returned width, so their changing number never
    // shifts the status. The shadow pass goes first, 4u right and down, to lie under the bright
    // one.
    float sw = gfx.drawText(68 * u, H - 188 * u, 72 * u, withAlpha(shadow, 0.55f * a), status, 0, -0.18f);
    gfx.drawText(68 * u + sw + 4 * u, H - 188 * u, 72 * u, withAlpha(shadow, 0.55f * a), dots, 0, -0.18f);
    float tw = gfx.drawText(64 * u, H - 192 * u, 72 * u, withAlpha(white, a), status, 0, -0.18f);
    gfx.drawText(64 * u + tw + 4 * u, H - 192 * u, 72 * u, withAlpha(lime, a), dots, 0, -0.18f);

    float p = loadingCard.shown = smoothProgress(loadingCard.shown, loadingCard.target);
    gfx.drawRect(64 * u, H - 74 * u, W - 128 * u, 10 * u, withAlpha(white, 0.14f * a));
    // The x where the fill ends: at 1920 x 1080 and p = 0.5 it is 64 + 0.5 * 1792 = 960.
    float f = 64 * u + p * (W - 128 * u);
    gfx.drawRect(64 * u, H - 74 * u, f - 64 * u, 10 * u, withAlpha(lime, a));
    const float gaps[3] = {6, 21, 36};
    for (int k = 0; k < 3; ++k) {
        float g = gaps[k];
        // A slanted mark too near the bar's end is left out; at 1920 x 1080 the third goes once f
        // reaches 1800, about 97 %.
        if (!(f + (g + 20) * u < W - 64 * u)) continue;
        gfx.drawQuad(f + g * u, H - 60 * u, f + (g + 8) * u, H - 78 * u, f + (g + 16) * u, H - 78 * u, f + (g + 8) * u,
                     H - 60 * u, withAlpha(lime, (0.8f - 0.25f * float(k)) * a));
    }
    char pct[16];
    std::snprintf(pct, sizeof pct, "%d%%", progressPercent(p));
    gfx.drawText(W - 64 * u, H - 184 * u, 44 * u, withAlpha(lime, a), pct, 2, -0.18f);

    if (loadingCard.tip >= 0) {
        std::string tip = loadingTip(loadingCard.tip, race.settings);
        gfx.drawText(W - 64 * u, H - 114 * u, 21 * u, withAlpha(white, 0.8f * a), tip, 2, -0.06f);
        // The tip is right-aligned, so its width is needed to put the label on its left.
        float tipW = gfx.textWidth(21 * u, tip);
        gfx.drawText(W - 64 * u - tipW - 14 * u, H - 114 * u, 21 * u, withAlpha(lime, a), "TIP", 2, -0.06f);
    }
}

void loadingStep(const std::string& text) {
    screenLoading(text, 1);
    if (loadShots && loadingCard.captures < kMaxLoadCaptures) {
        // Captures are numbered 0 to 399; later frames are presented without being saved.
        int n = loadingCard.captures++;
        gfx.present(buildCapturePath(exeFolder(), "load", n));
    } else {
        gfx.present();
    }
    pumpEvents();
}
