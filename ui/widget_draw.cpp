/*
 * Draws the 2-D shapes and text that screens are built from, and converts colours and world
 * positions for them. The shapes break down into rectangles, quads or triangles handed straight to
 * the graphics object in the race record, so later calls are passed on after earlier ones. Without
 * that object, drawing does nothing and measurements return 0. Positions are client pixels with y
 * downwards, and callers scale their layouts by uiUnit. Fading is opt-in: uiAlpha affects only
 * colours passed through fadeColour or faded.
 */
#include "ui/widget_draw.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/input.h"
#include "gfx/gfx.h"
#include "race/race.h"
#include "ui/ui_shared.h"

float uiAlpha = 1;

Gfx* uiGfx() { return race.gfx; }

// One unit is 1/1080 of the client height: 1 pixel at 1080, about 0.67 at 720. Width plays no
// part.
float uiUnit() {
    Gfx* g = uiGfx();
    return g ? float(g->clientH) * 0.00092592591f : 0.0f;
}

float uiTextWidth(float size, const std::string& text) {
    Gfx* g = uiGfx();
    return g ? g->textWidth(size, text) : 0.0f;
}

// Relies on text width growing in proportion to size: size 40 measuring 500 against a limit of 400
// gives 32. A limit of 0 or less leaves the size alone.
float fitTextSize(float size, const std::string& text, float maxWidth) {
    float w = uiTextWidth(size, text);
    return w > maxWidth && maxWidth > 0 ? size * maxWidth / w : size;
}

float uiText(float x, float y, float size, const Vec4& col, const std::string& text, int align, float shear) {
    Gfx* g = uiGfx();
    return g ? g->drawText(x, y, size, col, text, align, shear) : 0.0f;
}

void uiRect(float x, float y, float w, float h, const Vec4& col) {
    if (Gfx* g = uiGfx()) g->drawRect(x, y, w, h, col);
}

void uiQuad(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy, const Vec4& col) {
    if (Gfx* g = uiGfx()) g->drawQuad(ax, ay, bx, by, cx, cy, dx, dy, col);
}

namespace {
float channel(uint32_t c, int shift) { return float((c >> shift) & 0xFF) * 0.00392156886f; }

float roundAway(float v) { return float(std::lround(v)); }
}  // namespace

Vec4 mixRgb(uint32_t c0, uint32_t c1, float t, float alpha) {
    Vec4 out{0, 0, 0, alpha};
    float* dst[3] = {&out.x, &out.y, &out.z};
    // Shifts of 16, 8 and 0 pick red, green and blue. t is not clamped, so values outside 0 to 1
    // extrapolate.
    for (int i = 0; i < 3; ++i) {
        float a = channel(c0, 16 - 8 * i), b = channel(c1, 16 - 8 * i);
        *dst[i] = a + (b - a) * t;
    }
    return out;
}

uint32_t mixPacked(uint32_t c0, uint32_t c1, float t) {
    uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        float a = float((c0 >> shift) & 0xFF), b = float((c1 >> shift) & 0xFF);
        // Halves round away from zero, so 0 to 255 at t = 0.5 gives 127.5 and then 128. Clamping
        // the result keeps one channel from spilling into the next.
        float v = std::round(a + (b - a) * t);
        // A NaN t gives 0 rather than an undefined conversion.
        uint32_t byte = v >= 255 ? 255u : (v > 0 ? uint32_t(v) : 0u);
        out |= byte << shift;
    }
    return out;
}

Vec4 fadeColour(const Vec4& c) { return Vec4{c.x, c.y, c.z, c.w * uiAlpha}; }
Vec4 faded(uint32_t rgb, float alpha) { return rgba(rgb, alpha * uiAlpha); }

// The right and bottom edges are excluded, so two widgets sharing an edge are never both hit.
bool mouseIn(float x, float y, float w, float h) {
    return x <= input.mouseX && input.mouseX < x + w && y <= input.mouseY && input.mouseY < y + h;
}

// A full-width quad above a tapered one: with w = 200 and cut = 10, the bottom edge ends at x +
// 190.
void cutCornerRect(float x, float y, float w, float h, float cut, const Vec4& col) {
    uiQuad(x, y, x + w, y, x + w, y + h - cut, x, y + h - cut, col);
    uiQuad(x, y + h - cut, x + w, y + h - cut, x + w - cut, y + h, x, y + h, col);
}

void gradientRect(float x, float y, float w, float h, const Vec4& c0, const Vec4& c1, int n) {
    if (!(w > 0.5f) || n <= 0) return;
    float step = w * (1.0f / float(n));
    for (int i = 0; i < n; ++i) {
        // Each strip ends on the same floored pixel where the next begins, so translucent strips
        // neither overlap nor leave gaps.
        float x0 = std::floor(x + float(i) * step), x1 = std::floor(x + float(i + 1) * step);
        // Sampled at strip centres: four strips use 0.125, 0.375, 0.625 and 0.875, so neither end
        // colour appears pure.
        float t = (float(i) + 0.5f) / float(n);
        Vec4 c{c0.x + (c1.x - c0.x) * t, c0.y + (c1.y - c0.y) * t, c0.z + (c1.z - c0.z) * t,
               c0.w + (c1.w - c0.w) * t};
        uiRect(x0, y, x1 - x0, h, c);
    }
}

