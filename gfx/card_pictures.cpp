/*
 * Turns the bytes of an oversized drawn view into a mip chain that ends at 1 x 1. cardPicture
 * decodes colour, shape and look into one float plane, boxes it down by the drawing scale, then
 * halves it level by level; coveragePicture takes the same path for a single channel. Each level
 * is reduced from the previous level's raw coverages, while the outward fill and the coverage gain
 * touch only what is stored, so neither builds up along the chain. The share of pixels passing the
 * half-way cut is measured once, after the first reduction, and every level's gain aims at it.
 */
#include "gfx/card_pictures.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// A pixel in floats: colour in linear light, coverage, shape xyzw, look (roughness, foliage).
constexpr int kChannels = 10;
using Px = std::array<float, kChannels>;

// Pixels lie row by row without gaps; at() does no range check, so callers clamp or test their
// coordinates first.
struct Plane {
    int w = 0, h = 0;
    std::vector<Px> px;
    Px& at(int x, int y) { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

// Channels 0 to 2 are colour, 3 coverage, 4 to 7 shape, 8 and 9 look; the loops in cardPicture and
// packed rely on these offsets.
constexpr int kCover = 3;

float toLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
// The linear light of each sRGB byte, worked out once: the views hold some hundred thousand
// pixels each.
const std::array<float, 256>& linearOfByte() {
    // Built on the first call and shared by later ones; C++ guarantees that a local static is
    // initialised once even if threads meet here.
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) t[size_t(i)] = toLinear(float(i) / 255.0f);
        return t;
    }();
    return table;
}
float toSrgb(float c) { return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f; }
// The clamp matters because coverage arrives multiplied by a gain of up to 16, which would
// otherwise wrap in a byte.
uint8_t byte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// The average of each block of f x f pixels (f x 1 or 1 x f where a side is already 1): the
// coverages plainly, everything else weighted by coverage.
Plane boxDown(Plane& src, int fx, int fy) {
    Plane d;
    // The division drops a remainder: a width of 5 halves to 2 and the fifth column is not read.
    d.w = std::max(src.w / fx, 1);
    d.h = std::max(src.h / fy, 1);
    d.px.assign(size_t(d.w) * size_t(d.h), {});
    for (int y = 0; y < d.h; ++y)
        for (int x = 0; x < d.w; ++x) {
            Px sum{};
            float weight = 0, cover = 0;
            for (int j = 0; j < fy; ++j)
                for (int i = 0; i < fx; ++i) {
                    // The clamp acts only where a side is shorter than its factor; the edge pixel
                    // is then counted repeatedly.
                    const int sx = std::min(x * fx + i, src.w - 1), sy = std::min(y * fy + j, src.h - 1);
                    const Px& s = src.at(sx, sy);
                    const float a = s[kCover];
                    // Weighting keeps the empty background out of the average: a covered pixel of
                    // value 1 beside an uncovered 0 gives 1 with coverage 0.5, not a darkened 0.5.
                    for (int k = 0; k < kChannels; ++k) sum[size_t(k)] += s[size_t(k)] * a;
                    weight += a;
                    cover += a;
                }
            Px& o = d.at(x, y);
            const float n = float(fx * fy);
            // A block with no coverage stays all zero, and fillOutwards gives it its values later.
            if (weight > 0)
                for (int k = 0; k < kChannels; ++k) o[size_t(k)] = sum[size_t(k)] / weight;
            // This must follow the loop above, which also wrote the coverage channel, but as an
            // average weighted by itself.
            o[kCover] = cover / n;
        }
    return d;
}

