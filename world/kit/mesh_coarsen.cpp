// Coarser copies of a finished mesh for the instances seen from afar, made by merging its
// vertices cube by cube: what a far instance shows of a shape is its outline and its shading,
// and both survive the merge at a cube of about the size of a pixel there. A cube's point is
// the one nearest to the planes of the faces around it (so corners and flat sides stay where
// they were instead of shrinking towards the cube's middle), kept inside the cube.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "gfx/gfx.h"
#include "world/kit/mesh_kit.h"

namespace {

// Vertices of one cube whose normals lie within about 60 degrees of a group's first, and
// whose colours (an unskinned vertex's first three weights) are near its first's, stay
// together; the others start groups of their own, so edges and thin walls keep their sides
// and a coloured patch its colour.
constexpr float kSameSide = 0.5f;
constexpr float kSameColour = 0.2f;
// A copy is kept only when it has at most this share of the triangles of the one before it,
// and copies stop at this many triangles.
constexpr float kFewerShare = 0.7f;
constexpr size_t kFewestTriangles = 12;
// A copy's box may fall short of the mesh's own on any axis by this share of its largest side.
constexpr float kLostReach = 0.1f;

struct Group {
    Vec3 seed;  // the normal of the first vertex
    uint8_t joints[4] = {0, 0, 0, 0};
    float firstWeights[4] = {0, 0, 0, 0};
    bool oneSkin = true;  // every vertex with the first one's joints: their weights may be averaged
    int next = -1;        // the cube's next group
    // Sums over the corners of the triangles round the group, each weighted by a third of
    // its triangle's area, so that what covers more of the surface counts for more.
    Vec3 normal;
    double area = 0;
    double uv[2] = {0, 0};
    double weights[4] = {0, 0, 0, 0};
};

bool sameGroup(const Group& g, const Vertex& v, MergeKind kind) {
    if (kind == MergeKind::ShapeOnly) return true;
    if (dot(g.seed, v.normal) < kSameSide) return false;
    for (int k = 0; kind == MergeKind::Shaded && k < 3; ++k)
        if (std::fabs(g.firstWeights[k] - v.weights[k]) > kSameColour) return false;
    return true;
}

struct Cube {
    Vec3 sum;
    int count = 0;
    int firstGroup = -1, lastGroup = -1;  // its groups in the order they began, through Group::next
    // The faces' planes round the cube's vertices, area-weighted: the squared distance to
    // them is x.A.x + 2 b.x + c (A symmetric: xx, yy, zz, xy, xz, yz).
    double a[6] = {0, 0, 0, 0, 0, 0};
    double b[3] = {0, 0, 0};
};

// The point of the cube nearest to the planes, drawn a little towards the vertices' mean so
// that a cube on a flat side or along an edge, where the planes leave a line or a plane of
// answers, gets the one nearest the mean; kept within lo..hi.
Vec3 cubePoint(const Cube& c, const Vec3& lo, const Vec3& hi) {
    const double n = double(c.count);
    const double mx = c.sum.x / n, my = c.sum.y / n, mz = c.sum.z / n;
    const double lambda = 1e-6 * (c.a[0] + c.a[1] + c.a[2]) + 1e-15;
    const double xx = c.a[0] + lambda, yy = c.a[1] + lambda, zz = c.a[2] + lambda, xy = c.a[3], xz = c.a[4],
                 yz = c.a[5];
    const double rx = lambda * mx - c.b[0], ry = lambda * my - c.b[1], rz = lambda * mz - c.b[2];
    // Cramer's rule on the symmetric 3 x 3 system.
    const double c00 = yy * zz - yz * yz, c01 = xz * yz - xy * zz, c02 = xy * yz - xz * yy;
    const double det = xx * c00 + xy * c01 + xz * c02;
    Vec3 p{float(mx), float(my), float(mz)};
    if (std::fabs(det) > 1e-30 && std::isfinite(det)) {
        const double c11 = xx * zz - xz * xz, c12 = xy * xz - xx * yz, c22 = xx * yy - xy * xy;
        const Vec3 q{float((c00 * rx + c01 * ry + c02 * rz) / det), float((c01 * rx + c11 * ry + c12 * rz) / det),
                     float((c02 * rx + c12 * ry + c22 * rz) / det)};
        if (std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z)) p = q;
    }
    return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y), std::clamp(p.z, lo.z, hi.z)};
}

Vec3 boxSize(const Mesh& m) {
    if (m.vertices.empty()) return {};
    Vec3 lo = m.vertices[0].position, hi = lo;
    for (const Vertex& v : m.vertices) {
        lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
        hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
    }
    return hi - lo;
}

// Whether a copy still spans the original's box.
bool keepsItsReach(const Vec3& copy, const Vec3& original) {
    const float largest = std::max({original.x, original.y, original.z});
    return copy.x >= original.x - kLostReach * largest && copy.y >= original.y - kLostReach * largest &&
           copy.z >= original.z - kLostReach * largest;
}

