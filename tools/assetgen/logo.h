// The game's logo: three slanted lime bars and "KESTREL" "VOX" in a slanted block face, on a
// transparent ground, laid out as the menus draw it when the picture is missing.
#pragma once

#include "tools/assetgen/raster2d.h"

constexpr int kLogoWidth = 800, kLogoHeight = 207;
Canvas paintLogo();
// Draws `text` with the stroke alphabet: left edge x, cap top y, cap height h, advance per
// letter, stroke width, slant (x shift per unit of height above the baseline).
void paintStrokeText(Canvas& c, const char* text, float x, float capTop, float capHeight, float advance,
                     float stroke, float slant, const Vec4& colour);
