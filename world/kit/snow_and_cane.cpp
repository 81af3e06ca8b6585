// The two shapes the primitive generators cannot make: the candy-cane tube swept along its
// hook, and the smoother that rounds a coarse lump into a snow bank with its base kept flat;
// each also in coarser copies for the instances seen from afar.
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "world/kit/mesh_kit.h"

namespace {

constexpr float kCaneRadius = 0.27f;

struct CanePoint {
    Vec3 centre, tangent;
};

// How much of the cane a level of detail keeps: segments round the tube; every hookStep-th
// point of the 72 round the hook and every capStep-th ring of the 8 of the rounded end. The
// coarser levels keep only the ends of the straight runs, which is all of their shape.
struct CaneDetail {
    int segments;
    int hookStep;
    int capStep;
};
constexpr CaneDetail kCaneDetails[3] = {{40, 1, 1}, {12, 4, 2}, {6, 8, 4}};

std::vector<CanePoint> caneCentreLine() {
    std::vector<CanePoint> line;
    for (int i = 0; i <= 92; ++i) line.push_back({{0, 0.05f * float(i), 0}, {0, 1, 0}});
    for (int j = 1; j <= 72; ++j) {
        float th = kPi - float(j) * kPi / 72.0f;
        line.push_back({{(std::cos(th) + 1) * 0.85f, std::sin(th) * 0.85f + 4.6f, 0}, {std::sin(th), -std::cos(th), 0}});
    }
    for (int j = 1; j <= 12; ++j) line.push_back({{1.7f, 4.6f - float(j) * 0.045833334f, 0}, {0, -1, 0}});
    return line;
}

// Whether centre point k (0..92 the shaft, 93..164 the hook, 165..176 the end) has a ring at
// this level of detail.
bool caneRingKept(size_t k, const CaneDetail& d) {
    if (d.hookStep <= 1) return true;
    if (k == 0 || k == 92 || k == 176) return true;
    return k > 92 && k <= 164 && (k - 92) % size_t(d.hookStep) == 0;
}

// Joins the ring starting at vertex prev to the ring starting at cur.
void joinRings(Mesh& m, uint32_t prev, uint32_t cur, int segments) {
    for (uint32_t k = 0; k < uint32_t(segments); ++k) {
        uint32_t p = prev + k, c = cur + k;
        m.indices.insert(m.indices.end(), {p, c + 1, c, p, p + 1, c + 1});
    }
}

}  // namespace

void latheCandyCane(Mesh& m, int detail) {
    const CaneDetail& d = kCaneDetails[detail <= 0 ? 0 : detail >= 2 ? 2 : 1];
    const int segments = d.segments;
    // A polygon round the tube as wide on average as the circle: its area matches the circle's.
    const float step = kTwoPi / float(segments);
    const float radius = detail <= 0 ? kCaneRadius : kCaneRadius * std::sqrt(step / std::sin(step));
    const std::vector<CanePoint> line = caneCentreLine();
    float s = 0;
    uint32_t prevRing = 0;
    bool first = true;
    for (size_t k = 0; k < line.size(); ++k) {
        if (k) s += (line[k].centre - line[k - 1].centre).length();
        if (!caneRingKept(k, d)) continue;
        Vec3 T = normalize(line[k].tangent);
        float h = std::sqrt(T.x * T.x + T.y * T.y);
        Vec3 P = h > 1e-12f ? Vec3{T.y / h, -T.x / h, 0} : Vec3{0, 0, 0};
        Vec3 Q = cross(P, T);
        uint32_t ring = uint32_t(m.vertices.size());
        for (int i = 0; i <= segments; ++i) {
            float phi = float(i) * kTwoPi / float(segments);
            Vec3 n = Q * std::cos(phi) + P * std::sin(phi);
            m.addVertex(line[k].centre + n * radius, n, float(i) / float(segments), s);
        }
        if (!first) joinRings(m, prevRing, ring, segments);
        prevRing = ring;
        first = false;
    }
    // The rounded end below the last centre point, closing to a tip.
    const Vec3 E = line.back().centre;
    for (int l = d.capStep; l <= 8; l += d.capStep) {
        float lam = float(l) * kPi / 16.0f;
        uint32_t ring = uint32_t(m.vertices.size());
        for (int i = 0; i <= segments; ++i) {
            float phi = float(i) * kTwoPi / float(segments);
            Vec3 dir{-std::sin(phi) * std::cos(lam), -std::sin(lam), std::cos(phi) * std::cos(lam)};
            // Widened round the tube like the rings, the tip kept where the full tube has it.
            Vec3 at = detail <= 0 ? dir * radius : Vec3{dir.x * radius, dir.y * kCaneRadius, dir.z * radius};
            m.addVertex(E + at, normalize(dir), float(i) / float(segments), s + kCaneRadius * std::sin(lam));
        }
        joinRings(m, prevRing, ring, segments);
        prevRing = ring;
    }
}

