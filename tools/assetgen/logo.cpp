#include "tools/assetgen/logo.h"

#include "tools/assetgen/stroke_font.h"

#include <cstring>

void paintStrokeText(Canvas& c, const char* text, float x, float capTop, float capHeight, float advance, float stroke,
                     float slant, const Vec4& colour) {
    float inner = capHeight - stroke;  // centre lines sit half a stroke inside the caps
    float base = capTop + capHeight - stroke * 0.5f;
    float glyphW = advance - stroke * 1.6f;
    for (size_t i = 0; i < std::strlen(text); ++i) {
        float left = x + float(i) * advance + stroke * 0.5f;
        for (const Stroke& s : glyphStrokes(text[i]))
            for (size_t k = 0; k + 1 < s.size(); ++k) {
                auto map = [&](const std::array<float, 2>& g) {
                    float yUp = g[1] * inner;
                    return Pt{left + g[0] / 0.6f * glyphW + slant * (yUp + stroke * 0.5f), base - yUp};
                };
                strokeLine(c, map(s[k]), map(s[k + 1]), stroke, colour);
            }
    }
}

Canvas paintLogo() {
    Canvas c(kLogoWidth, kLogoHeight, {0, 0, 0, 0});
    // The drawn fallback's units: a 360 x 93 box whose origin lies 14 right and 26 down of its corner.
    const float f = float(kLogoWidth) / 360.0f;
    auto P = [&](float ux, float uy) { return Pt{(ux + 14) * f, (uy + 26) * f}; };
    const Vec4 lime = hexColour(0xCDFF32), paper = hexColour(0xF3F6F8);
    for (int k = 0; k < 3; ++k) {
        float o = 19.0f * float(k);
        Vec4 col = lime;
        col.w = 1 - 0.23f * float(k);
        fillPolygon(c, {P(o, 58), P(o + 23, 9), P(o + 37, 9), P(o + 14, 58)}, col);
    }
    // Caps span the bars' height; the slant follows the fallback's shear of 0.18.
    const float capTop = (10 + 26) * f, capH = 48 * f, adv = 24.4f * f, stroke = 7.0f * f, slant = 0.18f;
    float x = (85 + 14) * f;
    paintStrokeText(c, "KESTREL", x, capTop, capH, adv, stroke, slant, paper);
    paintStrokeText(c, "VOX", x + 7 * adv + 2 * f, capTop, capH, adv, stroke, slant, lime);
    return c;
}
