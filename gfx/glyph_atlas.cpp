/*
 * Rasterises four text sizes into one 8-bit coverage image on the CPU, then uploads it as a GL
 * texture. Each size fills its own band of rows, and its glyph entries record where a cell lies
 * and how far to advance. Text drawing picks a band by pixel size and scales its metrics to fit.
 */
#include "gfx/glyph_atlas.h"

#include "platform/sdl/font.h"
#include "platform/sdl/gl.h"

namespace {
constexpr char kUiFont[] = "Bahnschrift";
// The set-up installs this one; its four sizes fit the atlas rows (a wider bold face does not).
constexpr char kFallbackFont[] = "DejaVu Sans Condensed";

// Keeps the larger coverage where bitmaps overlap, so an overhang never erases its neighbour;
// pixels outside the atlas are dropped.
void blit(std::vector<uint8_t>& atlas, const plat::GlyphImage& g, int x0, int y0) {
    for (int r = 0; r < g.rows; ++r) {
        int y = y0 + r;
        if (y < 0 || y >= kAtlasH) continue;
        const uint8_t* src = g.pixels + size_t(r) * size_t(g.pitch);
        for (int c = 0; c < g.width; ++c) {
            int x = x0 + c;
            if (x < 0 || x >= kAtlasW) continue;
            uint8_t& dst = atlas[size_t(y) * kAtlasW + size_t(x)];
            if (src[c] > dst) dst = src[c];
        }
    }
}
}  // namespace

bool paintGlyphAtlas(std::vector<uint8_t>& atlas, Glyph (&glyphs)[4][128], const float (&fontPx)[4],
                     std::string& family, std::string& err) {
    atlas.assign(size_t(kAtlasW) * kAtlasH, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) atlas[size_t(y) * kAtlasW + size_t(x)] = 255;
    for (auto& slot : glyphs)
        for (Glyph& g : slot) g = Glyph{};

    plat::Font font;
    if (!plat::openFont(font, kUiFont, kFallbackFont, err)) return false;
    family = font.family;

    int pads[4] = {};
    int rowY = 0, lineHeight = 0;
    for (int s = 0; s < 4; ++s) {
        int px = int(fontPx[s]);
        plat::setFontPixelSize(font, px < 1 ? 1 : px);
        int ascent = 0, descent = 0;
        plat::fontLineMetrics(font, ascent, descent);
        int pad = px / 10 + 2;
        pads[s] = pad;
        // The first size shares its top rows with the 8x8 white block, so its pen starts clear of
        // it.
        int penX = 16;
        if (s > 0) {
            penX = 0;
            rowY = rowY + lineHeight + 4;
        }
        lineHeight = ascent + descent + 2;
        int y = rowY;
        for (int c = 32; c < 128; ++c) {
            plat::GlyphImage img;
            if (!plat::renderGlyph(font, c == 127 ? 0xB7u : uint32_t(c), img)) img = plat::GlyphImage{};
            int cx = img.advance;
            int cellWidth = 2 * pad + cx;
            int x = penX;
            // A cell that would reach the right edge moves down one line; y carries into rowY, so
            // the next size starts below the last wrapped line.
            if (penX + cellWidth >= kAtlasW) {
                x = 0;
                y += lineHeight;
            }
            blit(atlas, img, x + pad + img.left, y + ascent - img.top);
            Glyph& g = glyphs[s][c];
            g.uMin = float(x) / kAtlasW;
            g.vMin = float(y) / kAtlasH;
            g.uMax = float(x + cellWidth) / kAtlasW;
            g.vMax = float(y + lineHeight) / kAtlasH;
            g.width = float(cellWidth);
            g.height = float(lineHeight);
            g.advance = float(cx);
            penX = x + cellWidth + 2;
        }
        rowY = y;
    }
    plat::closeFont(font);

    // The quad starts where the character was drawn; the right-hand pad keeps overhangs.
    for (int s = 0; s < 4; ++s)
        for (int c = 32; c < 128; ++c) {
            // With pad 5 and advance 14 the cell is 24 wide and the quad 19: the advance plus the
            // right-hand pad.
            glyphs[s][c].uMin += float(pads[s]) / kAtlasW;
            glyphs[s][c].width -= float(pads[s]);
        }
    return true;
}

// Later tests override earlier ones, so fontPx must run from largest to smallest. With sizes 64,
// 32, 20 and 14, px 21 gives t 19.32, slot 2 and scale 1.05: slight enlargement is preferred to
// shrinking a bigger size.
int textSlot(const float (&fontPx)[4], float px, float& scale) {
    float t = 0.92f * px;
    int slot = 0;
    if (t <= fontPx[1]) slot = 1;
    if (t <= fontPx[2]) slot = 2;
    if (t <= fontPx[3]) slot = 3;
    scale = px / fontPx[slot];
    return slot;
}

void Gfx::buildFontAtlas() {
    std::vector<uint8_t> atlas;
    std::string err;
    paintGlyphAtlas(atlas, glyphs, fontPx, fontFamily, err);
    whiteUv[0] = 1.0f / 512.0f;
    whiteUv[1] = 1.0f / 1024.0f;
    glDeleteTextures(1, &atlasView);
    glCreateTextures(GL_TEXTURE_2D, 1, &atlasView);
    glTextureStorage2D(atlasView, 1, GL_R8, kAtlasW, kAtlasH);
    // Rows are packed bytes; GL's default alignment of 4 would skew widths not divisible by 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTextureSubImage2D(atlasView, 0, 0, 0, kAtlasW, kAtlasH, GL_RED, GL_UNSIGNED_BYTE, atlas.data());
}
