// The celebration over the race after an offline win: a dimmed screen, turning light rays,
// the slanted CHAMPION banner with its "#1" badge, the race's figures, confetti, and the
// prompt to go on to the results. Its clock is the race's winTime.
#include "ui/finish_card.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/random.h"
#include "gfx/gfx.h"
#include "race/race.h"
#include "ui/screens.h"
#include "ui/text_format.h"
#include "ui/ui_shared.h"
#include "ui/ui_state.h"
#include "ui/widget_draw.h"
#include "ui/widgets.h"

namespace {
// The card is redrawn whole each frame from race.winTime, and the confetti is the only thing it
// keeps between frames. screenFinish works out the banner's scale, fades and edges once, then
// hands them to the drawing functions, which run from back to front: dimming, rays, plates, sweep,
// badge, title, figures, confetti, then flash or prompt. A part turns the clock into an opacity or
// offset with a clamped ramp from its own start time, and the shared factor out fades the card
// away at the end.
constexpr uint32_t kConfettiColours[6] = {kLime, 0xFFC653, 0xFF4E38, kPaper, 0x4FD4FF, kLime};

float unit01(float t) { return clamp(t, 0, 1); }
float cube(float x) { return x * x * x; }
// Each call advances the shared random engine.
float draw01() { return unitFromDraw(gameRng()()); }

// The factor s scales the banner and a is its opacity, with the closing fade already multiplied
// in. That fade is also kept alone in out, for parts such as the badge and title that fade in on
// their own timing.
struct Banner {
    float s = 1, a = 1, out = 1;
    float cx = 0, cy = 0, left = 0, right = 0, top = 0, bottom = 0, skew = 0;
};

struct StatCell {
    std::string label, value;
    uint32_t colour;
};

void sunburstRays(const Banner& b, float t, float W, float H) {
    Gfx* g = uiGfx();
    // Two ramps multiply for a soft start: at t = 0.15 they give 0.5 * 0.25 = 0.125, and both are
    // full from 0.6 s. The longer window side is enough reach, since the farthest corner from the
    // centre at (W / 2, 0.4 H) is at most about 0.78 of it away.
    float reach = std::max(W, H), fade = std::min(t / 0.3f, 1.0f) * b.out * std::min(t / 0.6f, 1.0f);
    for (int i = 0; i < 28; ++i) {
        float a = kTwoPi * float(i) / 28 + 0.12f * t;
        Vec4 c = i % 2 == 0 ? rgba(kLime, 0.032f * fade) : rgba(kPaper, 0.018f * fade);
        g->drawTriangle(W / 2, 0.4f * H, W / 2 + reach * std::cos(a - 0.03f), 0.4f * H + reach * std::sin(a - 0.03f),
                        W / 2 + reach * std::cos(a + 0.03f), 0.4f * H + reach * std::sin(a + 0.03f), c);
    }
}

void plates(const Banner& b, float u) {
    float s = b.s, a = b.a, sk = b.skew;
    // The shadow, lime and pale plates go down first at different offsets, so the dark body drawn
    // next leaves only their edges showing.
    skewQuad(b.left + 16 * u, b.right + 16 * u, b.top + 20 * u, b.bottom + 20 * u, sk, rgba(0x000000, 0.45f * a));
    skewQuad(b.left - 14 * u * s, b.right + 22 * u * s, b.top + 12 * u * s, b.bottom + 16 * u * s, sk, rgba(kLime, a));
    skewQuad(b.left - 24 * u * s, b.right + 4 * u * s, b.top - 12 * u * s, b.bottom - 6 * u * s, sk,
             rgba(kPaper, 0.35f * a));
    // Twelve flat strips make the vertical gradient. Their side offset runs from +sk at the top to
    // -sk at the bottom, for example 0.5 sk at j = 3, so the strips follow the same slant as
    // skewQuad.
    for (int j = 0; j < 12; ++j) {
        float y0 = b.top + (b.bottom - b.top) * float(j) / 12, y1 = b.top + (b.bottom - b.top) * float(j + 1) / 12;
        float o0 = (1 - float(j) / 6) * sk, o1 = (1 - float(j + 1) / 6) * sk;
        uiQuad(b.left + o0, y0, b.right + o0, y0, b.right + o1, y1, b.left + o1, y1,
               mixRgb(0x1D3550, kInk, (float(j) + 0.5f) / 12, a));
    }
    for (int i = 0; i < 22; ++i) {
        float x = b.left + float(330 + 40 * i) * u * s;
        // Everything here scales with u * s, so the stop comes at the same stripe at any size: the
        // limit is 1180 - 60 = 1120, stripe 19 starts at 1090 and stripe 20 at 1130 is dropped.
        if (x > b.right - sk) break;
        uiQuad(x + sk, b.top, x + sk + 10 * u * s, b.top, x - sk - 20 * u * s, b.bottom, x - sk - 30 * u * s, b.bottom,
               rgba(0xFFFFFF, 0.03f * a));
    }
    uiQuad(b.left + sk, b.top, b.right + sk, b.top, b.right + sk - 1.2f * u, b.top + 5 * u, b.left + sk - 1.2f * u,
           b.top + 5 * u, rgba(kLime, a));
}

void lightSweep(const Banner& b, float t, float u) {
    if (!(t > 0.5f && t < 1.4f)) return;
    // p runs from 0 to 1 in 0.9 s. The sine of the opacity makes the streak appear and vanish at
    // zero, with its peak of 0.16 at t = 0.95.
    float p = (t - 0.5f) / 0.9f;
    float c = b.left + 300 * u + (1180 * u * b.s - 400 * u) * p;
    uiQuad(c + b.skew, b.top, c + b.skew + 70 * u, b.top, c - b.skew + 30 * u, b.bottom, c - b.skew - 40 * u, b.bottom,
           rgba(0xFFFFFF, 0.16f * std::sin(kPi * p) * b.a));
}

void badge(const Banner& b, float t, float u) {
    if (t < 0.12f) return;
    float q = unit01((t - 0.12f) / 0.32f);
    // The badge shrinks into place from 1.7 times its size. The overshoot of the easing takes it
    // briefly down to about 0.915 before it settles at 1.
    float sc = 1.7f - 0.7f * easeOutBack(q);
    float ba = unit01((t - 0.12f) * 12.5f) * b.out;
    if (!(ba > 0)) return;
    // At full size the badge is 296 units high against the banner's 250, so it stands out 23 above
    // and below.
    float s = b.s, bx = b.left + 150 * u * s, hw = 150 * u * s * sc, hh = (46 * u * s + 250 * u * s) * sc / 2;
    float sk = 60 * u * s * sc, top = b.cy - hh, bottom = b.cy + hh;
    skewQuad(bx - hw + 10 * u, bx + hw + 10 * u, top + 12 * u, bottom + 12 * u, sk, rgba(0x000000, 0.4f * ba));
    for (int j = 0; j < 8; ++j) {
        float y0 = top + (bottom - top) * float(j) / 8, y1 = top + (bottom - top) * float(j + 1) / 8;
        float o0 = (1 - float(j) / 4) * sk, o1 = (1 - float(j + 1) / 4) * sk;
        uiQuad(bx - hw + o0, y0, bx + hw + o0, y0, bx + hw + o1, y1, bx - hw + o1, y1,
               mixRgb(0xE6FF7A, 0xA8D81C, (float(j) + 0.5f) / 8, ba));
    }
    // The side offset 5 units below the top edge, on the same line from +sk to -sk, so the
    // highlight keeps the slant. At full size it is 60 - 2 * 60 * 5 / 296, about 57.97.
    float o5 = sk - 2 * sk * 5 * u / (bottom - top);
    uiQuad(bx - hw + sk, top, bx + hw + sk, top, bx + hw + o5, top + 5 * u, bx - hw + o5, top + 5 * u,
           rgba(0xFFFFFF, 0.6f * ba));
    float size = 200 * u * s * sc;
    uiText(bx + 6 * u, b.cy - 0.62f * size, size, rgba(kInk, ba), "#1", 1, -0.12f);
}

void title(const Banner& b, float t, float u) {
    if (t < 0.28f) return;
    float s = b.s;
    // The title slides in from 140 units to the right over 0.4 s and slows as it arrives: halfway,
    // at t = 0.48, only an eighth of the way, 17.5 units, is left.
    float xt = b.left + 340 * u * s + 140 * u * cube(1 - unit01((t - 0.28f) * 2.5f));
    float ta = unit01((t - 0.28f) / 0.15f) * b.out;
    uiText(xt + 8 * u * s, b.top + 24 * u * s, 50 * u * s, rgba(kLime, ta), "KESTRELVOX", 0, -0.06f);
    // The word shrinks to stay clear of the banner's right end.
    float full = 150 * u * s, room = b.right - 60 * u * s - xt;
    // The size is scaled by room over measured width and never raised above full: a word 800 wide
    // in a room of 600 gets 0.75 of it. The floor of 1 prevents a division by zero.
    float f = std::min(full, full * room / std::max(uiTextWidth(full, "CHAMPION"), 1.0f));
    uiText(xt + 4 * u, b.top + 78 * u * s + 3 * u, f, rgba(0x000000, 0.35f * ta), "CHAMPION", 0, -0.1f);
    uiText(xt, b.top + 78 * u * s, f, rgba(kPaper, ta), "CHAMPION", 0, -0.1f);
}

void statCells(const Banner& b, float t, float u, float W) {
    std::vector<StatCell> cells = {{"RACE TIME", lapTimeText(race.raceClock), kPaper},
                                   {"TAKEDOWNS", std::to_string(race.player ? race.player->takedowns : 0), kPaper}};
    // A best lap of 1e8 or more counts as none set, and its cell is left out. The row is centred
    // from the number of cells that remain.
    if (race.bestLap < 1e8f) cells.push_back({"BEST LAP", lapTimeText(race.bestLap), kPaper});
    if (race.careerEvent >= 0 && race.careerPrize > 0)
        cells.push_back({"PRIZE", "+" + moneyText(race.careerPrize), 0xFFC653});
    float n = float(cells.size());
    // Cells are 250 wide with gaps of 16, so three take 782 units and start 391 left of the
    // centre.
    float x0 = W / 2 - (n * 250 * u + (n - 1) * 16 * u) / 2;
    for (size_t i = 0; i < cells.size(); ++i) {
        // Each cell starts 0.1 s after the one before it, fades in over 0.2 s and rises 30 units
        // over 0.35 s.
        float start = 0.95f + 0.1f * float(i);
        float ca = unit01((t - start) * 5) * b.out;
        if (!(ca > 0)) continue;
        float e = unit01((t - start) / 0.35f);
        float x = x0 + float(i) * (250 + 16) * u, y = b.bottom + 70 * u + 30 * u * cube(1 - e);
        cutCornerRect(x, y, 250 * u, 84 * u, 12 * u, Vec4{8 / 255.0f, 17 / 255.0f, 26 / 255.0f, 0.9f * ca});
        uiRect(x, y, 250 * u, 3 * u, rgba(kLime, ca));
        uiText(x + 20 * u, y + 14 * u, 15 * u, rgba(kPaper, 0.55f * ca), cells[i].label, 0, -0.02f);
        uiText(x + 18 * u, y + 34 * u, 36 * u, rgba(cells[i].colour, ca), cells[i].value, 0, -0.06f);
    }
}

void confetti(float t, float u, float H, float out) {
    if (!(t > 0.62f)) return;
    float tau = t - 0.62f;
    for (const ConfettiPiece& p : ui.confetti.pieces) {
        // Positions come straight from the elapsed time and the piece's stored values, so nothing
        // is updated per frame and the motion doesn't depend on the frame rate.
        float y = p.y + tau * p.fallSpeed;
        if (y < -30 * u || y > H + 30 * u) continue;
        float x = p.x + p.swayAmplitude * std::sin(tau * p.swayFrequency + p.swayPhase);
        float angle = p.spinPhase + tau * p.spinRate;
        // This is half the visible width as a share of the piece's width. It swings between 0.125
        // and 0.5, so a piece seems to tumble between a quarter of its width and all of it.
        float flutter = 0.125f + 0.375f * std::fabs(std::sin(2 * tau * p.swayFrequency + p.swayPhase));
        // (ax, ay) is half the length along the piece's angle and (bx, by) half the width at right
        // angles to it; the corners are their four sums and differences.
        float ax = std::cos(angle) * p.length / 2, ay = std::sin(angle) * p.length / 2;
        float bx = -std::sin(angle) * flutter * p.width, by = std::cos(angle) * flutter * p.width;
        uiQuad(x - ax - bx, y - ay - by, x + ax - bx, y + ay - by, x + ax + bx, y + ay + by, x - ax + bx, y - ay + by,
               rgba(p.colour, 0.95f * out));
    }
}

void flashOrPrompt(float t, float u, float W, float H, float out) {
    if (t < 0.35f) {
        // The white fades from 0.5 to exactly 0 at t = 0.35, where the branch ends, so the opacity
        // can't go negative.
        uiRect(0, 0, W, H, rgba(0xFFFFFF, 0.5f - t / 0.7f));
        return;
    }
    if (!(t > 1.4f)) return;
    // The pulse moves between 0.2 and 1, eased in over the first third of a second.
    float pulse = (0.6f + 0.4f * std::sin(4 * t)) * out * std::min((t - 1.4f) * 3, 1.0f);
    float cw = keyChip(W / 2 - 150 * u, H - 110 * u, 30 * u, "ENTER", pulse, 0);
    uiText(W / 2 - 150 * u + cw + 12 * u, H - 106 * u, 21 * u, rgba(kPaper, pulse), "CONTINUE TO RESULTS", 0, -0.03f);
}
}  // namespace

