// Sky panorama processing: ridge mask, half-float texels, sun and irradiance.
#include "gfx/sky_image.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "app/hdr.h"

namespace {

constexpr int kGridCols = 256;
constexpr int kGridRows = 128;
constexpr int kRidgeHalfWidth = 15;  // 31 columns in the median
constexpr int kRidgeRun = 5;         // non-sky pixels in a row that make terrain

// The index is computed in size_t so large panoramas do not overflow int. Nothing is range-checked
// here; callers keep x and y inside the image.
inline const float* pixel(const float* rgb, int width, int x, int y) {
    return rgb + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
}

inline float pixelLum(const float* p) { return skyLum(p[0], p[1], p[2]); }

// rows * h / d without overflow for any image height.
inline int rowAt(int64_t num, int height, int den) { return static_cast<int>(num * height / den); }

// Block averages the sun search and the irradiance work on. Small images get blocks of at
// least one pixel, kept inside the image, so no cell is ever empty.
std::vector<Vec3> skyGrid(int width, int height, const float* rgb) {
    // A 4096 x 2048 panorama gives blocks of 16 x 16 pixels. At a width of 100 the blocks are one
    // pixel wide and the cells from column 99 on all repeat the last pixel column.
    const int bw = std::max(1, width / kGridCols);
    const int bh = std::max(1, height / kGridRows);
    std::vector<Vec3> grid(static_cast<size_t>(kGridCols) * kGridRows);
    for (int r = 0; r < kGridRows; ++r) {
        const int y0 = std::min(r * bh, height - bh);
        for (int c = 0; c < kGridCols; ++c) {
            const int x0 = std::min(c * bw, width - bw);
            double sr = 0, sg = 0, sb = 0;
            for (int y = y0; y < y0 + bh; ++y) {
                const float* p = pixel(rgb, width, x0, y);
                for (int x = 0; x < bw; ++x, p += 3) sr += p[0], sg += p[1], sb += p[2];
            }
            const double n = static_cast<double>(bw) * bh;
            grid[static_cast<size_t>(r) * kGridCols + c] =
                Vec3(static_cast<float>(sr / n), static_cast<float>(sg / n), static_cast<float>(sb / n));
        }
    }
    return grid;
}

// Angles of cell centres: theta runs down from the zenith, phi from -pi to pi across the width.
// The half cell keeps theta off the poles, where the sine weight would be zero.
inline float cellTheta(int r) { return (static_cast<float>(r) + 0.5f) * kPi / kGridRows; }
inline float cellPhi(int c) { return (static_cast<float>(c) + 0.5f) * kTwoPi / kGridCols - kPi; }

// Takes the brightest cell of the upper half as the sun; on a tie the first one found stays.
// Starting below zero means even a black sky selects a cell.
void findSun(const std::vector<Vec3>& grid, float hdriYaw, SkyImage& out) {
    float best = -1;
    int bestR = 0, bestC = 0;
    for (int r = 0; r < kGridRows / 2; ++r) {
        for (int c = 0; c < kGridCols; ++c) {
            const Vec3& L = grid[static_cast<size_t>(r) * kGridCols + c];
            const float lum = skyLum(L.x, L.y, L.z);
            if (lum > best) best = lum, bestR = r, bestC = c;
        }
    }
    Vec3 dir = normalize(skyDirection(cellTheta(bestR), cellPhi(bestC), hdriYaw));
    // A sun at or below the horizon would light the scene from underneath: lift it.
    if (dir.y < 0.12f) {
        // Normalising after the lift shrinks y slightly: a sun right at the horizon ends near
        // 0.119.
        dir.y = 0.12f;
        dir = normalize(dir);
    }
    out.sunDir = dir;

    const Vec3& L = grid[static_cast<size_t>(bestR) * kGridCols + bestC];
    // Only the hue is kept, with the strongest channel at 1, then moved halfway to warm white:
    // (20, 18, 10) becomes (1, 0.9, 0.5) and then (1, 0.925, 0.69). The floor avoids dividing by
    // zero on a black cell.
    const float peak = std::max({L.x, L.y, L.z, 1e-6f});
    const Vec3 c = L.scale(1.0f / peak);
    const Vec3 warm(1.0f, 0.95f, 0.88f);
    out.sunColor = c + (warm - c) * 0.5f;
}

void projectIrradiance(const std::vector<Vec3>& grid, float hdriYaw, SkyImage& out) {
    double lumSum = 0;
    for (const Vec3& L : grid) lumSum += skyLum(L.x, L.y, L.z);
    // Six times the mean luminance. With a mean of 0.5 the limit is 3, and a cell of 300 is scaled
    // by 0.01 in all channels, which keeps its hue.
    const float threshold = static_cast<float>(6.0 * lumSum / static_cast<double>(grid.size()));

    double acc[9][3] = {};
    for (int r = 0; r < kGridRows; ++r) {
        const float theta = cellTheta(r);
        // The constant is the cell's angular area, (2 pi / 256) * (pi / 128), and the sine shrinks
        // it towards the poles. It has to change together with the grid size.
        const double w = 0.0006023929 * std::sin(static_cast<double>(theta));
        for (int c = 0; c < kGridCols; ++c) {
            const Vec3 n = skyDirection(theta, cellPhi(c), hdriYaw);
            Vec3 L = grid[static_cast<size_t>(r) * kGridCols + c];
            // The sun and other hot spots are clipped so they do not dominate the ambient.
            const float lum = skyLum(L.x, L.y, L.z);
            if (lum > threshold) L = L.scale(threshold / lum);
            const double x = n.x, y = n.y, z = n.z;
            // Real spherical harmonics up to the second band. The order must match k below and the
            // order in which the coefficients in sh are read.
            const double basis[9] = {
                0.282095,
                0.488603 * y,
                0.488603 * z,
                0.488603 * x,
                1.092548 * x * y,
                1.092548 * y * z,
                0.946176 * z * z - 0.315392,
                1.092548 * x * z,
                0.546274 * (x * x - y * y),
            };
            for (int i = 0; i < 9; ++i) {
                acc[i][0] += w * L.x * basis[i];
                acc[i][1] += w * L.y * basis[i];
                acc[i][2] += w * L.z * basis[i];
            }
        }
    }
    // Basis constant times the cosine-lobe factor of each band, so the shaders' sum gives
    // irradiance / pi directly.
    const double k[9] = {0.282095, 0.325735, 0.325735, 0.325735, 0.273137,
                         0.273137, 0.078848, 0.273137, 0.136569};
    // Check with a uniform sky of 1: the first sum is 4 pi * 0.282095 = 3.545, and times 0.282095
    // that is 1, while the other terms cancel out.
    for (int i = 0; i < 9; ++i) {
        out.sh[i] = Vec3(static_cast<float>(acc[i][0] * k[i]), static_cast<float>(acc[i][1] * k[i]),
                         static_cast<float>(acc[i][2] * k[i]));
    }
}

}  // namespace

