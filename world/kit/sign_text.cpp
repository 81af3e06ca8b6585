// Text on the scenery's printed textures: one line in the sign face (heavy italic), its
// coverage blended into an Image. The face is opened once and kept for the run; a text too
// wide for its columns in our face is set smaller until it fits, rather than cut.
#include <algorithm>
#include <mutex>
#include <string>

#include "app/startup_log.h"
#include "platform/sdl/font.h"
#include "world/kit/texture_kit.h"

namespace {

constexpr char kSignFont[] = "Bahnschrift";
constexpr char kFallbackFont[] = "DejaVu Sans Condensed";
// The ink stays this far inside the columns on each side when the text has to shrink.
constexpr float kFitMargin = 0.04f;
constexpr int kSmallestText = 6;

struct SignFace {
    std::mutex lock;  // a FreeType face serves one caller at a time
    plat::Font font;
    bool tried = false;
    ~SignFace() { plat::closeFont(font); }
};

SignFace& signFace() {
    static SignFace face;
    return face;
}

// With the face's lock held.
void openOnce(SignFace& face) {
    if (face.tried) return;
    face.tried = true;
    std::string err;
    if (!plat::openFont(face.font, kSignFont, kFallbackFont, err, {true, true})) startupLog(("sign text: " + err).c_str());
}

// Code points of UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::u32string codePoints(std::u16string_view text) {
    std::u32string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        out.push_back(c);
    }
    return out;
}

// Advance width and ink extent of a line at the face's current size, from a pen at 0.
struct LineExtent {
    int advance = 0;
    int inkLeft = 0, inkRight = 0;
};

LineExtent measure(plat::Font& font, const std::u32string& text) {
    LineExtent e;
    bool ink = false;
    plat::GlyphImage g;
    for (char32_t c : text) {
        if (!plat::renderGlyph(font, uint32_t(c), g)) continue;
        if (g.width > 0) {
            int l = e.advance + g.left, r = l + g.width;
            e.inkLeft = ink ? std::min(e.inkLeft, l) : l;
            e.inkRight = ink ? std::max(e.inkRight, r) : r;
            ink = true;
        }
        e.advance += g.advance;
    }
    return e;
}

int widthOf(const LineExtent& e) { return std::max(e.advance, e.inkRight - std::min(e.inkLeft, 0)); }

}  // namespace

bool openSignFont() {
    SignFace& face = signFace();
    std::lock_guard<std::mutex> hold(face.lock);
    openOnce(face);
    return face.font.face != nullptr;
}

bool Image::paintText(std::u16string_view text, int pixelHeight, const Vec3& colour, int x0, int x1) {
    x0 = std::clamp(x0, 0, width);
    x1 = std::clamp(x1, 0, width);
    const std::u32string line = codePoints(text);
    if (line.empty() || x1 <= x0 || height <= 0 || pixelHeight < 1) return true;

    SignFace& face = signFace();
    std::lock_guard<std::mutex> hold(face.lock);
    openOnce(face);
    plat::Font& font = face.font;
    if (!font.face) return false;

    const int columns = x1 - x0;
    const int fit = std::max(1, int(float(columns) * (1 - 2 * kFitMargin)));
    int px = pixelHeight;
    plat::setFontPixelSize(font, px);
    LineExtent extent = measure(font, line);
    if (widthOf(extent) > columns) {
        px = std::max(kSmallestText, int(float(px) * float(fit) / float(widthOf(extent))));
        for (;;) {
            plat::setFontPixelSize(font, px);
            extent = measure(font, line);
            if (widthOf(extent) <= fit || px <= kSmallestText) break;
            --px;
        }
    }

    int ascent = 0, descent = 0;
    plat::fontLineMetrics(font, ascent, descent);
    const int baseline = (height - (ascent + descent)) / 2 + ascent;
    // Centred on the advance width, as a single centred line is laid out; a text that had
    // to shrink is centred on its ink, so an italic overhang stays inside the columns too.
    int pen = x0 + (columns - extent.advance) / 2;
    if (px != pixelHeight) pen = x0 + (columns - (extent.inkRight - extent.inkLeft)) / 2 - extent.inkLeft;

    // Coverage of the whole line first, so overlapping italic glyphs combine as one layer.
    std::vector<uint8_t> coverage(size_t(columns) * size_t(height), 0);
    plat::GlyphImage g;
    for (char32_t c : line) {
        if (!plat::renderGlyph(font, uint32_t(c), g)) continue;
        for (int r = 0; r < g.rows; ++r) {
            int y = baseline - g.top + r;
            if (y < 0 || y >= height) continue;
            for (int k = 0; k < g.width; ++k) {
                int x = pen + g.left + k;
                if (x < x0 || x >= x1) continue;
                uint8_t& cov = coverage[size_t(y) * size_t(columns) + size_t(x - x0)];
                int add = g.pixels[size_t(r) * size_t(g.pitch) + size_t(k)];
                cov = uint8_t(cov + add - (cov * add + 127) / 255);
            }
        }
        pen += g.advance;
    }

    const float target[3] = {colour.x * 255.0f, colour.y * 255.0f, colour.z * 255.0f};
    for (int y = 0; y < height; ++y)
        for (int x = x0; x < x1; ++x) {
            uint8_t cov = coverage[size_t(y) * size_t(columns) + size_t(x - x0)];
            if (!cov) continue;
            float c = float(cov) / 255.0f;
            uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
            for (int ch = 0; ch < 3; ++ch) {
                float v = float(p[ch]) + c * (target[ch] - float(p[ch]));
                p[ch] = uint8_t(std::clamp(v, 0.0f, 255.0f));
            }
            p[3] = 255;
        }
    return true;
}