float easeOutBack(float t) {
    // The clamp lets callers pass times past the end, where the result stays 1. At t = 0 the terms
    // give 1 - 2.9 + 1.9 = 0.
    float x = clamp(t, 0, 1) - 1;
    return 1 + 2.9f * x * x * x + 1.9f * x * x;
}

void skewQuad(float x0, float x1, float yTop, float yBottom, float skew, const Vec4& col) {
    uiQuad(x0 + skew, yTop, x1 + skew, yTop, x1 - skew, yBottom, x0 - skew, yBottom, col);
}

void fillConfetti(float W, float H, float u) {
    for (ConfettiPiece& p : ui.confetti.pieces) {
        p.x = draw01() * W;
        // Pieces start between 20 units and 0.7 H + 20 units above the window, so they fall into
        // view spread over time.
        p.y = -draw01() * 0.7f * H - 20 * u;
        p.fallSpeed = (200 + 260 * draw01()) * u;
        p.swayAmplitude = (20 + 60 * draw01()) * u;
        p.swayFrequency = 1 + 3 * draw01();
        p.swayPhase = kTwoPi * draw01();
        p.spinPhase = kTwoPi * draw01();
        p.spinRate = 12 * draw01() - 6;
        p.length = (7 + 9 * draw01()) * u;
        p.width = (4 + 5 * draw01()) * u;
        // The min keeps a draw of exactly 1 from giving index 6. Lime is in the list twice, so
        // about a third of the pieces get it.
        p.colour = kConfettiColours[std::min(int(6 * draw01()), 5)];
    }
    ui.confetti.spawned = true;
}

