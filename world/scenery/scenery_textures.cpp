// Every surface texture of the scenery, computed from noise and simple patterns at
// each build, so the program carries no texture files for its world. Nothing here draws from
// the shared random sequence, so the pixels are the same at every build; the painting is
// split into bands of rows over worker threads and the uploads follow in a fixed order.
#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#include "gfx/gfx.h"
#include "world/kit/texture_kit.h"
#include "world/scenery/scenery_signs.h"
#include "world/scenery/scenery_stages.h"

namespace {

using RowPainter = void (*)(Image&, int y);

// The texture coordinate u of every column of a `width` wide image, times `scale`, as the
// painters pass it to the noise.
std::vector<float> across(int width, float scale) {
    std::vector<float> us;
    for (int x = 0; x < width; ++x) us.push_back(scale * (float(x) / float(width)));
    return us;
}

void roadRow(Image& img, int y) {
    static const NoiseField grain(8, 4, 3);
    static const NoiseColumns grainColumns(grain, across(512, 2));
    const float W = float(img.width), H = float(img.height);
    std::vector<float> m0;
    grainColumns.row(4 * (float(y) / H), m0);
    for (int x = 0; x < img.width; ++x) {
        float u = float(x) / W;
        float m = m0[size_t(x)];
        float o = hashNoise(x, y, 7);
        bool stone = o > 0.93f;
        float base = stone ? 0.41f : 0.31f;
        float speck = (!stone && o < 0.05f) ? 0.05f : 0.0f;
        float g = m * 0.1f + base - speck;
        float d = (u - 0.5f) * 6.25f;
        float c = 0.045f * std::exp(-(d * d));
        img.setPixel(x, y, {g - c, g - c, 1.03f * g - c}, clamp((stone ? 0.8f : 0.65f) + 0.3f * m, 0, 1));
        // The markings are blends over the asphalt, with less roughness than it.
        float uc = (float(x) + 0.5f) / 512.0f;
        if ((uc > 0.045f && uc < 0.058f) || (uc > 0.942f && uc < 0.955f))
            img.setPixel(x, y, Vec3::lerp(img.getPixel(x, y), {0.88f, 0.87f, 0.84f}, 0.92f), 0.5f);
        else if (uc > 0.494f && uc < 0.506f && y % 512 < 256)
            img.setPixel(x, y, Vec3::lerp(img.getPixel(x, y), {0.9f, 0.88f, 0.82f}, 0.85f), 0.55f);
    }
}

void snowfieldRow(Image& img, int y) {
    static const NoiseField drifts(4, 5, 61), streaks(8, 3, 67);
    static const NoiseColumns driftColumns(drifts, across(1024, 1)), streakColumns(streaks, across(1024, 1));
    const Vec3 lo = hexColor(0xC9D6E8), hi = hexColor(0xF6F9FD);
    const float v = float(y) / float(img.height);
    std::vector<float> t0, s0;
    driftColumns.row(v, t0);
    streakColumns.row(6 * v, s0);
    for (int x = 0; x < img.width; ++x) {
        float t = t0[size_t(x)];
        float s = s0[size_t(x)];
        float h = hashNoise(x, y, 71);
        img.setPixel(x, y, Vec3::lerp(lo, hi, clamp(1.25f * t - 0.05f, 0, 1)) * (0.95f + 0.08f * s + 0.03f * h), 1);
    }
}

void shoulderRow(Image& img, int y) {
    static const NoiseField packed(8, 4, 73), ruts(4, 3, 79);
    static const NoiseColumns packedColumns(packed, across(512, 1)), rutColumns(ruts, across(512, 3));
    const Vec3 lo = hexColor(0xB9C2CF), hi = hexColor(0xEEF2F8), grit = hexColor(0x8E96A1);
    const float v = float(y) / float(img.height);
    std::vector<float> a0, b0;
    packedColumns.row(v, a0);
    rutColumns.row(0.5f * v, b0);
    for (int x = 0; x < img.width; ++x) {
        float a = a0[size_t(x)];
        float b = b0[size_t(x)];
        Vec3 base = Vec3::lerp(lo, hi, clamp(1.3f * a - 0.1f, 0, 1));
        float grey = 0.6f * clamp(3 * (b - 0.62f), 0, 1);
        img.setPixel(x, y, Vec3::lerp(base, grit, grey) * (0.96f + 0.05f * hashNoise(x, y, 83)), 1);
    }
}

void kerbRow(Image& img, int y) {
    Vec3 band = (y / 64) % 2 == 0 ? hexColor(0xC8281E) : hexColor(0xEEEAE2);
    if (y % 8 < 2) band = band * 0.8f;  // grooves
    for (int x = 0; x < img.width; ++x) img.setPixel(x, y, band * (0.92f + 0.08f * hashNoise(x, y, 3)), 1);
}

void chevronRow(Image& img, int y) {
    for (int x = 0; x < img.width; ++x) {
        int k = (y + (40 * std::abs(x - 128)) / 64) % 48;
        img.setPixel(x, y, k >= 22 ? hexColor(0xFF6A1A) : hexColor(0x1A1418), 1);
    }
}

void hazardRow(Image& img, int y) {
    for (int x = 0; x < img.width; ++x) img.setPixel(x, y, (x + y) % 48 >= 24 ? hexColor(0x16121A) : hexColor(0xFFC21A), 1);
}

void chequerRow(Image& img, int y) {
    for (int x = 0; x < img.width; ++x)
        img.setPixel(x, y, ((x / 16) ^ (y / 16)) % 2 ? hexColor(0x111111) : hexColor(0xF4F4F4), 1);
}

void concreteRow(Image& img, int y) {
    static const NoiseField mottle(8, 4, 41);
    static const NoiseColumns mottleColumns(mottle, across(256, 1));
    std::vector<float> m;
    mottleColumns.row(float(y) / 256, m);
    for (int x = 0; x < img.width; ++x) img.setPixel(x, y, Vec3{0.55f, 0.54f, 0.52f} * (0.85f + 0.3f * m[size_t(x)]), 1);
}

// One texture of the build: either painted row by row (split into bands over the workers)
// or painted whole by one job.
struct TextureJob {
    Image image;
    RowPainter rows = nullptr;
    Image (*whole)() = nullptr;
};

constexpr int kBandRows = 32;

}  // namespace

