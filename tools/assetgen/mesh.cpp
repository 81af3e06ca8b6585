/*
 * Appends solids, tubes, surfaces of revolution, quads and ribbons to a mesh the caller owns, so
 * several shapes can share one set of arrays. Builders that take a transform send their vertices
 * through an Emitter, which moves points, turns normals and sets the winding; addQuad and
 * addRibbon write their points as given. Triangles hold absolute vertex indices, so the grid
 * builders note the vertex count before emitting and compute indices from it. The order of
 * emission is therefore part of each grid: a changed vertex loop needs matching index sums.
 */
#include "tools/assetgen/mesh.h"

#include <cmath>

// Keeps pos, nrm and col equally long and uv twice as long. Joints and weights are left alone, so
// a skinned mesh needs them filled separately, one entry per vertex.
uint32_t Mesh::addVertex(const Vec3& p, const Vec3& n, float u, float v, const Vec4& c) {
    pos.push_back(p);
    nrm.push_back(n);
    uv.push_back(u);
    uv.push_back(v);
    col.push_back(c);
    return uint32_t(pos.size() - 1);
}

void Mesh::append(const Mesh& o) {
    // Must be read before the inserts, since it shifts the other mesh's indices: with 8 vertices
    // already here, its index 2 becomes 10. Joints and weights are simply joined on, so they stay
    // matched to the vertices when both meshes are skinned or neither is.
    uint32_t base = vertexCount();
    pos.insert(pos.end(), o.pos.begin(), o.pos.end());
    nrm.insert(nrm.end(), o.nrm.begin(), o.nrm.end());
    uv.insert(uv.end(), o.uv.begin(), o.uv.end());
    col.insert(col.end(), o.col.begin(), o.col.end());
    joints.insert(joints.end(), o.joints.begin(), o.joints.end());
    weights.insert(weights.end(), o.weights.begin(), o.weights.end());
    for (uint32_t i : o.idx) idx.push_back(base + i);
}

// The inverse transpose keeps a normal square to its surface under uneven scaling. With scale (2,
// 1, 1), a normal along (1, 1, 0) becomes (0.5, 1, 0) before normalising, leaning away from the
// stretched axis.
Vec3 transformNormal(const Mat4& m, const Vec3& n) {
    Mat4 inv = m.inverse();
    // (M^-1)^T n: row r of the result uses column r of the inverse.
    Vec3 r{inv.at(0, 0) * n.x + inv.at(1, 0) * n.y + inv.at(2, 0) * n.z,
           inv.at(0, 1) * n.x + inv.at(1, 1) * n.y + inv.at(2, 1) * n.z,
           inv.at(0, 2) * n.x + inv.at(1, 2) * n.y + inv.at(2, 2) * n.z};
    Vec3 u = normalize(r);
    // A result without a direction becomes +y, so no zero normal is stored.
    return u.lengthSq() > 0 ? u : Vec3{0, 1, 0};
}

Mat4 translation(const Vec3& t) { return Mat4::fromTRS(t, Quat{}, {1, 1, 1}); }
Mat4 rotationY(float a) { return Mat4::fromTRS({}, Quat::fromAxisAngle({0, 1, 0}, a), {1, 1, 1}); }
Mat4 rotationX(float a) { return Mat4::fromTRS({}, Quat::fromAxisAngle({1, 0, 0}, a), {1, 1, 1}); }
Mat4 rotationZ(float a) { return Mat4::fromTRS({}, Quat::fromAxisAngle({0, 0, 1}, a), {1, 1, 1}); }
Mat4 scaling(const Vec3& s) { return Mat4::fromTRS({}, Quat{}, s); }

Mat4 alignY(const Vec3& dir) {
    Vec3 d = normalize(dir);
    if (d.lengthSq() == 0) return Mat4{};
    Vec3 axis = cross({0, 1, 0}, d);
    float s = axis.length();
    float c = d.y;
    // Along the y axis the cross product vanishes and cannot be scaled to a unit axis. Up needs no
    // turn; down takes a half turn about x.
    if (s < 1e-6f) return c > 0 ? Mat4{} : rotationX(kPi);
    return Mat4::fromTRS({}, Quat::fromAxisAngle(axis.scale(1.0f / s), std::atan2(s, c)), {1, 1, 1});
}

