// The painting kit of the scenery textures: a CPU image with wrap-around pixel access, a
// rectangle fill, tileable hash-based value noise with a fractal sum, colour conversions and
// single-line text painted with the sign font and blended into the image.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "app/math.h"

struct Gfx;

// Colours are red, green, blue in 0..1 (x, y, z); a channel is stored as the float times
// 255, clamped to 0..255 and truncated.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // RGBA, rows from the top

    Image() = default;
    Image(int w, int h);  // every byte 255: opaque white

    // x and y wrap around (also when negative).
    void setPixel(int x, int y, const Vec3& colour, float alpha);
    Vec3 getPixel(int x, int y) const;
    // x0 <= x < x1, y0 <= y < y1, wrapped; alpha 255.
    void fillRect(int x0, int y0, int x1, int y1, const Vec3& colour);
    // Gfx::addTexture of the pixels: an sRGB texture with mipmaps; its index.
    int upload(Gfx& gfx) const;
    // The text in one line, centred in the columns x0..x1 - 1 and vertically in the whole
    // height, in the sign font (heavy italic) pixelHeight pixels per em, its coverage
    // blended over the pixels in colour. A text wider than the columns is drawn smaller until
    // it fits; nothing is painted outside the columns. False when no font could be opened
    // (the image is then unchanged).
    bool paintText(std::u16string_view text, int pixelHeight, const Vec3& colour, int x0, int x1);
};

// Opens the sign face once for the run (paintText does it itself otherwise). fontconfig must
// not start on two threads at once: call this first where workers will paint text. False
// when no face opens; that is logged once.
bool openSignFont();

// A repeatable value in [0, 1) of three integers (32-bit wrap-around arithmetic).
float hashNoise(int32_t a, int32_t b, int32_t c);
// Fractal value noise in [0, 1) over texture coordinates (one tile = 0..1), `period` cells
// across the first octave, each octave twice as fine; repeats exactly once per tile.
float valueFbm(float u, float v, int period, int octaves, int32_t seed);
// valueFbm of one period, octave count and seed with its lattice computed once: the same
// values, for painting whole images.
struct NoiseField {
    NoiseField(int period, int octaves, int32_t seed);
    float at(float u, float v) const;

    struct Octave {
        int cells;
        std::vector<float> values;  // cells x cells, row j after row j - 1
    };
    int period, octaves;
    std::vector<Octave> lattice;
};

// NoiseField::at along the rows of an image: the terms of each column are computed once, so
// a row costs four lattice reads and three blends per pixel and octave; the same values.
struct NoiseColumns {
    NoiseColumns(const NoiseField& field, std::vector<float> us);
    // out[x] = field.at(us[x], v) for every column x.
    void row(float v, std::vector<float>& out) const;

    struct Octave {
        std::vector<int> i0, i1;
        std::vector<float> sx;
    };
    const NoiseField& field;
    std::vector<float> us;
    std::vector<Octave> columns;
};

// Each channel raised to the power 2.2.
Vec3 srgbToLinear(const Vec3& c);
// 0xRRGGBB as three channels / 255.
Vec3 hexColor(uint32_t rgb);
