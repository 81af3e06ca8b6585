/*
 * Draws a list of option rows and handles their input in the same pass, so layout and hit tests
 * share the same numbers. For each visible row the list works out the fade, slide and hover, fills
 * a frame with the geometry, picks a control from the option texts and hands the frame over. The
 * control reads the mouse, animates under keys derived from the row, and reports a choice through
 * the frame, which calls the row's callback. The slider being dragged, the accent, the hovered
 * label and the sheen's clock are globals that outlive a call.
 */
#include "ui/option_rows.h"

#include <algorithm>
#include <cmath>

#include "app/input.h"
#include "app/run_state.h"
#include "ui/ui_shared.h"
#include "ui/widget_draw.h"

uint32_t uiAccent = kLime;
WidgetId optionDrag = 0;
const char* hoveredOptionLabel = nullptr;
float optionClock = 0;

namespace {
constexpr float kFullCircle = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;

Vec4 accent(float a) { return rgba(uiAccent, a); }

// One row as its control sees it.
struct RowFrame {
    OptionRow& row;
    float u, y, m, a, hv;
    float cx, cw, cy, ch, ts;
    int32_t K, count;
    int32_t keyX, keyY;
    bool changed = false;

    // k separates the animated values of one row, such as 3 for its hover and 8 for the slider's
    // knob. Two values of a row under the same k would share one animation.
    WidgetId id(uint32_t k) const { return widgetKey(keyX, keyY, k * kSaltStep); }
    // The callback may be empty; the row is still reported as changed.
    void change(int value) {
        if (row.onChange) row.onChange(value);
        changed = true;
    }
};

void drawSwitch(RowFrame& r, float x, bool hovered) {
    float u = r.u, a = r.a;
    float sh = std::min(36 * u, r.ch);
    // The switch is 2.1 sh wide: two round ends of half a height each and a straight part of 1.1
    // sh, which is also how far the knob travels.
    float sl = r.cx + r.cw - 2.1f * sh, sy = r.y + (r.m - sh) / 2, rad = sh / 2;
    float lx = sl + rad, rx = r.cx + r.cw - rad, mid = sy + rad, straight = 1.1f * sh;
    // p glides between 0 and 1 behind the real index and drives the glow, colours and knob, while
    // the ON or OFF text follows the index at once.
    float p = anim(r.id(4), float(r.K), 16);
    if (p > 0.01f) {
        Vec4 glow = accent(0.16f * p * a);
        arc(lx, mid, rad, rad + 7 * u, kHalfPi, 3 * kHalfPi, glow, 16);
        arc(rx, mid, rad, rad + 7 * u, -kHalfPi, kHalfPi, glow, 16);
        uiRect(lx, sy - 7 * u, straight, 7 * u, glow);
        uiRect(lx, sy + sh, straight, 7 * u, glow);
    }
    Vec4 trackCol = rgba(mixPacked(0x223040, uiAccent, p), a);
    uiRect(lx, sy, straight, sh, trackCol);
    arc(lx, mid, 0, rad, kHalfPi, 3 * kHalfPi, trackCol, 18);
    arc(rx, mid, 0, rad, -kHalfPi, kHalfPi, trackCol, 18);
    float kx = lx + straight * p, kr = rad - 4 * u + 1.5f * u * r.hv;
    arc(kx, mid + 2 * u, 0, kr, 0, kFullCircle, Vec4{0, 0, 0, 0.32f * a}, 24);
    arc(kx, mid, 0, kr, 0, kFullCircle, mixRgb(0xC9D3DB, 0xFFFFFF, p, a), 24);
    arc(kx, mid, 0, 0.38f * kr, 0, kFullCircle, mixRgb(0x8A96A2, uiAccent, p, a), 16);
    float ty = r.y + (r.m - 1.2f * r.ts) / 2;
    if (r.K == 1) uiText(sl - 18 * u, ty, r.ts, accent(a), "ON", 2, -0.04f);
    else uiText(sl - 18 * u, ty, r.ts, rgba(kPaper, 0.4f * a), "OFF", 2, -0.04f);
    uiSound(x + 36 * u, r.y, hovered);
    // hovered is that of the whole row, so a click on the label flips the switch too.
    if (hovered && input.clicked) r.change(1 - r.K);
}

void drawSlider(RowFrame& r) {
    float u = r.u, a = r.a;
    float tl = r.cw - 92 * u, ty = r.y + r.m / 2 - 4 * u;
    WidgetId knob = r.id(8);
    bool inZone = a > 0.85f && mouseIn(r.cx - 12 * u, r.y, tl + 24 * u, r.m);
    // A press in the zone claims the drag, which then follows the mouse outside the row until
    // optionRows sees the button up.
    if (inZone && input.clicked) optionDrag = knob;
    if (optionDrag == knob && tl > 0) {
        // Rounds to the nearest of eleven steps: on a 300 px track, a mouse 100 px from the left
        // gives 3.33 and so 3. Clamping holds the ends when the mouse goes past them.
        int value = int(std::lround(clamp((input.mouseX - r.cx) / tl * 10, 0.0f, 10.0f)));
        // The callback runs only when the step changes, not on each frame of a drag. r.K is
        // updated as well so the knob, ticks and text show the new value in this frame.
        if (value != r.K) {
            r.change(value);
            r.K = value;
        }
    }
    float kp = anim(knob, float(r.K) * 0.1f, 22);
    float g = anim(r.id(9), inZone || optionDrag == knob ? 1.0f : 0.0f, 16);
    uiRect(r.cx, ty, tl, 8 * u, Vec4{1, 1, 1, 0.08f * a});
    gradientRect(r.cx, ty, kp * tl, 8 * u, accent(0.35f * a), accent(a), 12);
    uiRect(r.cx, ty - 3 * u, kp * tl, 14 * u, accent(0.08f * a));
    for (int j = 0; j <= 10; ++j) {
        float th = (j % 5 == 0) ? 8 * u : 4 * u;
        uiRect(r.cx + float(j) * tl / 10 - 0.5f * u, ty + 13 * u, u, th, rgba(kPaper, (j > r.K ? 0.15f : 0.4f) * a));
    }
    float kx = r.cx + kp * tl, ky = ty + 4 * u;
    arc(kx, ky, 0, (18 + 3 * g) * u, 0, kFullCircle, accent(0.14f * (1 + g) * a), 28);
    arc(kx, ky, 0, (11 + 3 * g) * u, 0, kFullCircle, Vec4{1, 1, 1, a}, 28);
    arc(kx, ky, 0, 0.45f * (11 + 3 * g) * u, 0, kFullCircle, accent(a), 18);
    uiText(r.cx + r.cw, r.y + (r.m - 28.8f * u) / 2, 24 * u, accent(a), r.row.options[size_t(r.K)], 2, -0.04f);
}

bool arrowButton(RowFrame& r, float bx, bool right) {
    float u = r.u, a = r.a;
    bool hovered = a > 0.85f && mouseIn(bx, r.cy, 48 * u, r.ch);
    float f = anim(r.id(30 + (right ? 1 : 0)), hovered ? 1.0f : 0.0f, 18);
    cutCornerRect(bx, r.cy, 48 * u, r.ch, 8 * u, rgba(mixPacked(0x101C27, uiAccent, f), 0.95f * a));
    // The arrow switches to the dark colour halfway through the hover fade, when the button behind
    // it has turned mostly accent.
    Vec4 col = rgba(f > 0.5f ? kInk : uiAccent, a);
    float ax = bx + 24 * u, ay = r.cy + r.ch / 2, D = 0.36f * r.ch, s = 4 * u;
    if (right) {
        chevron(ax - 0.2f * D, ay - D / 2, D, s, col);
    } else {
        uiQuad(ax + D / 4, ay - D / 2, ax + D / 4 + s, ay - D / 2, ax - D / 4 + s, ay, ax - D / 4, ay, col);
        uiQuad(ax - D / 4, ay, ax - D / 4 + s, ay, ax + D / 4 + s, ay + D / 2, ax + D / 4, ay + D / 2, col);
    }
    uiSound(bx, r.cy, hovered);
    return hovered && input.clicked;
}

void drawCycler(RowFrame& r) {
    float u = r.u, a = r.a;
    // Adding count before the remainder keeps stepping back from 0 in range: with 4 options it
    // gives 3.
    if (arrowButton(r, r.cx, false)) r.change((r.count + r.K - 1) % r.count);
    if (arrowButton(r, r.cx + r.cw - 48 * u, true)) r.change((r.K + 1) % r.count);
    cutCornerRect(r.cx + 54 * u, r.cy, r.cw - 108 * u, r.ch, 8 * u, rgba(0x060C12, 0.85f * a));
    float s = anim(r.id(11), float(r.K), 14);
    // After a step the text starts up to 40u to one side at a fifth of its opacity, then settles
    // as s catches up. The clamp also bounds a wrap from last to first.
    float d = clamp(float(r.K) - s, -1.0f, 1.0f);
    uiText(r.cx + 54 * u + (r.cw - 108 * u) / 2 + 40 * u * d, r.cy + (r.ch - 27.6f * u) / 2 - 3 * u, 23 * u,
           accent((1 - 0.8f * std::fabs(d)) * a), r.row.options[size_t(r.K)], 1, -0.04f);
    // Above 12 options the position marks are left out.
    if (r.count > 12) return;
    float bp = (r.cw - 138 * u) / float(r.count);
    for (int j = 0; j < r.count; ++j) {
        // Two neighbouring marks share the highlight while s moves: at 2.25, mark 2 has 0.75 and
        // mark 3 has 0.25.
        float q = clamp(1 - std::fabs(s - float(j)), 0.0f, 1.0f);
        uiRect(r.cx + 69 * u + float(j) * bp, r.cy + r.ch - 7 * u, bp - 3 * u, (2 + q) * u,
               rgba(q > 0.5f ? uiAccent : 0xFFFFFFu, (0.12f + 0.8f * q) * a));
    }
}

void drawSegments(RowFrame& r) {
    float u = r.u, a = r.a, cx = r.cx, cy = r.cy, ch = r.ch;
    float pw = r.cw / float(r.count);
    cutCornerRect(cx, cy, r.cw, ch, 8 * u, rgba(0x060C12, 0.85f * a));
    uiRect(cx, cy, r.cw, u, Vec4{1, 1, 1, 0.06f * a});
    float q = anim(r.id(10), float(r.K), 15);
    cutCornerRect(cx + q * pw - 3 * u, cy - 3 * u, pw + 6 * u, ch + 6 * u, 8 * u, accent(0.18f * a));
    cutCornerRect(cx + q * pw + 2 * u, cy + 2 * u, pw - 4 * u, ch - 4 * u, 6.4f * u, accent(a));
    uiRect(cx + q * pw + 2 * u, cy + 2 * u, pw - 4 * u, 2 * u, Vec4{1, 1, 1, 0.55f * a});
    // The choice is kept until the loop ends, so the callback runs after the last use of the row's
    // options here.
    int chosen = -1;
    for (int j = 0; j < r.count; ++j) {
        float sj = cx + float(j) * pw;
        bool hovered = a > 0.85f && mouseIn(sj, cy, pw, ch);
        float h = anim(r.id(uint32_t(20 + j)), hovered && j != r.K ? 1.0f : 0.0f, 20);
        if (h > 0.01f) cutCornerRect(sj + 2 * u, cy + 2 * u, pw - 4 * u, ch - 4 * u, 6.4f * u, accent(0.14f * h * a));
        // A divider is hidden while the sliding highlight is within 0.9 of a segment of either
        // neighbour.
        if (j > 0 && std::fabs(q - float(j)) > 0.9f && std::fabs(q - float(j - 1)) > 0.9f)
            uiRect(sj, cy + 0.28f * ch, u, 0.44f * ch, Vec4{1, 1, 1, 0.1f * a});
        // The text darkens as the highlight arrives: c is 1 right under it and 0 from 0.625 of a
        // segment away.
        float c = clamp(1 - 1.6f * std::fabs(q - float(j)), 0.0f, 1.0f);
        Vec4 col{0.95294124f - 0.91372555f * c, 0.96470594f - 0.8980393f * c, 0.9725491f - 0.8705883f * c,
                 (0.55f + 0.3f * h + 0.45f * c) * a};
        uiText(sj + pw / 2, cy + (ch - 1.2f * r.ts) / 2, r.ts, col, r.row.options[size_t(j)], 1, -0.04f);
        uiSound(sj, cy, hovered);
        if (hovered && input.clicked && j != r.K) chosen = j;
    }
    if (chosen >= 0) r.change(chosen);
}
}  // namespace