namespace {

// Holds references to the mesh and the transform, so it must not outlive the builder call that
// made it.
struct Emitter {
    Mesh& m;
    const Mat4& xf;
    Vec4 c;
    uint32_t vert(const Vec3& p, const Vec3& n, float u, float v) {
        return m.addVertex(xf.transformPoint(p), transformNormal(xf, n), u, v, c);
    }
    // Keeps the winding counter-clockwise even under a mirroring transform.
    void tri(uint32_t a, uint32_t b, uint32_t d) {
        // A mirroring transform reverses the order of a triangle's corners as seen from outside,
        // while transformNormal still yields an outward normal. Swapping two corners brings the
        // two back into agreement.
        if (xf.det() < 0)
            m.addTriangle(a, d, b);
        else
            m.addTriangle(a, b, d);
    }
};

}  // namespace

void addBox(Mesh& m, const Mat4& xf, const Vec3& h, const Vec4& c) {
    Emitter e{m, xf, c};
    const Vec3 n[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& f : n) {
        // Two tangents u, v with u x v = f.
        Vec3 u = std::fabs(f.y) > 0.5f ? Vec3{0, 0, f.y > 0 ? 1.0f : -1.0f} : Vec3{0, 1, 0};
        // For f = +x, u starts as +y, v becomes +z, and u x v is +x again, which the winding below
        // relies on.
        Vec3 v = cross(f, u);
        u = cross(v, f);
        auto corner = [&](float a, float b) {
            Vec3 p = f + u.scale(a) + v.scale(b);
            return Vec3{p.x * h.x, p.y * h.y, p.z * h.z};
        };
        // Each face gets four vertices of its own, because shared corners could not carry three
        // different flat normals.
        uint32_t i0 = e.vert(corner(-1, -1), f, 0, 0);
        uint32_t i1 = e.vert(corner(1, -1), f, 1, 0);
        uint32_t i2 = e.vert(corner(1, 1), f, 1, 1);
        uint32_t i3 = e.vert(corner(-1, 1), f, 0, 1);
        // corner(a,b) winds u -> v, and u x v = f, so this order faces outward.
        e.tri(i0, i1, i2);
        e.tri(i0, i2, i3);
    }
}

