/*
 * Turns integer keys into repeatable pseudo-random values and blends them into smooth noise. The
 * hash feeds a lattice of values in [-1, 1), the noise functions interpolate between neighbouring
 * lattice points, and fbm stacks several scales of the 2-D noise.
 */
#include "tools/assetgen/noise.h"

#include <cmath>

uint32_t hash32(uint32_t a, uint32_t b, uint32_t c) {
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// Keeps the top 24 bits, which a float holds exactly, so the largest result stays below 1.
float hashUnit(uint32_t a, uint32_t b, uint32_t c) { return float(hash32(a, b, c) >> 8) * (1.0f / 16777216.0f); }

namespace {
float fade(float t) { return t * t * (3 - 2 * t); }
float lattice(int32_t x, int32_t y, uint32_t seed) { return hashUnit(uint32_t(x), uint32_t(y), seed) * 2 - 1; }
}  // namespace

float periodicNoise(float x, int cells, uint32_t seed) {
    float f = (x - std::floor(x)) * float(cells);
    int i = int(std::floor(f));
    float t = fade(f - float(i));
    // The wrap joins the ends of the period: x = 0.95 with 4 cells gives f = 3.8, which blends
    // cell 3 into cell 0.
    int a = i % cells, b = (i + 1) % cells;
    return lattice(a, 0, seed) * (1 - t) + lattice(b, 0, seed) * t;
}

float valueNoise(float x, float y, uint32_t seed) {
    // Floor, not truncation, keeps the cells even across zero: -0.25 lies in cell -1 at 0.75.
    float fx = std::floor(x), fy = std::floor(y);
    int32_t ix = int32_t(fx), iy = int32_t(fy);
    float tx = fade(x - fx), ty = fade(y - fy);
    float a = lattice(ix, iy, seed), b = lattice(ix + 1, iy, seed);
    float c = lattice(ix, iy + 1, seed), d = lattice(ix + 1, iy + 1, seed);
    return (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty;
}

float fbm(float x, float y, int octaves, uint32_t seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * valueNoise(x, y, seed + uint32_t(o) * 1013u);
        // Dividing by the summed amplitudes keeps the range for any octave count from 1 up; two
        // octaves sum to 0.75.
        norm += amp;
        x = x * 2.03f + 17.1f;
        y = y * 2.03f - 9.7f;
        amp *= 0.5f;
    }
    return sum / norm;
}

float smoothstep(float e0, float e1, float x) {
    float t = (x - e0) / (e1 - e0);
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return t * t * (3 - 2 * t);
}