namespace {

// One pass of midpoint subdivision: every triangle becomes four; a shared edge gets one
// midpoint, a copy of the end vertex named first with position and uv halfway.
void splitTriangles(Mesh& m) {
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> midpoints;
    auto midpoint = [&](uint32_t from, uint32_t to) {
        std::pair<uint32_t, uint32_t> key{std::min(from, to), std::max(from, to)};
        auto it = midpoints.find(key);
        if (it != midpoints.end()) return it->second;
        Vertex v = m.vertices[from];
        const Vertex& o = m.vertices[to];
        v.position = (v.position + o.position) * 0.5f;
        v.uv[0] = (v.uv[0] + o.uv[0]) * 0.5f;
        v.uv[1] = (v.uv[1] + o.uv[1]) * 0.5f;
        m.vertices.push_back(v);
        uint32_t index = uint32_t(m.vertices.size()) - 1;
        midpoints.emplace(key, index);
        return index;
    };
    std::vector<uint32_t> out;
    out.reserve(m.indices.size() * 4);
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        uint32_t a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
        uint32_t ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
        out.insert(out.end(), {a, ab, ca, ab, b, bc, ca, bc, c, ab, bc, ca});
    }
    m.indices = std::move(out);
}

// Whole units of 1/500 m, halves away from zero.
int64_t weldUnit(float coordinate) { return std::llround(coordinate * 500.0f); }

}  // namespace

namespace {

// The vertices of m that the index list uses, renumbered in order of first use.
Mesh compacted(const Mesh& m, const std::vector<uint32_t>& indices) {
    Mesh out;
    std::vector<uint32_t> index(m.vertices.size(), UINT32_MAX);
    out.indices.reserve(indices.size());
    for (uint32_t i : indices) {
        if (index[i] == UINT32_MAX) {
            index[i] = uint32_t(out.vertices.size());
            out.vertices.push_back(m.vertices[i]);
        }
        out.indices.push_back(index[i]);
    }
    return out;
}

}  // namespace

void subdivide(Mesh& m, std::vector<Mesh>* coarser) {
    // The triangles of each pass: a midpoint pass keeps the vertices it had and adds new ones,
    // so the earlier lists still name the same corners of the finished surface.
    std::vector<uint32_t> levels[2];
    levels[1] = m.indices;
    splitTriangles(m);
    levels[0] = m.indices;
    splitTriangles(m);

    // Weld: one shared point per quantised position, numbered in order of first appearance.
    std::map<std::tuple<int64_t, int64_t, int64_t>, uint32_t> pointOf;
    std::vector<uint32_t> vertexPoint(m.vertices.size());
    std::vector<Vec3> points;
    for (size_t i = 0; i < m.vertices.size(); ++i) {
        const Vec3& p = m.vertices[i].position;
        auto key = std::make_tuple(weldUnit(p.x), weldUnit(p.y), weldUnit(p.z));
        auto [it, added] = pointOf.emplace(key, uint32_t(points.size()));
        if (added) points.push_back(p);
        vertexPoint[i] = it->second;
    }

    // Neighbours, once per corner link: an inner edge is listed twice.
    std::vector<std::vector<uint32_t>> neighbours(points.size());
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3)
        for (int c = 0; c < 3; ++c) {
            uint32_t a = vertexPoint[m.indices[t + size_t(c)]], b = vertexPoint[m.indices[t + size_t((c + 1) % 3)]];
            neighbours[a].push_back(b);
            neighbours[b].push_back(a);
        }

    // Taubin smoothing: a shrinking and an inflating pass, 30 times; the base stays.
    std::vector<Vec3> next(points.size());
    for (int round = 0; round < 30; ++round)
        for (float w : {0.55f, -0.57f}) {
            for (size_t i = 0; i < points.size(); ++i) {
                const Vec3& p = points[i];
                if (neighbours[i].empty() || !(p.y > 0)) {
                    next[i] = p;
                    continue;
                }
                Vec3 sum;
                for (uint32_t j : neighbours[i]) sum = sum + points[j];
                const float count = float(neighbours[i].size());
                Vec3 mean{sum.x / count, sum.y / count, sum.z / count};
                next[i] = p + (mean - p) * w;
            }
            points.swap(next);
        }

    std::vector<Vec3> normals(points.size());
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        uint32_t a = vertexPoint[m.indices[t]], b = vertexPoint[m.indices[t + 1]], c = vertexPoint[m.indices[t + 2]];
        Vec3 n = cross(points[b] - points[a], points[c] - points[a]);
        normals[a] = normals[a] + n;
        normals[b] = normals[b] + n;
        normals[c] = normals[c] + n;
    }
    for (size_t i = 0; i < m.vertices.size(); ++i) {
        uint32_t p = vertexPoint[i];
        Vec3 n = normalize(normals[p]);
        if (n.y < -0.5f) n = {0, 1, 0};  // the flat underside would shade the bank from below
        m.vertices[i].position = points[p];
        m.vertices[i].normal = n;
    }
    if (coarser) {
        coarser->clear();
        for (const std::vector<uint32_t>& level : levels) coarser->push_back(compacted(m, level));
    }
}
