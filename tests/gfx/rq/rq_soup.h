// Random triangle soups and rays for the ray-query tests, a brute-force answer to check the
// traversals against, and a CPU copy of the layer's structure memory to place blobs in.
#pragma once
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "gfx/rq/rq_bvh.h"

namespace rq_test {

struct Rand {
    std::mt19937 engine;
    explicit Rand(uint32_t seed) : engine(seed) {}
    float unit() { return float(engine() >> 8) * (1.0f / 16777216.0f); }
    float range(float a, float b) { return a + (b - a) * unit(); }
    Vec3 inBox(float h) { return {range(-h, h), range(-h, h), range(-h, h)}; }
    Vec3 direction() {
        for (;;) {
            Vec3 d = inBox(1);
            if (d.lengthSq() > 0.01f && d.lengthSq() <= 1) return normalize(d);
        }
    }
};

struct Soup {
    std::vector<Vec3> positions;
    std::vector<uint32_t> indices;
    RqGeometryView view() const {
        RqGeometryView g;
        g.positions = reinterpret_cast<const uint8_t*>(positions.data());
        g.stride = sizeof(Vec3);
        g.vertexCount = uint32_t(positions.size());
        g.indices = indices.data();
        g.indexCount = uint32_t(indices.size());
        return g;
    }
};

// n triangles of mixed sizes in a box of half size h; every tenth one degenerate (a repeated
// corner or three points on a line), some axis-aligned so that rays can run in their plane.
inline Soup randomSoup(Rand& r, int n, float h) {
    Soup s;
    for (int i = 0; i < n; ++i) {
        Vec3 c = r.inBox(h);
        float size = i % 3 == 0 ? r.range(0.05f, 0.3f) * h : r.range(0.1f, 1.5f);
        Vec3 a = c + r.inBox(size), b = c + r.inBox(size), d = c + r.inBox(size);
        if (i % 10 == 3) b = a;
        if (i % 10 == 7) {
            b = a + Vec3{1, 0, 0};
            d = a + Vec3{2, 0, 0};
        }
        if (i % 7 == 5) a.y = b.y = d.y = std::floor(c.y);  // flat, at a whole height
        uint32_t first = uint32_t(s.positions.size());
        s.positions.insert(s.positions.end(), {a, b, d});
        s.indices.insert(s.indices.end(), {first, first + 1, first + 2});
    }
    return s;
}

// Rays from inside and around the soup: random, along the axes, and flat at whole heights
// (in the plane of the flat triangles).
inline std::vector<RqRay> randomRays(Rand& r, int n, float h) {
    std::vector<RqRay> rays;
    for (int i = 0; i < n; ++i) {
        RqRay ray;
        ray.origin = r.inBox(1.3f * h);
        ray.dir = r.direction();
        if (i % 8 == 1) ray.dir = i % 3 == 0 ? Vec3{1, 0, 0} : i % 3 == 1 ? Vec3{0, -1, 0} : Vec3{0, 0, 1};
        if (i % 8 == 2) {
            ray.origin.y = std::floor(ray.origin.y);
            ray.dir.y = 0;
            ray.dir = normalize(ray.dir.lengthSq() > 0 ? ray.dir : Vec3{1, 0, 0});
        }
        ray.tMin = i % 5 == 0 ? 0.5f : 0.0f;
        ray.tMax = i % 4 == 0 ? 1.5f * h : 1e30f;
        rays.push_back(ray);
    }
    return rays;
}

// The closest hit of a ray over every triangle of a soup in object space (none has area to
// hit when degenerate).
inline bool bruteClosest(const Soup& s, const Vec3& o, const Vec3& d, float tMin, float tMax, float& best) {
    bool found = false;
    for (size_t k = 0; k + 2 < s.indices.size(); k += 3) {
        Vec3 a = s.positions[s.indices[k]], b = s.positions[s.indices[k + 1]], c = s.positions[s.indices[k + 2]];
        float t, u, v;
        if (rqDegenerate(a, b, c) || !rqIntersectTriangle(o, d, a, b - a, c - a, t, u, v)) continue;
        if (t > tMin && t < tMax) {
            tMax = t;
            best = t;
            found = true;
        }
    }
    return found;
}

// Structure memory: blobs placed one after another from 256 on (0 is no structure).
struct Memory {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(256, 0);
    uint32_t place(const std::vector<uint8_t>& blob) {
        uint32_t at = uint32_t(bytes.size());
        bytes.insert(bytes.end(), blob.begin(), blob.end());
        bytes.resize((bytes.size() + 255) & ~size_t(255), 0);
        return at;
    }
};

// Object-to-world rows of a rotation about y, a uniform scale and a translation.
inline void rowsOf(float yaw, float scale, const Vec3& t, float out[12]) {
    float c = std::cos(yaw) * scale, s = std::sin(yaw) * scale;
    const float rows[12] = {c, 0, s, t.x, 0, scale, 0, t.y, -s, 0, c, t.z};
    std::memcpy(out, rows, sizeof rows);
}

}  // namespace rq_test