// Rebiases the exponent from 127 to 15 and truncates the mantissa, so 1.0 becomes 0x3C00. Values
// below the smallest normal half turn into signed zero; those too large, infinities and NaN
// included, become 65504 with their sign, so no infinity reaches the texture.
uint16_t floatToHalf(float f) {
    const uint32_t bits = std::bit_cast<uint32_t>(f);
    const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000u);
    const int e = static_cast<int>((bits >> 23) & 0xFFu) - 112;
    if (e <= 0) return sign;
    if (e >= 31) return static_cast<uint16_t>(sign | 0x7BFFu);
    return static_cast<uint16_t>(sign | (static_cast<uint32_t>(e) << 10) | ((bits >> 13) & 0x3FFu));
}

// A 4096 x 2048 image gives 13 levels, down to 1 x 1.
int skyMipCount(int width, int height) {
    const unsigned side = static_cast<unsigned>(std::max({width, height, 1}));
    return static_cast<int>(std::bit_width(side));  // 1 + floor(log2(side))
}

// Median luminance of a sparse sample between 55 and 70 degrees from the zenith; at height 1024
// that is rows 312 to 397. A median keeps the sun or a few dark peaks from shifting the reference.
// Width and height must be positive, which processSky checks first.
float skyReferenceBrightness(int width, int height, const float* rgb) {
    std::vector<float> lums;
    const int first = rowAt(55, height, 180);
    const int stop = rowAt(70, height, 180);
    for (int r = first; r < stop; r += 4)
        for (int x = 0; x < width; x += 8) lums.push_back(pixelLum(pixel(rgb, width, x, r)));
    // A panorama too short for the band still needs a reference: use the band's first row.
    if (lums.empty()) {
        const int r = std::min(first, height - 1);
        for (int x = 0; x < width; x += 8) lums.push_back(pixelLum(pixel(rgb, width, x, r)));
    }
    auto mid = lums.begin() + static_cast<std::ptrdiff_t>(lums.size() / 2);
    std::nth_element(lums.begin(), mid, lums.end());
    return *mid;
}