// The tests run from the most specific to the most general, so an Off/On pair never becomes two
// segments. Five options on a 440u control get 88u each, which leaves 72u for the widest text;
// anything wider falls back to the cycler.
OptionKind optionKind(const std::vector<std::string>& options, float textSize, float segmentWidth) {
    if (options.size() == 2 && options[0] == "Off" && options[1] == "On") return OptionKind::Switch;
    if (options.size() == 11 && options.back() == "100%") return OptionKind::Slider;
    if (options.size() > 5) return OptionKind::Cycler;
    float widest = 0;
    for (const std::string& o : options) widest = std::max(widest, uiTextWidth(textSize, o));
    return 16 * uiUnit() + widest <= segmentWidth ? OptionKind::Segments : OptionKind::Cycler;
}

bool optionRows(std::vector<OptionRow>& rows, float x, float y, float w, float rowHeight, float clipTop,
                float clipBottom, float t) {
    float u = uiUnit();
    // Cleared before any row runs, so a drag ends in the frame the button is up.
    if (!input.mouseDown) optionDrag = 0;
    float cw = std::min(0.44f * w, 440 * u);
    bool changed = false;
    int32_t keyX = int32_t(uint32_t(std::llround(x + 0.37f * w)));
    for (size_t i = 0; i < rows.size(); ++i) {
        OptionRow& row = rows[i];
        float fi = float(i);
        float ry = y + fi * rowHeight * u;
        float m = (rowHeight - 8) * u;
        // Each row starts 0.035 s after the one above: row 3 begins at 0.105 s and is in place at
        // 0.525 s.
        float e = uiNoAnimation ? 1.0f : easeOut((t - 0.035f * fi) / 0.42f);
        float sx = (1 - e) * 70 * u;
        // The fade takes 0.8 of a row's height at either clip edge: for a 50 px row with 20 px
        // left above the bottom edge, v is 20 / 40 = 0.5.
        float v = clamp(std::min((clipBottom - ry) / (0.8f * m), (ry + m - clipTop) / (0.8f * m)), 0.0f, 1.0f);
        float a = e * v;
        // A row this faint is skipped whole, input included. Controls ask for more than 0.85
        // before they react to the mouse, so a half-faded row can't be clicked.
        if (!(a > 0.01f)) continue;
        // The key uses the list's length and the row's index, not its height on the screen, so
        // scrolling doesn't restart its animations. Row 2 of 6 gives 55888.
        int32_t keyY = int32_t(uint32_t(std::llround(double(rows.size()) * 977 + double(i) * 13 + 50000)));
        // Filled by position, so the values must keep the order of RowFrame's fields. The zeros
        // are set further down, before a control draws.
        RowFrame r{row, u, ry, m, a, 0, 0, cw, 0, 0, 0, 0, 0, keyX, keyY};
        bool hovered = a > 0.85f && mouseIn(x + 36 * u, ry, w - 72 * u, m);
        // Only the pointer is kept, so the label's text must outlive this call.
        if (hovered) hoveredOptionLabel = row.label;
        float hv = anim(r.id(3), hovered ? 1.0f : 0.0f, 16);
        r.hv = hv;
        float bx = x + 36 * u + sx, bw = w - 72 * u;
        cutCornerRect(bx, ry, bw, m, 10 * u,
                      Vec4{0.04705883f + 0.035294116f * hv, 0.08627451f + 0.050980397f * hv,
                           0.1254902f + 0.06666668f * hv, (0.62f + 0.2f * hv) * a});
        gradientRect(bx, ry, (0.2f + 0.6f * hv) * bw, m - 10 * u, accent((0.05f + 0.14f * hv) * a), accent(0), 12);
        uiRect(bx, ry, 3 * u * (1 + hv), m - 10 * u, rgba(hv > 0.05f ? uiAccent : 0x2C3A48u, (0.7f + 0.3f * hv) * a));
        uiRect(bx, ry, bw, u, Vec4{1, 1, 1, 0.05f * (1 + hv) * a});
        if (hv > 0.02f) {
            // The sheen is a 160u band that crosses the row and starts again. Its ends are cut to
            // the row, and nothing is drawn when no width is left.
            float k = std::fmod(optionClock * 520 * u, 160 * u + bw) + bx;
            float k0 = std::max(k - 160 * u, bx), k1 = std::min(k, bx + bw);
            if (k1 > k0) {
                float half = (k1 - k0) / 2;
                Vec4 clear{1, 1, 1, 0}, bright{1, 1, 1, 0.045f * hv * a};
                gradientRect(k0, ry, half, m - 10 * u, clear, bright, 12);
                gradientRect(k0 + half, ry, half, m - 10 * u, bright, clear, 12);
            }
        }
        const char* label = row.label ? row.label : "";
        r.cx = x + w - 48 * u - cw + sx;
        // In a narrow window the label shrinks to end short of its control.
        float ls = fitTextSize(std::min(0.42f * rowHeight, 29.0f) * u, label, r.cx - 24 * u - (bx + 34 * u));
        float labelTop = ry + (m - 1.25f * ls) / 2;
        uiText(bx + 26 * u + 8 * u * hv, labelTop, ls, rgba(kPaper, (row.enabled ? 0.86f + 0.14f * hv : 0.35f) * a),
               label, 0, -0.02f);
        r.count = int32_t(row.options.size());
        // This must come before the clamp below, whose upper bound would otherwise be -1.
        if (r.count == 0) continue;  // nothing to choose from: no control
        r.K = std::clamp(row.index, 0, r.count - 1);
        r.ch = std::min(m - 14 * u, 46 * u);
        r.cy = ry + (m - r.ch) / 2;
        r.ts = std::min(r.ch / 2, 20 * u);
        // A disabled row shows a dash and never reaches a control, so its callback can't run.
        if (!row.enabled) {
            uiText(r.cx + cw / 2, labelTop, ls, rgba(kPaper, 0.3f * a), "-", 1, 0);
            continue;
        }
        switch (optionKind(row.options, r.ts, cw / float(r.count))) {
        case OptionKind::Switch: drawSwitch(r, x, hovered); break;
        case OptionKind::Slider: drawSlider(r); break;
        case OptionKind::Cycler: drawCycler(r); break;
        case OptionKind::Segments: drawSegments(r); break;
        }
        changed = changed || r.changed;
    }
    return changed;
}
