#include "world/kit/texture_kit.h"

#include <cmath>

#include "gfx/gfx.h"

namespace {
uint8_t channelByte(float c) {
    float v = c * 255.0f;
    if (!(v > 0)) return 0;  // also NaN
    return v >= 255.0f ? 255 : uint8_t(v);
}
int wrap(int v, int size) {
    int r = v % size;
    return r < 0 ? r + size : r;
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
    return float(h & 0xFFFFFFu) * (1.0f / 16777216.0f);
}

float valueFbm(float u, float v, int period, int octaves, int32_t seed) {
    float amplitude = 0.5f, sum = 0, total = 0;
    int cells = period;
    for (int o = 0; o < octaves; ++o) {
        float x = u * float(cells), y = v * float(cells);
        float fx0 = std::floor(x), fy0 = std::floor(y);
        int ix = int(fx0), iy = int(fy0);
        float fx = x - fx0, fy = y - fy0;
        auto value = [&](int i, int j) { return hashNoise(wrap(i, cells), wrap(j, cells), seed + o); };
        float sx = (3 - 2 * fx) * fx * fx, sy = (3 - 2 * fy) * fy * fy;
        float bottom = lerp(value(ix, iy), value(ix + 1, iy), sx);
        float top = lerp(value(ix, iy + 1), value(ix + 1, iy + 1), sx);
        sum += lerp(bottom, top, sy) * amplitude;
        total += amplitude;
        amplitude /= 2;
        cells *= 2;
    }
    return total > 0 ? sum / total : 0.0f;
}

Vec3 srgbToLinear(const Vec3& c) { return {std::pow(c.x, 2.2f), std::pow(c.y, 2.2f), std::pow(c.z, 2.2f)}; }

Vec3 hexColor(uint32_t rgb) {
    return {float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f};
}
