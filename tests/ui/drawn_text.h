// Reads back what a screen drew on the headless renderer: every glyph is labelled with its
// character code (in the u coordinate), is as tall as its text size and advances a fixed
// share of it (half unless a test asks for wider text), so runs of glyph quads turn back into the texts, their places, sizes and colours.
// Blanks inside a text come back from the gaps; leading and trailing blanks are lost.
#pragma once
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "gfx/gfx.h"
#include "ui_fixture.h"

struct DrawnText {
    std::string text;
    float x = 0, y = 0, size = 0;  // left edge of the first glyph, top, text size
    Vec4 colour;
};

inline void labelGlyphs(Gfx& g, float advance = 0.5f) {
    for (int s = 0; s < 4; ++s)
        for (int c = 0; c < 128; ++c) {
            Glyph& gl = g.glyphs[s][c];
            gl.uMin = gl.uMax = float(c);
            gl.width = 1;
            gl.height = g.fontPx[s];
            gl.advance = advance * g.fontPx[s];
        }
    g.whiteUv[0] = g.whiteUv[1] = -1;
}

inline std::vector<DrawnText> drawnTexts(const Gfx& g, float advanceShare = 0.5f) {
    std::vector<DrawnText> out;
    const std::vector<UiVertex>& v = g.uiVerts;
    float nextX = 0;
    for (size_t i = 0; i + 6 <= v.size();) {
        if (v[i].u < 32 || v[i].u > 127) {
            ++i;
            continue;
        }
        const UiVertex& tl = v[i];
        const UiVertex& bl = v[i + 5];
        float size = bl.y - tl.y, x = bl.x, advance = advanceShare * size;
        Vec4 col{tl.r, tl.g, tl.b, tl.a};
        DrawnText* last = out.empty() ? nullptr : &out.back();
        bool sameRun = last && std::fabs(last->y - tl.y) < 0.01f && std::fabs(last->size - size) < 0.01f &&
                       last->colour.x == col.x && last->colour.y == col.y && last->colour.z == col.z &&
                       last->colour.w == col.w && x >= nextX - 0.01f && x < nextX + 8 * advance;
        if (sameRun) {
            for (int blanks = int(std::lround((x - nextX) / advance)); blanks > 0; --blanks) last->text += ' ';
        } else {
            out.push_back(DrawnText{"", x, tl.y, size, col});
            last = &out.back();
        }
        last->text += char(int(tl.u));
        nextX = x + advance;
        i += 6;
    }
    return out;
}

// The first drawn text equal to s, or null. It points into the list, so the list must be
// a named one that outlives the pointer.
inline const DrawnText* findText(const std::vector<DrawnText>& texts, const std::string& s) {
    for (const DrawnText& t : texts)
        if (t.text == s) return &t;
    return nullptr;
}
const DrawnText* findText(std::vector<DrawnText>&& texts, const std::string& s) = delete;
inline bool shows(const std::vector<DrawnText>& texts, const std::string& s) { return findText(texts, s) != nullptr; }

inline bool sameRgb(const Vec4& c, uint32_t rgb) {
    auto near = [](float a, uint32_t b) { return std::fabs(a * 255 - float(b & 0xFF)) < 0.5f; };
    return near(c.x, rgb >> 16) && near(c.y, rgb >> 8) && near(c.z, rgb);
}

// Every untextured quad drawn in the colour and alpha, as its four corners a, b, c, d.
inline std::vector<std::array<UiVertex, 4>> drawnQuads(const Gfx& g, uint32_t rgb, float alpha) {
    std::vector<std::array<UiVertex, 4>> out;
    const std::vector<UiVertex>& v = g.uiVerts;
    for (size_t i = 0; i + 6 <= v.size(); i += 6)
        if (v[i].u < 0 && sameRgb({v[i].r, v[i].g, v[i].b, 1}, rgb) && std::fabs(v[i].a - alpha) < 1e-4f)
            out.push_back({v[i], v[i + 1], v[i + 2], v[i + 5]});
    return out;
}
