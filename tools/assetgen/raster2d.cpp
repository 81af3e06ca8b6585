/*
 * Paints anti-aliased shapes into a float canvas and converts the result to 8-bit pixels. Each
 * shape supplies a bounding box and an inside test; a shared sampler turns the test into coverage,
 * and the blend step composites the colour by it. Colours are treated as linear until the output
 * functions encode them, so shapes must be drawn before conversion and in back-to-front order.
 */
#include "tools/assetgen/raster2d.h"

#include <algorithm>
#include <cmath>

Canvas::Canvas(int w, int h, const Vec4& fill) : width(w), height(h), px(size_t(w) * h * 4) {
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = fill.x;
        px[i + 1] = fill.y;
        px[i + 2] = fill.z;
        px[i + 3] = fill.w;
    }
}

void blendPixel(Canvas& c, int x, int y, const Vec4& col) {
    // Shapes may hang over the border, and a source without alpha changes nothing.
    if (x < 0 || y < 0 || x >= c.width || y >= c.height || col.w <= 0) return;
    float* p = c.at(x, y);
    // Straight-alpha "over": colours are weighted by alpha, then divided by the combined alpha.
    // Over a fully transparent pixel this yields the source colour itself, with no tint from what
    // was stored there.
    float a = col.w, outA = a + p[3] * (1 - a);
    if (outA <= 0) return;
    p[0] = (col.x * a + p[0] * p[3] * (1 - a)) / outA;
    p[1] = (col.y * a + p[1] * p[3] * (1 - a)) / outA;
    p[2] = (col.z * a + p[2] * p[3] * (1 - a)) / outA;
    p[3] = outA;
}

namespace {

// Tests 16 points per pixel, at 1/8, 3/8, 5/8 and 7/8 along both axes, and scales alpha by the
// share inside: 8 hits with alpha 0.5 blend at 0.25. The box must enclose the shape, since nothing
// outside it is tested.
template <typename Inside>
void coverage(Canvas& c, float x0, float y0, float x1, float y1, const Vec4& col, Inside inside) {
    int ix0 = std::max(0, int(std::floor(x0))), iy0 = std::max(0, int(std::floor(y0)));
    int ix1 = std::min(c.width - 1, int(std::ceil(x1))), iy1 = std::min(c.height - 1, int(std::ceil(y1)));
    for (int y = iy0; y <= iy1; ++y)
        for (int x = ix0; x <= ix1; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    hits += inside(float(x) + (float(sx) + 0.5f) / 4, float(y) + (float(sy) + 0.5f) / 4);
            if (hits) blendPixel(c, x, y, {col.x, col.y, col.z, col.w * float(hits) / 16.0f});
        }
}

}  // namespace

void fillPolygon(Canvas& c, const std::vector<Pt>& poly, const Vec4& col) {
    if (poly.size() < 3) return;
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const Pt& p : poly) {
        x0 = std::min(x0, p[0]), y0 = std::min(y0, p[1]);
        x1 = std::max(x1, p[0]), y1 = std::max(y1, p[1]);
    }
    coverage(c, x0, y0, x1, y1, col, [&](float x, float y) {
        bool in = false;
        // Starting j at the last point closes the outline, so the first point need not be
        // repeated.
        for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
            const Pt &a = poly[i], &b = poly[j];
            // Each crossing to the right of the sample flips the state. Comparing both ends with
            // the same strict test counts a shared corner once and skips level edges, which would
            // divide by zero.
            if ((a[1] > y) != (b[1] > y) && x < (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]) + a[0]) in = !in;
        }
        return in;
    });
}

void fillEllipse(Canvas& c, float cx, float cy, float rx, float ry, const Vec4& col, float rot) {
    // The larger radius bounds the ellipse at any rotation.
    float r = std::max(rx, ry);
    float cr = std::cos(rot), sr = std::sin(rot);
    coverage(c, cx - r, cy - r, cx + r, cy + r, col, [&](float x, float y) {
        float dx = x - cx, dy = y - cy;
        float u = (dx * cr + dy * sr) / rx, v = (-dx * sr + dy * cr) / ry;
        return u * u + v * v <= 1;
    });
}

void strokeLine(Canvas& c, Pt a, Pt b, float w, const Vec4& col) {
    float h = w * 0.5f;
    float dx = b[0] - a[0], dy = b[1] - a[1], len2 = dx * dx + dy * dy;
    coverage(c, std::min(a[0], b[0]) - h, std::min(a[1], b[1]) - h, std::max(a[0], b[0]) + h,
             std::max(a[1], b[1]) + h, col, [&](float x, float y) {
                 // Clamping to the segment makes the ends round, and a zero-length line becomes a
                 // dot of diameter w.
                 float t = len2 > 0 ? clamp(((x - a[0]) * dx + (y - a[1]) * dy) / len2, 0.0f, 1.0f) : 0.0f;
                 float ex = a[0] + dx * t - x, ey = a[1] + dy * t - y;
                 return ex * ex + ey * ey <= h * h;
             });
}

float linearToSrgb(float v) {
    // The clamp also keeps the 8-bit conversions below within 0 to 255.
    v = clamp(v, 0.0f, 1.0f);
    return v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

std::vector<uint8_t> toRgba8(const Canvas& c) {
    std::vector<uint8_t> out(c.px.size());
    for (size_t i = 0; i < c.px.size(); i += 4) {
        for (int k = 0; k < 3; ++k) out[i + k] = uint8_t(std::lround(linearToSrgb(c.px[i + k]) * 255));
        out[i + 3] = uint8_t(std::lround(clamp(c.px[i + 3], 0.0f, 1.0f) * 255));
    }
    return out;
}

// Alpha is dropped without being blended in, so this suits opaque canvases.
std::vector<uint8_t> toRgb8(const Canvas& c) {
    std::vector<uint8_t> out(c.px.size() / 4 * 3);
    for (size_t i = 0, o = 0; i < c.px.size(); i += 4, o += 3)
        for (int k = 0; k < 3; ++k) out[o + k] = uint8_t(std::lround(linearToSrgb(c.px[i + k]) * 255));
    return out;
}

// Undoes the sRGB curve per channel, so that blending works on linear values; alpha passes through
// unchanged.
Vec4 hexColour(uint32_t rgb, float alpha) {
    auto lin = [](uint32_t v) {
        float s = float(v) / 255.0f;
        return s <= 0.04045f ? s / 12.92f : std::pow((s + 0.055f) / 1.055f, 2.4f);
    };
    return {lin((rgb >> 16) & 255), lin((rgb >> 8) & 255), lin(rgb & 255), alpha};
}