void gradientBands(float x, float y, float w, float h, uint32_t rgb, float a0, float a1, int n) {
    if (n <= 0) return;
    float step = h * (1.0f / float(n));
    for (int i = 0; i < n; ++i) {
        float y0 = roundAway(y + float(i) * step), y1 = roundAway(y + float(i + 1) * step);
        // When there are more bands than pixels, some round to no height and are skipped.
        if (!(y0 < y1)) continue;
        uiRect(x, y0, w, y1 - y0, rgba(rgb, a0 + (a1 - a0) * (float(i) + 0.5f) / float(n)));
    }
}

void fadeBands(float x, float w, float h) {
    for (int i = 0; i < 32; ++i) {
        float x0 = roundAway(x + float(i) * w * 0.03125f), x1 = roundAway(x + float(i + 1) * w * 0.03125f);
        if (!(x0 < x1)) continue;
        // Alpha falls from 63/64 in the first band to 1/64 in the last.
        uiRect(x0, 0, x1 - x0, h, rgba(kInk, 0.984375f - float(i) * 0.03125f));
    }
}

void slantStripes(float x, float y, float h, float sw, float step, const Vec4& col) {
    for (int i = 0; i < 3; ++i) {
        float m = x + float(i) * step;
        // The three stripes keep 1, 0.73 and 0.46 of the given alpha.
        Vec4 c{col.x, col.y, col.z, col.w * (1 - 0.27f * float(i))};
        uiQuad(m, y + h, m + 0.45f * h, y, m + 0.45f * h + sw, y, m + sw, y + h, c);
    }
}

void chevron(float x, float y, float h, float t, const Vec4& col) {
    float e = h * 0.5f;
    uiQuad(x, y, x + t, y, x + e + t, y + e, x + e, y + e, col);
    uiQuad(x + e, y + e, x + e + t, y + e, x + t, y + h, x, y + h, col);
}

// Angles are in radians and grow clockwise on screen. Neighbouring pieces share an edge, and a
// larger n gives a smoother curve.
void arc(float cx, float cy, float r0, float r1, float a0, float a1, const Vec4& col, int n) {
    if (n <= 0) return;
    for (int i = 0; i < n; ++i) {
        float A0 = a0 + float(i) * (a1 - a0) / float(n), A1 = a0 + float(i + 1) * (a1 - a0) / float(n);
        float c0 = std::cos(A0), s0 = std::sin(A0), c1 = std::cos(A1), s1 = std::sin(A1);
        uiQuad(cx + r0 * c0, cy + r0 * s0, cx + r1 * c0, cy + r1 * s0, cx + r1 * c1, cy + r1 * s1, cx + r0 * c1,
               cy + r0 * s1, col);
    }
}

void sunburst(float cx, float cy, float r, uint32_t rgb, float alpha, float start) {
    Gfx* g = uiGfx();
    if (!g) return;
    Vec4 col = rgba(rgb, alpha);
    for (int i = 0; i < 18; ++i) {
        // Rays are 10 degrees wide and start every 20, so 18 of them fill the circle with equal
        // gaps.
        float th = start + float(i) * 0.34906587f, th2 = th + 0.17453294f;
        g->drawTriangle(cx, cy, cx + r * std::cos(th), cy + r * std::sin(th), cx + r * std::cos(th2),
                        cy + r * std::sin(th2), col);
    }
}

void accentLine(float x, float y, float w) { uiRect(x, y, w, 4 * uiUnit(), rgba(kLime, 1)); }

void panel(float x, float y, float w, float h, float alpha) {
    float u = uiUnit();
    uiRect(x + 5 * u, y + 7 * u, w, h, Vec4{0, 0, 0, alpha * 0.3f});
    for (int i = 0; i < 8; ++i) {
        float fi = float(i);
        Vec4 c{0.075f - 0.00686274515f * fi, 0.120343141f - 0.0102941189f * fi, 0.169607848f - 0.0137254903f * fi,
               alpha};
        // The extra 0.6 px overlaps the next band to hide seams at fractional edges.
        uiRect(x, y + fi * h / 8, w, h / 8 + 0.6f, c);
    }
    uiRect(x, y + 3 * u, w, u, Vec4{1, 1, 1, 0.07f});
    uiRect(x, y, w, 3 * u, rgba(kLime, 1));
    uiRect(x, y, std::min(54 * u, w), 3 * u, rgba(kPaleLime, 1));
}

void kitSwatches(float x, float y, const Kit& kit, float size) {
    const uint32_t shown[4] = {kit.paint, kit.accent, kit.suit, kit.helmet};
    for (int i = 0; i < 4; ++i) uiRect(x + float(i) * (size + 6 * uiUnit()), y, size, size, rgba(shown[i], 1));
}

// Returns false, leaving sx and sy untouched, for points behind or almost at the camera; this also
// avoids dividing by a tiny w. True does not mean on screen: a point off to the side gives
// coordinates outside the client area.
bool worldToScreen(const Vec3& p, float& sx, float& sy) {
    Gfx* g = uiGfx();
    if (!g) return false;
    Mat4 m = g->proj.mul(g->view);
    auto row = [&](int r) { return m.m[r] * p.x + m.m[4 + r] * p.y + m.m[8 + r] * p.z + m.m[12 + r]; };
    float w = row(3);
    if (!(w >= 0.1f)) return false;
    sx = (row(0) / w + 1) * 0.5f * float(g->clientW);
    // Clip-space y points up and pixels run down, hence the minus: 1 maps to the top edge and -1
    // to the bottom.
    sy = (0.5f - 0.5f * row(1) / w) * float(g->clientH);
    return true;
}
