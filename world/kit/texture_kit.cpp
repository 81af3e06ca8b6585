/*
 * Paints RGBA images on the CPU and supplies the repeating noise to paint them with. Pixel access
 * and noise lattices wrap through the same helper, so patterns join at the tile edges. The noise
 * comes in three forms: direct hashing, a stored lattice, and a stored lattice with precomputed
 * columns. They share cellOf and the same seed per octave, and must stay in step to give equal
 * values.
 */
#include "world/kit/texture_kit.h"

#include <cmath>
#include <utility>

#include "gfx/gfx.h"

namespace {
uint8_t channelByte(float c) {
    float v = c * 255.0f;
    if (!(v > 0)) return 0;  // also NaN
    // The upper bound is tested before the cast, since converting an out-of-range float to uint8_t
    // is undefined; 0.5 gives 127.5 and is stored as 127.
    return v >= 255.0f ? 255 : uint8_t(v);
}
int wrap(int v, int size) {
    if (v >= 0 && v < size) return v;
    // The remainder takes the sign of v: -1 % 8 is -1, which becomes 7.
    int r = v % size;
    return r < 0 ? r + size : r;
}
// std::floor for |x| < 2^31, without the library call the baseline instruction set needs.
float floorOf(float x) {
    // The cast truncates towards zero, so -1.5 becomes -1, which is greater than x and is lowered
    // to -2.
    int i = int(x);
    return float(i - (float(i) > x ? 1 : 0));
}
}  // namespace

Image::Image(int w, int h) : width(w > 0 ? w : 0), height(h > 0 ? h : 0) {
    pixels.assign(size_t(width) * size_t(height) * 4, 255);
}

void Image::setPixel(int x, int y, const Vec3& colour, float alpha) {
    if (width <= 0 || height <= 0) return;
    uint8_t* p = &pixels[(size_t(wrap(y, height)) * size_t(width) + size_t(wrap(x, width))) * 4];
    p[0] = channelByte(colour.x);
    p[1] = channelByte(colour.y);
    p[2] = channelByte(colour.z);
    p[3] = channelByte(alpha);
}

Vec3 Image::getPixel(int x, int y) const {
    if (width <= 0 || height <= 0) return {};
    const uint8_t* p = &pixels[(size_t(wrap(y, height)) * size_t(width) + size_t(wrap(x, width))) * 4];
    return {float(p[0]) / 255.0f, float(p[1]) / 255.0f, float(p[2]) / 255.0f};
}

void Image::fillRect(int x0, int y0, int x1, int y1, const Vec3& colour) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) setPixel(x, y, colour, 1.0f);
}

int Image::upload(Gfx& gfx) const { return gfx.addTexture(pixels, width, height); }

float hashNoise(int32_t a, int32_t b, int32_t c) {
    uint32_t h = uint32_t(a) * 374761393u + uint32_t(b) * 668265263u - uint32_t(c) * 2048144777u;
    h ^= h >> 13;
    h *= 1274126177u;
    h ^= h >> 16;
    // 24 bits fit a float exactly, so the largest result is 16777215 / 16777216 and 1 is never
    // reached.
    return float(h & 0xFFFFFFu) * (1.0f / 16777216.0f);
}

namespace {
// One octave's lattice cell and blend weight along one axis.
struct Cell {
    int i0, i1;
    float s;
};
Cell cellOf(float coordinate, int cells) {
    float x = coordinate * float(cells);
    float x0 = floorOf(x);
    // The lattice wraps once per tile; the neighbour of the last cell is the first.
    int i0 = wrap(int(x0), cells);
    float f = x - x0;
    // The smoothstep weight has zero slope at both ends, so cells join without creases. Coordinate
    // 0.9 over 4 cells gives x = 3.6, cells 3 and 0, and a weight of 0.648.
    return {i0, i0 + 1 == cells ? 0 : i0 + 1, (3 - 2 * f) * f * f};
}

// The fractal sum over a lattice of values looked up as value(octave, i, j), i and j already
// wrapped into the octave's cells.
template <typename Lattice>
float fbm(float u, float v, int period, int octaves, const Lattice& value) {
    if (period < 1) return 0;
    float amplitude = 0.5f, sum = 0, total = 0;
    int cells = period;
    for (int o = 0; o < octaves; ++o) {
        Cell x = cellOf(u, cells), y = cellOf(v, cells);
        float bottom = lerp(value(o, x.i0, y.i0), value(o, x.i1, y.i0), x.s);
        float top = lerp(value(o, x.i0, y.i1), value(o, x.i1, y.i1), x.s);
        sum += lerp(bottom, top, y.s) * amplitude;
        total += amplitude;
        amplitude /= 2;
        cells *= 2;
    }
    // Dividing by the summed amplitudes keeps the range whatever the octave count: three octaves
    // sum to 0.875. No octaves give 0.
    return total > 0 ? sum / total : 0.0f;
}
}  // namespace