// Scans each column downwards from a sixth of the height to just past the horizon, and stores the
// row where the first long enough non-sky run began. If rows 400 to 404 fail the sky test, the
// result is 400. A column without such a run keeps the horizon row.
std::vector<int> skyRidgeRows(int width, int height, const float* rgb, float reference) {
    const int horizon = height / 2;
    const int first = height / 6;
    const int stop = height / 90 + horizon;
    std::vector<int> ridge(static_cast<size_t>(width), horizon);
    for (int x = 0; x < width; ++x) {
        int run = 0;
        for (int k = first; k < stop; ++k) {
            const float* p = pixel(rgb, width, x, k);
            const float lum = pixelLum(p);
            // Sky is either bluer than red and not too dark, which rules out bluish shaded slopes,
            // or clearly brighter than the reference, which admits white cloud.
            const bool openSky = (p[2] > 1.06f * p[0] && lum > 0.3f * reference) || lum > 1.15f * reference;
            run = openSky ? 0 : run + 1;
            if (run == kRidgeRun) {
                ridge[static_cast<size_t>(x)] = k - (kRidgeRun - 1);
                break;
            }
        }
    }
    return ridge;
}

// A running median removes spikes: up to 15 stray columns out of 31 cannot pull the line beyond
// the range of the others, while broad slopes survive.
std::vector<int> smoothRidge(const std::vector<int>& ridge) {
    const int width = static_cast<int>(ridge.size());
    std::vector<int> filtered(ridge.size());
    int window[2 * kRidgeHalfWidth + 1];
    for (int x = 0; x < width; ++x) {
        for (int d = -kRidgeHalfWidth; d <= kRidgeHalfWidth; ++d) {
            // The panorama's left and right edges meet, so the window wraps. Adding width handles
            // negative remainders: at width 1000, column -15 becomes 985.
            const int i = ((x + d) % width + width) % width;
            window[d + kRidgeHalfWidth] = ridge[static_cast<size_t>(i)];
        }
        std::nth_element(window, window + kRidgeHalfWidth, window + 2 * kRidgeHalfWidth + 1);
        filtered[static_cast<size_t>(x)] = window[kRidgeHalfWidth];
    }
    return filtered;
}

// Unit direction for a panorama angle. Without yaw, phi 0 faces -z and phi pi / 2 faces +x. The
// sun and the irradiance both use it, so they turn together with hdriYaw.
Vec3 skyDirection(float theta, float phi, float hdriYaw) {
    const float st = std::sin(theta);
    const Vec3 v(st * std::sin(phi), std::cos(theta), -st * std::cos(phi));
    const float a = -hdriYaw;
    const float ca = std::cos(a), sa = std::sin(a);
    return {ca * v.x - sa * v.z, v.y, sa * v.x + ca * v.z};
}

bool processSky(int width, int height, const std::vector<float>& rgb, float hdriYaw, SkyImage& out,
                std::string& err) {
    // The helpers below index without checks and rely on this test. On failure out is left
    // untouched.
    if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
        err = kSkyReadError;
        return false;
    }
    const float* data = rgb.data();

    const float reference = skyReferenceBrightness(width, height, data);
    const std::vector<int> ridge = smoothRidge(skyRidgeRows(width, height, data, reference));

    out.width = width;
    out.height = height;
    out.skyTexels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    uint16_t* texel = out.skyTexels.data();
    const float rows = static_cast<float>(height);
    for (int y = 0; y < height; ++y) {
        const float* p = pixel(data, width, 0, y);
        for (int x = 0; x < width; ++x, p += 3, texel += 4) {
            // 1 above the ridge line, 0 from the row below it, a soft edge about H/1200 rows wide.
            const float above = static_cast<float>(ridge[static_cast<size_t>(x)] - y + 1);
            // At height 2400 the factor is 0.5: the ridge row gets 0.5, the row above it 1 and the
            // row below it 0.
            const float mask = clamp(above * 1200.0f / rows, 0, 1);
            texel[0] = floatToHalf(p[0]);
            texel[1] = floatToHalf(p[1]);
            texel[2] = floatToHalf(p[2]);
            texel[3] = floatToHalf(mask);
        }
    }
    out.skyMips = skyMipCount(width, height);

    // The grid averages the source floats, so the half-float range limit does not dim the sun, and
    // the ridge mask plays no part in the lighting.
    const std::vector<Vec3> grid = skyGrid(width, height, data);
    findSun(grid, hdriYaw, out);
    projectIrradiance(grid, hdriYaw, out);
    out.envIntensity = 1;
    return true;
}

bool readSky(const std::string& path, float hdriYaw, SkyImage& sky, std::string& error) {
    int width = 0, height = 0;
    std::vector<float> rgb;
    // A failed load skips the processing, and either failure reports the same error.
    if (!loadHdr(path, width, height, rgb) || !processSky(width, height, rgb, hdriYaw, sky, error)) {
        error = kSkyReadError;
        return false;
    }
    return true;
}