std::vector<Image> paintSceneryTextures(int threads) {
    std::vector<TextureJob> jobs(13);
    auto rows = [&](int i, int w, int h, RowPainter p) {
        jobs[size_t(i)].image = Image(w, h);
        jobs[size_t(i)].rows = p;
    };
    rows(0, 512, 1024, roadRow);
    jobs[1].image = Image(4, 4);  // plain white, as created
    rows(2, 1024, 1024, snowfieldRow);
    rows(3, 512, 512, shoulderRow);
    rows(4, 64, 256, kerbRow);
    rows(5, 256, 256, chevronRow);
    rows(6, 256, 64, hazardRow);
    jobs[7].whole = paintAdBanner;
    rows(8, 128, 128, chequerRow);
    rows(9, 256, 256, concreteRow);
    jobs[10].whole = paintKestrelBoard;
    jobs[11].whole = paintLoopWarning;
    jobs[12].whole = paintJumpWarning;

    // Work items: the printed boards first (their font is the slowest single piece), then the
    // bands of rows.
    struct Item {
        size_t job;
        int y0, y1;
    };
    std::vector<Item> items;
    for (size_t j = 0; j < jobs.size(); ++j)
        if (jobs[j].whole) items.push_back({j, 0, 0});
    for (size_t j = 0; j < jobs.size(); ++j)
        if (jobs[j].rows)
            for (int y = 0; y < jobs[j].image.height; y += kBandRows)
                items.push_back({j, y, std::min(y + kBandRows, jobs[j].image.height)});

    openSignFont();  // fontconfig is started on this thread, never on two at once
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < items.size(); i = next++) {
            TextureJob& job = jobs[items[i].job];
            if (job.whole) job.image = job.whole();
            else
                for (int y = items[i].y0; y < items[i].y1; ++y) job.rows(job.image, y);
        }
    };
    if (threads <= 0) threads = int(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> workers;
    for (int t = 1; t < std::min<int>(threads, int(items.size())); ++t) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer workers: this thread paints whatever is left
        }
    }
    work();
    for (std::thread& w : workers) w.join();

    std::vector<Image> out;
    for (TextureJob& j : jobs) out.push_back(std::move(j.image));
    return out;
}

SceneryTextures reserveSceneryTextures(const Gfx& gfx) {
    const int base = int(gfx.textures.size());
    SceneryTextures t;
    int* slots[13] = {&t.road,     &t.white,    &t.snowfield, &t.shoulderSnow, &t.kerb,        &t.chevron,    &t.hazard,
                      &t.banner,   &t.chequer,  &t.concrete,  &t.board,        &t.loopWarning, &t.jumpWarning};
    for (int i = 0; i < 13; ++i) *slots[i] = base + i;
    return t;
}

void uploadSceneryTextures(Gfx& gfx, const std::vector<Image>& images, const SceneryTextures& reserved) {
    // Gfx::addTexture always takes the next index, also when the driver refuses a texture.
    int next = reserved.road;
    for (const Image& img : images) {
        [[maybe_unused]] const int index = img.upload(gfx);
        assert(index == next);
        ++next;
    }
}
