/*
 * Works out each flake afresh from hashes of its index, the time and the eye, and appends those
 * not too near the camera as drawable parts. The weather picks one of two constant sets.
 */
#include "race/effects/snowfall.h"

#include <cmath>

uint32_t flakeHash(uint32_t w) {
    uint32_t h = (w ^ (w >> 13)) * 0x4BF19F61u;
    return (h ^ (h >> 16)) & 0xFFFFFFu;
}

namespace {
float unit(uint32_t w) { return static_cast<float>(flakeHash(w)) / 16777216.0f; }
float frac(float q) { return q - std::floor(q); }

struct Snowfall {
    int count;
    float box, fall, windX, windZ, aspect;
};
constexpr Snowfall kLight{1100, 56, 1.1f, 0.6f, 0.3f, 1};
constexpr Snowfall kBlizzard{2600, 40, 3.6f, 7.5f, 3.0f, -1.8f};
}  // namespace

void addSnowfall(std::vector<Part>& parts, const Vec3& eye, float t, uint8_t weather) {
    const Snowfall& k = weather ? kBlizzard : kLight;
    const float B = k.box;
    for (int i = 0; i < k.count; ++i) {
        uint32_t v = 0x4FA9D65Eu + static_cast<uint32_t>(i) * 0x165667B1u;
        float rx = unit(v - 0x27D4EB2Fu), rz = unit(v), ry = unit(v + 0x27D4EB2Fu);
        float p = kTwoPi * unit(v + 0x4FA9D65Eu);
        float speed = 0.75f + 0.5f * unit(v + 0x777EC18Du);
        float size = 0.022f + 0.022f * unit(v - 0x60AC5344u);
        // The fraction wraps a drifting world position into a box around the eye, so flakes stay
        // put in the world as the camera moves sideways and reappear at the far side.
        Vec3 pos{eye.x + B * (frac(rx - (eye.x - speed * t * k.windX) / B) - 0.5f) + 0.35f * std::sin(1.3f * t + p),
                 eye.y - 8.4f + 24 * frac(ry - speed * k.fall * t / 24),
                 eye.z + B * (frac(rz - (eye.z - speed * t * k.windZ) / B) - 0.5f) + 0.35f * std::cos(1.1f * t + p)};
        float d2 = (pos - eye).lengthSq();
        // Flakes within 2 of the eye are skipped, and opacity then grows from 0 to full at a
        // squared distance of 34.
        if (d2 < 4) continue;
        Part part;
        part.posSize = {pos.x, pos.y, pos.z, size};
        part.col = {1.75f, 1.8f, 1.95f, 0.85f * clamp((d2 - 4) / 30, 0, 1)};
        part.extra = {0, 0, k.aspect, 0};
        parts.push_back(part);
    }
}
