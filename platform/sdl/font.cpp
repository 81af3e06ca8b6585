#include "platform/sdl/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>

#include <strings.h>

namespace plat {

namespace {
// The file of the face fontconfig matches for `family` in the style, with the family it
// names.
bool matchFace(const char* family, FontStyle style, std::string& file, std::string& matchedFamily, int& index) {
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pat, FC_WEIGHT, style.heavy ? FC_WEIGHT_HEAVY : FC_WEIGHT_BOLD);
    FcPatternAddInteger(pat, FC_SLANT, style.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    FcPattern* m = FcFontMatch(nullptr, pat, &res);
    FcPatternDestroy(pat);
    if (!m) return false;
    FcChar8* f = nullptr;
    FcChar8* fam = nullptr;
    bool ok = FcPatternGetString(m, FC_FILE, 0, &f) == FcResultMatch &&
              FcPatternGetString(m, FC_FAMILY, 0, &fam) == FcResultMatch;
    if (ok) {
        file = reinterpret_cast<const char*>(f);
        matchedFamily = reinterpret_cast<const char*>(fam);
        // A face can carry several family names ("DejaVu Sans", "DejaVu Sans Condensed").
        for (int i = 1; FcPatternGetString(m, FC_FAMILY, i, &fam) == FcResultMatch; ++i)
            if (strcasecmp(reinterpret_cast<const char*>(fam), family) == 0)
                matchedFamily = reinterpret_cast<const char*>(fam);
        if (FcPatternGetInteger(m, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    }
    FcPatternDestroy(m);
    return ok;
}
}  // namespace

bool openFont(Font& font, const char* family, const char* fallback, std::string& err, FontStyle style) {
    closeFont(font);
    std::string file, matched;
    int index = 0;
    bool found = false;
    {
        // fontconfig's configuration is one for the process and FcFini ends it: two threads
        // opening fonts (the glyph atlas and the scenery's signs at start-up) take turns.
        static std::mutex fontconfigTurn;
        std::lock_guard<std::mutex> turn(fontconfigTurn);
        if (!FcInit()) {
            err = "fontconfig could not start";
            return false;
        }
        // fontconfig always answers with some face; only a match on the family name counts.
        found = matchFace(family, style, file, matched, index) && strcasecmp(matched.c_str(), family) == 0;
        if (!found) found = matchFace(fallback, style, file, matched, index);
        FcFini();  // the match is all we need of fontconfig; its cache goes with it
    }
    if (!found) {
        err = std::string("no font for ") + family + " or " + fallback;
        return false;
    }
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        err = "FreeType could not start";
        return false;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(lib, file.c_str(), index, &face) != 0) {
        FT_Done_FreeType(lib);
        err = "font file could not be opened: " + file;
        return false;
    }
    font.library = lib;
    font.face = face;
    font.family = matched;
    font.file = file;
    return true;
}

void closeFont(Font& font) {
    if (font.face) FT_Done_Face(static_cast<FT_Face>(font.face));
    if (font.library) FT_Done_FreeType(static_cast<FT_Library>(font.library));
    font = Font{};
}

bool setFontPixelSize(Font& font, int px) {
    if (!font.face || px < 1) return false;
    return FT_Set_Pixel_Sizes(static_cast<FT_Face>(font.face), 0, FT_UInt(px)) == 0;
}

void fontLineMetrics(const Font& font, int& ascent, int& descent) {
    ascent = descent = 0;
    if (!font.face) return;
    const FT_Size_Metrics& m = static_cast<FT_Face>(font.face)->size->metrics;
    ascent = int((m.ascender + 63) >> 6);
    descent = int((-m.descender + 63) >> 6);
}

bool renderGlyph(Font& font, uint32_t codepoint, GlyphImage& out) {
    out = GlyphImage{};
    if (!font.face) return false;
    FT_Face face = static_cast<FT_Face>(font.face);
    FT_UInt gi = FT_Get_Char_Index(face, codepoint);
    if (FT_Load_Glyph(face, gi, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return false;
    FT_GlyphSlot g = face->glyph;
    out.advance = int((g->advance.x + 32) >> 6);
    out.left = g->bitmap_left;
    out.top = g->bitmap_top;
    out.width = int(g->bitmap.width);
    out.rows = int(g->bitmap.rows);
    out.pitch = g->bitmap.pitch;
    out.pixels = g->bitmap.buffer;
    // Only 8-bit grey bitmaps are copied; anything else draws nothing but still advances.
    if (g->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || out.pitch < 0) {
        out.width = out.rows = 0;
        out.pixels = nullptr;
    }
    return true;
}

}  // namespace plat
