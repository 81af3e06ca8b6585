// Text layout from the glyph tables: one line, 7-bit characters, no kerning.
#include "gfx/glyph_atlas.h"

namespace {
// Bytes from 128 up have no glyph and show as '?'.
unsigned char mapped(char ch) {
    // Plain char may be signed, and a byte from 128 up would then be a negative index. Each byte
    // is mapped by itself, so a two-byte UTF-8 letter shows as two question marks.
    unsigned char c = static_cast<unsigned char>(ch);
    return c >= 128 ? '?' : c;
}
}  // namespace

float Gfx::textWidth(float px, const std::string& text) const {
    float glyphScale = 1;
    int slot = textSlot(fontPx, px, glyphScale);
    float w = 0;
    for (char ch : text) w += glyphScale * glyphs[slot][mapped(ch)].advance;
    return w;
}

// x is the left edge for align 0, the centre for 1 and the right edge for 2; y is the top of the
// glyphs. shear moves only the top corners, by shear times the glyph height, so the slant changes
// neither the advances nor the returned width.
float Gfx::drawText(float x, float y, float px, const Vec4& col, const std::string& text, int align, float shear) {
    float glyphScale = 1;
    int slot = textSlot(fontPx, px, glyphScale);
    float w = textWidth(px, text);
    if (align == 1) x -= w * 0.5f;
    else if (align == 2) x -= w;
    for (char ch : text) {
        unsigned char c = mapped(ch);
        const Glyph& g = glyphs[slot][c];
        if (c != ' ') {
            float W = glyphScale * g.width, H = glyphScale * g.height;
            UiVertex tl{x + shear * H, y, g.uMin, g.vMin, col.x, col.y, col.z, col.w};
            UiVertex tr{x + W + shear * H, y, g.uMax, g.vMin, col.x, col.y, col.z, col.w};
            UiVertex br{x + W, y + H, g.uMax, g.vMax, col.x, col.y, col.z, col.w};
            UiVertex bl{x, y + H, g.uMin, g.vMax, col.x, col.y, col.z, col.w};
            uiVerts.insert(uiVerts.end(), {tl, tr, br, tl, br, bl});
        }
        x += glyphScale * g.advance;
    }
    return w;
}
