// Anti-aliased 2-D painting into float RGB(A) canvases, for the key art and the logo.
#pragma once

#include "app/math.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct Canvas {
    int width = 0, height = 0;
    std::vector<float> px;  // RGBA, straight alpha, row 0 at the top
    Canvas(int w, int h, const Vec4& fill);
    float* at(int x, int y) { return &px[(size_t(y) * width + x) * 4]; }
};

using Pt = std::array<float, 2>;

// Fills a polygon (any winding, even-odd rule) with 4 x 4 coverage samples per pixel.
void fillPolygon(Canvas& c, const std::vector<Pt>& poly, const Vec4& colour);
void fillEllipse(Canvas& c, float cx, float cy, float rx, float ry, const Vec4& colour, float rotation = 0);
// A thick line with round ends.
void strokeLine(Canvas& c, Pt a, Pt b, float width, const Vec4& colour);
// Composites `colour` over a pixel with coverage already folded into colour.w.
void blendPixel(Canvas& c, int x, int y, const Vec4& colour);
// 8-bit output: sRGB-encoded colour (after the given transfer), alpha kept.
std::vector<uint8_t> toRgba8(const Canvas& c);
std::vector<uint8_t> toRgb8(const Canvas& c);
float linearToSrgb(float v);
// An sRGB hex colour (0xRRGGBB) as linear RGBA.
Vec4 hexColour(uint32_t rgb, float alpha = 1);