// Uncovered pixels take the average of their covered (or already filled) neighbours, ring by
// ring outwards; what no ring reaches takes the average of the whole picture.
void fillOutwards(Plane& p) {
    // Marks pixels that hold usable values: at first the covered ones, later also those filled by
    // earlier rings.
    std::vector<uint8_t> known(p.px.size());
    Px mean{};
    float count = 0;
    for (size_t i = 0; i < p.px.size(); ++i) {
        known[i] = p.px[i][kCover] > 0 ? 1 : 0;
        if (!known[i]) continue;
        for (int k = 0; k < kChannels; ++k) mean[size_t(k)] += p.px[i][size_t(k)];
        count += 1;
    }
    // A wholly empty picture has nothing to spread and stays zero; leaving here also avoids
    // dividing by zero.
    if (count == 0) return;
    for (float& m : mean) m /= count;
    for (int ring = 0; ring < 8; ++ring) {
        // Newly filled pixels are marked in a copy, so they feed the next ring but not this one,
        // and the result does not depend on the scan order.
        std::vector<uint8_t> next = known;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                const size_t i = size_t(y) * size_t(p.w) + size_t(x);
                if (known[i]) continue;
                Px sum{};
                float n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= p.w || ny >= p.h) continue;
                        const size_t j = size_t(ny) * size_t(p.w) + size_t(nx);
                        if (!known[j]) continue;
                        for (int k = 0; k < kChannels; ++k) sum[size_t(k)] += p.px[j][size_t(k)];
                        n += 1;
                    }
                if (n == 0) continue;
                // The pixel's own coverage is put back after the averaging, so the fill changes
                // its colour and shape but never widens the outline.
                const float a = p.px[i][kCover];
                for (int k = 0; k < kChannels; ++k) p.px[i][size_t(k)] = sum[size_t(k)] / n;
                p.px[i][kCover] = a;
                next[i] = 1;
            }
        known.swap(next);
    }
    // Eight rings reach eight pixels out; pixels farther away get the mean, again keeping their
    // own coverage.
    for (size_t i = 0; i < p.px.size(); ++i) {
        if (known[i]) continue;
        const float a = p.px[i][kCover];
        p.px[i] = mean;
        p.px[i][kCover] = a;
    }
}

// Share of pixels whose coverage times gain is at least 0.5; an empty list counts as 0.
float passingShare(const std::vector<float>& cover, float gain) {
    size_t n = 0;
    for (float a : cover) n += a * gain >= 0.5f;
    return cover.empty() ? 0.0f : float(n) / float(cover.size());
}

// The gain on a level's coverages under which the share of pixels passing the half-way cut is
// the full-size picture's share.
float coverageGain(const std::vector<float>& cover, float share) {
    // With no share to reach, the search would sink to its lower end and thin the coverage to a
    // quarter.
    if (share <= 0) return 1.0f;
    // Bisection works because the passing share never falls as the gain rises. Coverages 0.25,
    // 0.25, 0, 0 with a share of 0.5 settle at a gain of about 2, where 0.25 reaches the cut.
    float lo = 0.25f, hi = 16.0f;
    for (int i = 0; i < 24; ++i) {
        const float mid = 0.5f * (lo + hi);
        (passingShare(cover, mid) < share ? lo : hi) = mid;
    }
    // The upper end is the side that reaches the share, unless even 16 is too little. It is the
    // smallest such gain, so it can be below 1.
    return hi;
}

// The gain applies to coverage alone, and only colour goes back to sRGB; alpha, shape and look are
// stored as plain fractions.
CardLevel packed(const Plane& p, float coverGain) {
    CardLevel l;
    l.width = p.w;
    l.height = p.h;
    const size_t n = p.px.size();
    l.colour.resize(n * 4);
    l.shape.resize(n * 4);
    // Look fills two of its four bytes per pixel; resize leaves the other two at zero.
    l.look.resize(n * 4);
    for (size_t i = 0; i < n; ++i) {
        const Px& s = p.px[i];
        for (int k = 0; k < 3; ++k) l.colour[i * 4 + size_t(k)] = byte(toSrgb(s[size_t(k)]));
        l.colour[i * 4 + 3] = byte(s[kCover] * coverGain);
        for (int k = 0; k < 4; ++k) l.shape[i * 4 + size_t(k)] = byte(s[size_t(4 + k)]);
        for (int k = 0; k < 2; ++k) l.look[i * 4 + size_t(k)] = byte(s[size_t(8 + k)]);
    }
    return l;
}

std::vector<float> coverOf(const Plane& p) {
    std::vector<float> c(p.px.size());
    for (size_t i = 0; i < c.size(); ++i) c[i] = p.px[i][kCover];
    return c;
}