void screenFinish() {
    Gfx* g = uiGfx();
    if (!g) return;
    float u = uiUnit(), W = float(g->clientW), H = float(g->clientH);
    float t = race.winTime;
    FinishConfetti& c = ui.confetti;
    // A new win starts the card clock again below the last frame's value.
    if (!c.spawned || t < c.lastTime) fillConfetti(W, H, u);
    // Stored on each frame so that a backward step of the clock, say from 6.2 to 0.1, triggers a
    // refill for the next win.
    c.lastTime = t;

    Banner b;
    // The fade-out runs from 4.8 to 5.4 s; at 5.1 out is 0.5.
    b.out = 1 - unit01((t - 4.8f) / 0.6f);
    // The banner grows from 0.35 to 1 in 0.42 s and overshoots to about 1.08 on the way.
    b.s = 0.35f + 0.65f * easeOutBack(t / 0.42f);
    b.a = std::min(10 * t, 1.0f) * b.out;
    // A shake that begins at 0.66 s and dies away fast: its reach of 11 units is down to about 4.5
    // after 0.1 s. It enters through the centre, from which the edges below are derived, so the
    // parts placed by them shake together.
    float k = t <= 0.66f ? 0.0f : 11 * u * std::exp(-9 * (t - 0.66f)) * std::sin(90 * t);
    b.cx = W / 2 + k;
    b.cy = 0.4f * H + 0.4f * k;
    b.left = b.cx - 590 * u * b.s;
    b.right = b.cx + 590 * u * b.s;
    b.top = b.cy - 125 * u * b.s;
    b.bottom = b.cy + 125 * u * b.s;
    b.skew = 60 * u * b.s;

    uiRect(0, 0, W, H, Vec4{3 / 255.0f, 7 / 255.0f, 12 / 255.0f, 0.58f * std::min(t / 0.3f, 1.0f) * b.out});
    sunburstRays(b, t, W, H);
    plates(b, u);
    lightSweep(b, t, u);
    badge(b, t, u);
    title(b, t, u);
    statCells(b, t, u, W);
    confetti(t, u, H, b.out);
    flashOrPrompt(t, u, W, H, b.out);
}