// The joint that moves a skinned vertex most; -1 for the others, whose weights are colours.
int dominantJoint(const Vertex& v, MergeKind kind) {
    if (kind != MergeKind::Skinned) return -1;
    return v.joints[std::max_element(v.weights, v.weights + 4) - v.weights];
}

// A cube of the grid (and the joint that moves its vertices, -1 for a mesh without a skin).
struct CubeKey {
    int64_t x, y, z;
    int joint;
    bool operator==(const CubeKey&) const = default;
};

// Three merged vertices of a triangle, smallest first with the winding kept.
struct TriangleKey {
    int a, b, c;
    bool operator==(const TriangleKey&) const = default;
};

uint64_t mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

struct KeyHash {
    size_t operator()(const CubeKey& k) const {
        return size_t(mix(mix(mix(mix(0, uint64_t(k.x)), uint64_t(k.y)), uint64_t(k.z)), uint64_t(int64_t(k.joint))));
    }
    size_t operator()(const TriangleKey& k) const {
        return size_t(mix(mix(mix(0, uint64_t(uint32_t(k.a))), uint64_t(uint32_t(k.b))), uint64_t(uint32_t(k.c))));
    }
};

}  // namespace

Mesh clusteredMesh(const Mesh& mesh, float cell, MergeKind kind) {
    Mesh out;
    if (!(cell > 0) || mesh.vertices.empty()) return out;
    // A skinned vertex shares its cube only with those its main joint moves, so that the
    // merged points follow the pose as the ones they stand for do.
    std::unordered_map<CubeKey, int, KeyHash> cubeOf;
    cubeOf.reserve(mesh.vertices.size());
    std::vector<Cube> cubes;
    std::vector<CubeKey> cubeKeys;
    std::vector<Group> groups;
    std::vector<int> vertexCube(mesh.vertices.size()), vertexGroup(mesh.vertices.size());
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Vertex& v = mesh.vertices[i];
        const CubeKey key{int64_t(std::floor(v.position.x / cell)), int64_t(std::floor(v.position.y / cell)),
                          int64_t(std::floor(v.position.z / cell)), dominantJoint(v, kind)};
        auto [it, added] = cubeOf.emplace(key, int(cubes.size()));
        if (added) {
            cubes.emplace_back();
            cubeKeys.push_back(key);
        }
        Cube& c = cubes[size_t(it->second)];
        c.sum = c.sum + v.position;
        ++c.count;
        int group = c.firstGroup;
        while (group >= 0 && !sameGroup(groups[size_t(group)], v, kind)) group = groups[size_t(group)].next;
        if (group < 0) {
            group = int(groups.size());
            Group fresh;
            fresh.seed = v.normal;
            std::copy(v.joints, v.joints + 4, fresh.joints);
            std::copy(v.weights, v.weights + 4, fresh.firstWeights);
            groups.push_back(fresh);
            (c.lastGroup >= 0 ? groups[size_t(c.lastGroup)].next : c.firstGroup) = group;
            c.lastGroup = group;
        }
        Group& g = groups[size_t(group)];
        if (!std::equal(v.joints, v.joints + 4, g.joints)) g.oneSkin = false;
        vertexCube[i] = it->second;
        vertexGroup[i] = group;
    }

    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const uint32_t i0 = mesh.indices[t], i1 = mesh.indices[t + 1], i2 = mesh.indices[t + 2];
        if (i0 >= mesh.vertices.size() || i1 >= mesh.vertices.size() || i2 >= mesh.vertices.size()) continue;
        const Vec3& p0 = mesh.vertices[i0].position;
        const Vec3 n = cross(mesh.vertices[i1].position - p0, mesh.vertices[i2].position - p0);
        const double area2 = n.length();
        if (!(area2 > 0)) continue;
        const double nx = n.x / area2, ny = n.y / area2, nz = n.z / area2;
        const double d = -(nx * p0.x + ny * p0.y + nz * p0.z), w = 0.5 * area2;
        for (uint32_t i : {i0, i1, i2}) {
            const Vertex& v = mesh.vertices[i];
            Group& g = groups[size_t(vertexGroup[i])];
            const float share = float(w / 3);
            g.normal = g.normal + v.normal * share;
            g.area += w / 3;
            g.uv[0] += w / 3 * v.uv[0];
            g.uv[1] += w / 3 * v.uv[1];
            for (int k = 0; k < 4; ++k) g.weights[k] += w / 3 * v.weights[k];
            Cube& c = cubes[size_t(vertexCube[i])];
            c.a[0] += w * nx * nx;
            c.a[1] += w * ny * ny;
            c.a[2] += w * nz * nz;
            c.a[3] += w * nx * ny;
            c.a[4] += w * nx * nz;
            c.a[5] += w * ny * nz;
            c.b[0] += w * nx * d;
            c.b[1] += w * ny * d;
            c.b[2] += w * nz * d;
        }
    }
    // Each cube's point, inside the cube and inside the mesh's box.
    Vec3 boxLo = mesh.vertices[0].position, boxHi = boxLo;
    for (const Vertex& v : mesh.vertices) {
        boxLo = {std::min(boxLo.x, v.position.x), std::min(boxLo.y, v.position.y), std::min(boxLo.z, v.position.z)};
        boxHi = {std::max(boxHi.x, v.position.x), std::max(boxHi.y, v.position.y), std::max(boxHi.z, v.position.z)};
    }
    std::vector<Vec3> cubePoints(cubes.size());
    for (size_t at = 0; at < cubes.size(); ++at) {
        const CubeKey& key = cubeKeys[at];
        const Vec3 lo{float(key.x) * cell, float(key.y) * cell, float(key.z) * cell};
        const Vec3 hi = lo + Vec3{cell, cell, cell};
        cubePoints[at] =
            cubePoint(cubes[at], {std::max(lo.x, boxLo.x), std::max(lo.y, boxLo.y), std::max(lo.z, boxLo.z)},
                      {std::min(hi.x, boxHi.x), std::min(hi.y, boxHi.y), std::min(hi.z, boxHi.z)});
    }

    // The merged vertices, numbered in the order the triangles first use them.
    std::vector<uint32_t> index(groups.size(), UINT32_MAX);
    std::vector<int> groupCube(groups.size());
    for (size_t i = 0; i < mesh.vertices.size(); ++i) groupCube[size_t(vertexGroup[i])] = vertexCube[i];
    auto vertexOf = [&](int group) {
        uint32_t& at = index[size_t(group)];
        if (at != UINT32_MAX) return at;
        const Group& g = groups[size_t(group)];
        Vertex v;
        v.position = cubePoints[size_t(groupCube[size_t(group)])];
        v.normal = normalize(g.normal);
        if (!(v.normal.lengthSq() > 0.5f)) v.normal = normalize(g.seed);
        const bool weighed = g.area > 0;
        v.uv[0] = weighed ? float(g.uv[0] / g.area) : 0.0f;
        v.uv[1] = weighed ? float(g.uv[1] / g.area) : 0.0f;
        std::copy(g.joints, g.joints + 4, v.joints);
        for (int k = 0; k < 4; ++k)
            v.weights[k] = g.oneSkin && weighed ? float(g.weights[k] / g.area) : g.firstWeights[k];
        at = uint32_t(out.vertices.size());
        out.vertices.push_back(v);
        return at;
    };
    // A triangle with two corners in one cube has collapsed; one drawn twice with the same
    // winding is drawn once.
    std::unordered_set<TriangleKey, KeyHash> drawn;
    drawn.reserve(mesh.indices.size() / 3);
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        int g[3];
        bool valid = true;
        for (int k = 0; k < 3; ++k) {
            const uint32_t i = mesh.indices[t + size_t(k)];
            if (i >= mesh.vertices.size()) valid = false;
            else g[k] = vertexGroup[i];
        }
        if (!valid) continue;
        const int c0 = groupCube[size_t(g[0])], c1 = groupCube[size_t(g[1])], c2 = groupCube[size_t(g[2])];
        if (c0 == c1 || c1 == c2 || c0 == c2) continue;
        const int first = int(std::min_element(g, g + 3) - g);
        const TriangleKey key{g[first], g[(first + 1) % 3], g[(first + 2) % 3]};
        if (!drawn.insert(key).second) continue;
        for (int k = 0; k < 3; ++k) out.indices.push_back(vertexOf(g[k]));
    }
    return out;
}

std::vector<Mesh> coarserCopies(const Mesh& mesh, int levels, MergeKind kind) {
    std::vector<Mesh> copies;
    // A copy is drawn where the triangles of the mesh before it shrink under a pixel: a cube
    // of that size moves no point by much more than half a pixel there.
    float finer = meshTriangleSize(mesh.vertices, mesh.indices);
    if (!(finer > 0)) return copies;
    size_t triangles = mesh.indices.size() / 3;
    const Vec3 size = boxSize(mesh);
    float cell = finer;
    for (int step = 0; int(copies.size()) < levels && triangles > kFewestTriangles && step < 4 * levels; ++step) {
        Mesh copy = clusteredMesh(mesh, cell, kind);
        const size_t n = copy.indices.size() / 3;
        // The shape has gone (to a few triangles, or shrunk inside its own box): the last
        // copy stays the coarsest.
        if (n < 4 || !keepsItsReach(boxSize(copy), size)) break;
        if (float(n) > kFewerShare * float(triangles)) {
            cell *= 1.5f;
            continue;
        }
        triangles = n;
        finer = meshTriangleSize(copy.vertices, copy.indices);
        cell = std::max(finer, 1.5f * cell);
        copies.push_back(std::move(copy));
    }
    return copies;
}
