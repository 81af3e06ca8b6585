/*
 * Makes the window icon from the logo picture. firstMark finds the box around the leftmost mark by
 * looking at alpha alone, windowIconFromLogo widens that box to a square and averages it down to
 * the icon's size, and giveWindowTheLogoIcon decodes the asset and hands over the result.
 */
#include "app/shell/window_icon.h"

#include <algorithm>

#include "app/assets.h"
#include "platform/sdl/window.h"

namespace {

constexpr uint8_t kClearAlpha = 16;  // fainter pixels than this count as background
constexpr int kGapColumns = 8;       // this many clear columns end the mark

struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // half-open
};

bool columnClear(const std::vector<uint8_t>& px, int w, int h, int x) {
    for (int y = 0; y < h; ++y)
        if (px[(size_t(y) * size_t(w) + size_t(x)) * 4 + 3] >= kClearAlpha) return false;
    return true;
}

// The opaque pixels of the logo's first mark: from its first opaque column to the first gap.
Box firstMark(const std::vector<uint8_t>& px, int w, int h) {
    Box b;
    int x = 0;
    while (x < w && columnClear(px, w, h, x)) ++x;
    // Nothing opaque was found, so the whole picture is the box, and the icon comes out
    // transparent or nearly so.
    if (x == w) return Box{0, 0, w, h};
    b.x0 = x;
    int clear = 0;
    // An opaque column resets the count, so gaps narrower than kGapColumns stay inside the mark.
    for (; x < w && clear < kGapColumns; ++x) clear = columnClear(px, w, h, x) ? clear + 1 : 0;
    // Takes the trailing clear columns off again. With opaque columns 5 to 24 the loop stops at x
    // = 33 with clear = 8, so x1 is 25.
    b.x1 = x - clear;
    // Starts inverted so the first opaque pixel sets both edges; column x0 is known to hold one.
    b.y0 = h;
    b.y1 = 0;
    for (int y = 0; y < h; ++y)
        for (int cx = b.x0; cx < b.x1; ++cx)
            if (px[(size_t(y) * size_t(w) + size_t(cx)) * 4 + 3] >= kClearAlpha) {
                b.y0 = std::min(b.y0, y);
                b.y1 = std::max(b.y1, y + 1);
            }
    return b;
}

}  // namespace

std::vector<uint8_t> windowIconFromLogo(const std::vector<uint8_t>& rgba, int width, int height, int side) {
    // The size test keeps every pixel index below inside the buffer; a longer buffer is accepted.
    if (width <= 0 || height <= 0 || side <= 0 || rgba.size() < size_t(width) * size_t(height) * 4) return {};
    Box b = firstMark(rgba, width, height);
    int bw = b.x1 - b.x0, bh = b.y1 - b.y0;
    int square = std::max(bw, bh);
    // The square around the mark, in logo pixels; each icon pixel averages its share of it
    // with alpha weighting, so the transparent background does not darken the edges.
    double ox = b.x0 - (square - bw) / 2.0, oy = b.y0 - (square - bh) / 2.0;
    // Logo pixels per icon pixel: a 100-pixel square on a 64-pixel icon gives 1.5625.
    double scale = double(square) / double(side);
    std::vector<uint8_t> out(size_t(side) * size_t(side) * 4, 0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // At least one logo pixel is sampled even when the mark is smaller than the icon and
            // the scale is below 1.
            int sx0 = int(ox + x * scale), sx1 = std::max(sx0 + 1, int(ox + (x + 1) * scale));
            int sy0 = int(oy + y * scale), sy1 = std::max(sy0 + 1, int(oy + (y + 1) * scale));
            double sum[4] = {0, 0, 0, 0};
            int count = 0;
            for (int sy = sy0; sy < sy1; ++sy)
                for (int sx = sx0; sx < sx1; ++sx) {
                    // Counted before the bounds test, so the parts of the square outside the logo
                    // weigh in as transparent.
                    ++count;
                    if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
                    const uint8_t* p = &rgba[(size_t(sy) * size_t(width) + size_t(sx)) * 4];
                    double a = p[3] / 255.0;
                    for (int c = 0; c < 3; ++c) sum[c] += p[c] * a;
                    sum[3] += a;
                }
            uint8_t* q = &out[(size_t(y) * size_t(side) + size_t(x)) * 4];
            // A fully transparent share stays zero, which also avoids dividing by zero below.
            if (sum[3] <= 0) continue;
            // Dividing by the alpha sum restores straight colour. One opaque pixel of red 200
            // beside one transparent pixel gives red 200 with alpha 128.
            for (int c = 0; c < 3; ++c) q[c] = uint8_t(std::min(255.0, sum[c] / sum[3] + 0.5));
            q[3] = uint8_t(std::min(255.0, 255.0 * sum[3] / count + 0.5));
        }
    return out;
}

void giveWindowTheLogoIcon(plat::Window* window) {
    std::vector<uint8_t> logo;
    int w = 0, h = 0;
    if (!decodeImage(readAsset("logo.png"), logo, w, h)) return;
    std::vector<uint8_t> icon = windowIconFromLogo(logo, w, h, kWindowIconSide);
    if (!icon.empty()) plat::setWindowIcon(window, icon.data(), kWindowIconSide);
}