float valueFbm(float u, float v, int period, int octaves, int32_t seed) {
    return fbm(u, v, period, octaves, [seed](int o, int i, int j) { return hashNoise(i, j, seed + o); });
}

NoiseField::NoiseField(int period_, int octaves_, int32_t seed) : period(period_), octaves(octaves_) {
    int cells = period;
    // Each octave stores four times the values of the one before: period 4 with 3 octaves holds 16
    // + 64 + 256. A period below 1 stores none, and fbm returns before looking one up.
    for (int o = 0; o < octaves && period > 0; ++o, cells *= 2) {
        std::vector<float> values(size_t(cells) * size_t(cells));
        for (int j = 0; j < cells; ++j)
            for (int i = 0; i < cells; ++i) values[size_t(j) * size_t(cells) + size_t(i)] = hashNoise(i, j, seed + o);
        lattice.push_back({cells, std::move(values)});
    }
}

float NoiseField::at(float u, float v) const {
    return fbm(u, v, period, octaves, [this](int o, int i, int j) {
        const Octave& oc = lattice[size_t(o)];
        return oc.values[size_t(j) * size_t(oc.cells) + size_t(i)];
    });
}

// Keeps a reference to the field, which must outlive this object and stay unchanged. The body
// reads us, as u has been moved from.
NoiseColumns::NoiseColumns(const NoiseField& f, std::vector<float> u) : field(f), us(std::move(u)) {
    int cells = field.period;
    for (int o = 0; o < field.octaves && field.period > 0; ++o, cells *= 2) {
        Octave oc;
        for (float x : us) {
            Cell c = cellOf(x, cells);
            oc.i0.push_back(c.i0);
            oc.i1.push_back(c.i1);
            oc.sx.push_back(c.s);
        }
        columns.push_back(std::move(oc));
    }
}

void NoiseColumns::row(float v, std::vector<float>& out) const {
    const size_t n = us.size();
    out.assign(n, 0.0f);
    if (field.period < 1) return;
    float amplitude = 0.5f, total = 0;
    int cells = field.period;
    // Repeats fbm's arithmetic in the same order, across x first and then y, with the two lattice
    // rows fixed for the whole image row.
    for (size_t o = 0; o < columns.size(); ++o) {
        const Cell y = cellOf(v, cells);
        const NoiseField::Octave& lat = field.lattice[o];
        const float* r0 = &lat.values[size_t(y.i0) * size_t(lat.cells)];
        const float* r1 = &lat.values[size_t(y.i1) * size_t(lat.cells)];
        const Octave& c = columns[o];
        for (size_t x = 0; x < n; ++x) {
            float bottom = lerp(r0[c.i0[x]], r0[c.i1[x]], c.sx[x]);
            float top = lerp(r1[c.i0[x]], r1[c.i1[x]], c.sx[x]);
            out[x] += lerp(bottom, top, y.s) * amplitude;
        }
        total += amplitude;
        amplitude /= 2;
        cells *= 2;
    }
    if (total > 0)
        for (float& value : out) value /= total;
}

Vec3 srgbToLinear(const Vec3& c) { return {std::pow(c.x, 2.2f), std::pow(c.y, 2.2f), std::pow(c.z, 2.2f)}; }

Vec3 hexColor(uint32_t rgb) {
    return {float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f};
}