void addCylinder(Mesh& m, const Mat4& xf, float r0, float r1, float height, int sides, const Vec4& c, bool caps) {
    Emitter e{m, xf, c};
    // The wall normal's rise per unit of outward run. Radii 0.13 and 0.08 over height 0.14 give
    // about 0.36, so a narrowing wall tilts its normals upwards; zero height divides by 1 instead.
    float slope = (r0 - r1) / (height != 0 ? height : 1.0f);
    uint32_t base = m.vertexCount();
    // Runs to i == sides on purpose: the last column repeats the first position with u = 1, so the
    // texture does not run backwards across the seam.
    for (int i = 0; i <= sides; ++i) {
        float a = kTwoPi * float(i) / float(sides);
        float ca = std::cos(a), sa = std::sin(a);
        Vec3 n = normalize({ca, slope, -sa});
        e.vert({r0 * ca, 0, -r0 * sa}, n, float(i) / float(sides), 0);
        e.vert({r1 * ca, height, -r1 * sa}, n, float(i) / float(sides), 1);
    }
    for (int i = 0; i < sides; ++i) {
        uint32_t a = base + 2 * i, b = a + 2;
        e.tri(a, b, b + 1);
        e.tri(a, b + 1, a + 1);
    }
    if (!caps) return;
    for (int end = 0; end < 2; ++end) {
        float r = end ? r1 : r0;
        // An end shrunk to a point has no area to close.
        if (r <= 0) continue;
        float y = end ? height : 0;
        Vec3 n{0, end ? 1.0f : -1.0f, 0};
        uint32_t centre = e.vert({0, y, 0}, n, 0.5f, 0.5f);
        // The rim is emitted anew, as the wall's vertices carry sloping normals. Its uv is a flat
        // disc without a seam, so the index wraps with a modulo instead of a repeated vertex.
        uint32_t first = m.vertexCount();
        for (int i = 0; i < sides; ++i) {
            float a = kTwoPi * float(i) / float(sides);
            e.vert({r * std::cos(a), y, -r * std::sin(a)}, n, 0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
        }
        for (int i = 0; i < sides; ++i) {
            uint32_t a = first + i, b = first + (i + 1) % sides;
            if (end)
                e.tri(centre, a, b);
            else
                e.tri(centre, b, a);
        }
    }
}

void addEllipsoid(Mesh& m, const Mat4& xf, const Vec3& radii, int slices, int stacks, const Vec4& c) {
    Emitter e{m, xf, c};
    uint32_t base = m.vertexCount();
    for (int j = 0; j <= stacks; ++j) {
        float t = kPi * float(j) / float(stacks);
        for (int i = 0; i <= slices; ++i) {
            float a = kTwoPi * float(i) / float(slices);
            Vec3 s{std::sin(t) * std::cos(a), std::cos(t), -std::sin(t) * std::sin(a)};
            Vec3 p{s.x * radii.x, s.y * radii.y, s.z * radii.z};
            // Dividing by the radii follows the ellipsoid's gradient, which is square to the
            // surface where the scaled sphere direction is not. All three radii must be non-zero.
            Vec3 n = normalize({s.x / radii.x, s.y / radii.y, s.z / radii.z});
            e.vert(p, n, float(i) / float(slices), float(j) / float(stacks));
        }
    }
    for (int j = 0; j < stacks; ++j)
        for (int i = 0; i < slices; ++i) {
            uint32_t a = base + j * (slices + 1) + i, b = a + slices + 1;
            // At the poles a whole row shares one position, so one triangle of each pair would
            // have no area and is skipped. That leaves 2 * slices * (stacks - 1) triangles: 42 for
            // 7 slices and 4 stacks.
            if (j > 0) e.tri(a, b, a + 1);
            if (j < stacks - 1) e.tri(a + 1, b, b + 1);
        }
}

void addTorus(Mesh& m, const Mat4& xf, float R, float r, int segments, int sides, const Vec4& c) {
    Emitter e{m, xf, c};
    uint32_t base = m.vertexCount();
    for (int i = 0; i <= segments; ++i) {
        float a = kTwoPi * float(i) / float(segments);
        Vec3 radial{std::cos(a), std::sin(a), 0};
        for (int j = 0; j <= sides; ++j) {
            float b = kTwoPi * float(j) / float(sides);
            Vec3 n = radial.scale(std::cos(b)) + Vec3{0, 0, std::sin(b)};
            e.vert(radial.scale(R) + n.scale(r), n, float(i) / float(segments), float(j) / float(sides));
        }
    }
    for (int i = 0; i < segments; ++i)
        for (int j = 0; j < sides; ++j) {
            // Both directions repeat their first vertices at the end, so a row is sides + 1 long
            // and b is the same tube angle one segment on.
            uint32_t a = base + i * (sides + 1) + j, b = a + sides + 1;
            e.tri(a, b, b + 1);
            e.tri(a, b + 1, a + 1);
        }
}

void addTube(Mesh& m, const Mat4& xf, const std::vector<Vec3>& path, float radius, int sides, const Vec4& c) {
    if (path.size() < 2) return;
    Emitter e{m, xf, c};
    Vec3 t0 = normalize(path[1] - path[0]);
    // A start direction close to vertical would make the cross product with +y nearly vanish, so x
    // stands in as the reference.
    Vec3 ref = std::fabs(t0.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    Vec3 nA = normalize(cross(ref, t0));
    uint32_t base = m.vertexCount();
    float along = 0;
    for (size_t k = 0; k < path.size(); ++k) {
        Vec3 t = k + 1 < path.size() ? path[k + 1] - path[k] : path[k] - path[k - 1];
        // Inner points use the chord between their neighbours, which sets the ring midway through
        // the bend. Those neighbours must not coincide, or the tangent has no direction.
        if (k > 0 && k + 1 < path.size()) t = path[k + 1] - path[k - 1];
        t = normalize(t);
        // Removing only the part along the new tangent carries the previous frame onward, so rings
        // do not twist against each other.
        nA = normalize(nA - t.scale(dot(nA, t)));  // parallel transport
        Vec3 nB = cross(t, nA);
        if (k > 0) along += (path[k] - path[k - 1]).length();
        for (int i = 0; i <= sides; ++i) {
            float a = kTwoPi * float(i) / float(sides);
            Vec3 n = nA.scale(std::cos(a)) + nB.scale(std::sin(a));
            e.vert(path[k] + n.scale(radius), n, along, float(i) / float(sides));
        }
    }
    for (size_t k = 0; k + 1 < path.size(); ++k)
        for (int i = 0; i < sides; ++i) {
            uint32_t a = base + uint32_t(k) * (sides + 1) + i, b = a + sides + 1;
            // Here the first step goes round the ring and the second along the path, the reverse
            // of addCylinder's order, because nB is t x nA.
            e.tri(a, a + 1, b + 1);
            e.tri(a, b + 1, b);
        }
}

void addLathe(Mesh& m, const Mat4& xf, const std::vector<std::array<float, 2>>& prof, int sides, const Vec4& c) {
    Emitter e{m, xf, c};
    uint32_t base = m.vertexCount();
    size_t n = prof.size();
    for (size_t k = 0; k < n; ++k) {
        // The slope spans both neighbours, clamped at the ends. Listing a point twice in a row
        // makes a hard edge, as each copy then sees only the segment on its own side. The profile
        // needs at least two points, since v divides by n - 1.
        size_t ka = k ? k - 1 : 0, kb = k + 1 < n ? k + 1 : n - 1;
        float dr = prof[kb][0] - prof[ka][0], dy = prof[kb][1] - prof[ka][1];
        for (int i = 0; i <= sides; ++i) {
            float a = kTwoPi * float(i) / float(sides);
            float ca = std::cos(a), sa = std::sin(a);
            Vec3 nn = normalize({dy * ca, -dr, -dy * sa});
            if (nn.lengthSq() == 0) nn = {0, 1, 0};
            e.vert({prof[k][0] * ca, prof[k][1], -prof[k][0] * sa}, nn, float(i) / float(sides),
                   float(k) / float(n - 1));
        }
    }
    for (size_t k = 0; k + 1 < n; ++k)
        for (int i = 0; i < sides; ++i) {
            uint32_t a = base + uint32_t(k) * (sides + 1) + i, b = a + sides + 1;
            e.tri(a, a + 1, b + 1);
            e.tri(a, b + 1, b);
        }
}

void addQuad(Mesh& m, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec4& col,
             const std::array<float, 8>& uvs, bool twoSided) {
    Vec3 n = normalize(cross(b - a, d - a));
    if (n.lengthSq() == 0) n = {0, 1, 0};
    // The back needs its own vertices, because one vertex holds one normal; its triangles run the
    // other way round.
    for (int side = 0; side < (twoSided ? 2 : 1); ++side) {
        Vec3 f = side ? -n : n;
        uint32_t i0 = m.addVertex(a, f, uvs[0], uvs[1], col);
        uint32_t i1 = m.addVertex(b, f, uvs[2], uvs[3], col);
        uint32_t i2 = m.addVertex(c, f, uvs[4], uvs[5], col);
        uint32_t i3 = m.addVertex(d, f, uvs[6], uvs[7], col);
        if (side) {
            m.addTriangle(i0, i2, i1);
            m.addTriangle(i0, i3, i2);
        } else {
            m.addTriangle(i0, i1, i2);
            m.addTriangle(i0, i2, i3);
        }
    }
}

void addRibbon(Mesh& m, const std::vector<Vec3>& left, const std::vector<Vec3>& right, const Vec4& c,
               const std::vector<float>& u, float v0, float v1, bool twoSided) {
    size_t n = left.size();
    // Lists that are too short or do not match add nothing at all.
    if (n < 2 || right.size() != n || u.size() != n) return;
    for (int side = 0; side < (twoSided ? 2 : 1); ++side) {
        uint32_t base = m.vertexCount();
        for (size_t k = 0; k < n; ++k) {
            // The last point has no next one and reuses the span before it. With right towards +x
            // and the ribbon running towards -z, the normal comes out as +y.
            Vec3 along = k + 1 < n ? left[k + 1] - left[k] : left[k] - left[k - 1];
            Vec3 nn = normalize(cross(right[k] - left[k], along));
            if (side) nn = -nn;
            m.addVertex(left[k], nn, u[k], v0, c);
            m.addVertex(right[k], nn, u[k], v1, c);
        }
        for (size_t k = 0; k + 1 < n; ++k) {
            uint32_t a = base + 2 * uint32_t(k);
            if (side) {
                m.addTriangle(a, a + 3, a + 1);
                m.addTriangle(a, a + 2, a + 3);
            } else {
                m.addTriangle(a, a + 1, a + 3);
                m.addTriangle(a, a + 3, a + 2);
            }
        }
    }
}

void paint(Mesh& m, uint32_t from, const Vec4& c) {
    // To recolour one shape, note vertexCount() before adding it and pass that as the start; a
    // start past the end changes nothing.
    for (size_t i = from; i < m.col.size(); ++i) m.col[i] = c;
}