// boxDown of the coverages alone (w and h become the smaller picture's).
std::vector<float> boxDownCover(const std::vector<float>& src, int& w, int& h, int fx, int fy) {
    const int dw = std::max(w / fx, 1), dh = std::max(h / fy, 1);
    std::vector<float> d(size_t(dw) * size_t(dh));
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x) {
            float cover = 0;
            for (int j = 0; j < fy; ++j)
                for (int i = 0; i < fx; ++i) {
                    const int sx = std::min(x * fx + i, w - 1), sy = std::min(y * fy + j, h - 1);
                    cover += src[size_t(sy) * size_t(w) + size_t(sx)];
                }
            d[size_t(y) * size_t(dw) + size_t(x)] = cover / float(fx * fy);
        }
    // The sizes change only now, since the loops above still index src by the old width and
    // height.
    w = dw;
    h = dh;
    return d;
}

}  // namespace

std::vector<CoverageLevel> coveragePicture(const std::vector<uint8_t>& rgba, int channel, int width, int height,
                                           int scale) {
    std::vector<CoverageLevel> levels;
    const size_t n = size_t(width) * size_t(height);
    // Bad sizes, a channel outside 0 to 3 or too few bytes give an empty list, so callers looping
    // over the levels store nothing.
    if (width <= 0 || height <= 0 || scale <= 0 || channel < 0 || channel > 3 || rgba.size() < n * 4) return levels;
    std::vector<float> drawn(n);
    for (size_t i = 0; i < n; ++i) drawn[i] = float(rgba[i * 4 + size_t(channel)]) / 255.0f;
    int w = width, h = height;
    std::vector<float> level = boxDownCover(drawn, w, h, scale, scale);
    // Measured on the reduced picture, not on the oversized drawing, as this is the level the
    // smaller ones must match.
    const float share = passingShare(level, 1.0f);
    for (;;) {
        const float gain = coverageGain(level, share);
        CoverageLevel l;
        l.width = w;
        l.height = h;
        l.cover.reserve(level.size());
        for (float a : level) l.cover.push_back(byte(a * gain));
        levels.push_back(std::move(l));
        if (w == 1 && h == 1) break;
        // A side that has reached 1 keeps a factor of 1 while the other goes on halving: 4 x 1, 2
        // x 1, 1 x 1.
        level = boxDownCover(level, w, h, w > 1 ? 2 : 1, h > 1 ? 2 : 1);
    }
    return levels;
}

CardPicture cardPicture(const std::vector<uint8_t>& colour, const std::vector<uint8_t>& shape,
                        const std::vector<uint8_t>& look, int width, int height, int scale) {
    CardPicture pic;
    const size_t n = size_t(width) * size_t(height);
    // All three pictures must cover the full size; otherwise the result has no levels.
    if (width <= 0 || height <= 0 || scale <= 0 || colour.size() < n * 4 || shape.size() < n * 4 || look.size() < n * 4)
        return pic;
    const std::array<float, 256>& linear = linearOfByte();
    Plane drawn;
    drawn.w = width;
    drawn.h = height;
    drawn.px.resize(n);
    for (size_t i = 0; i < n; ++i) {
        Px& d = drawn.px[i];
        // Colour is averaged in linear light, so it is decoded before any reduction.
        for (int k = 0; k < 3; ++k) d[size_t(k)] = linear[colour[i * 4 + size_t(k)]];
        d[kCover] = float(colour[i * 4 + 3]) / 255.0f;
        for (int k = 0; k < 4; ++k) d[size_t(4 + k)] = float(shape[i * 4 + size_t(k)]) / 255.0f;
        for (int k = 0; k < 2; ++k) d[size_t(8 + k)] = float(look[i * 4 + size_t(k)]) / 255.0f;
    }
    Plane level = boxDown(drawn, scale, scale);
    const float coverShare = passingShare(coverOf(level), 1.0f);
    for (;;) {
        Plane filled = level;
        // Filled pixels keep zero coverage but carry their neighbours' colour, so texture
        // filtering across an edge does not mix in black.
        fillOutwards(filled);
        pic.levels.push_back(packed(filled, coverageGain(coverOf(level), coverShare)));
        if (level.w == 1 && level.h == 1) break;
        level = boxDown(level, level.w > 1 ? 2 : 1, level.h > 1 ? 2 : 1);
    }
    return pic;
}
