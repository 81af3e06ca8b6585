// The UI font: found through fontconfig, rasterised with FreeType into 8-bit coverage.
#pragma once
#include <cstdint>
#include <string>

namespace plat {

struct Font {
    void* library = nullptr;  // FT_Library
    void* face = nullptr;     // FT_Face
    std::string family;       // the family actually opened
    std::string file;
};

// One rendered character: coverage rows top to bottom, `pitch` bytes apart.
struct GlyphImage {
    int advance = 0;  // pen advance in whole pixels
    int left = 0;     // from the pen to the bitmap's left column
    int top = 0;      // from the baseline up to the bitmap's top row
    int width = 0, rows = 0, pitch = 0;
    const uint8_t* pixels = nullptr;  // valid until the next renderGlyph on this font
};

// Which face of a family: bold upright unless asked otherwise. A family without a heavy or
// an italic face gives its nearest (bold, oblique).
struct FontStyle {
    bool heavy = false;
    bool italic = false;
};

// Opens the face of `family` in that style, or of `fallback` when fontconfig has no such
// family.
bool openFont(Font& font, const char* family, const char* fallback, std::string& err, FontStyle style = {});
void closeFont(Font& font);
// Sizes the face by its em: px pixels per em.
bool setFontPixelSize(Font& font, int px);
// Line metrics at the current size, in whole pixels: ascent above and descent below the
// baseline (both positive).
void fontLineMetrics(const Font& font, int& ascent, int& descent);
// Renders one Unicode character antialiased; false when the face cannot render it.
bool renderGlyph(Font& font, uint32_t codepoint, GlyphImage& out);

}  // namespace plat
