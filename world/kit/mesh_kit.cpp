/*
 * Builds triangle meshes in memory and hands them to the renderer. The generators push vertices
 * and then index triples into a Mesh, by position in its vertex list, so vertices may be added at
 * the end but not reordered. Finished shapes can be merged with append, placed by a matrix such as
 * the one lookAtFrame returns, and are then uploaded. Coarser versions are linked to the uploaded
 * mesh afterwards, because linking needs the indices that uploading returns.
 */
#include "world/kit/mesh_kit.h"

#include <cmath>

#include "gfx/gfx.h"

int Mesh::addVertex(const Vec3& position, const Vec3& normal, float u, float v) {
    Vertex vx;
    vx.position = position;
    vx.normal = normal;
    vx.uv[0] = u;
    vx.uv[1] = v;
    vertices.push_back(vx);
    return int(vertices.size()) - 1;
}

// Corners go round the outline in order: both triangles share the diagonal a-c and wind the same
// way.
void Mesh::addQuad(int a, int b, int c, int d) {
    indices.insert(indices.end(), {uint32_t(a), uint32_t(b), uint32_t(c), uint32_t(a), uint32_t(c), uint32_t(d)});
}

void Mesh::smoothNormals() {
    for (Vertex& v : vertices) v.normal = {0, 0, 0};
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        Vertex& a = vertices[indices[t]];
        Vertex& b = vertices[indices[t + 1]];
        Vertex& c = vertices[indices[t + 2]];
        // Left unnormalised: its length is twice the triangle's area, so large faces weigh more in
        // the sum. Vertices at one position with different indices are not smoothed together.
        Vec3 n = cross(b.position - a.position, c.position - a.position);
        a.normal = a.normal + n;
        b.normal = b.normal + n;
        c.normal = c.normal + n;
    }
    for (Vertex& v : vertices) {
        Vec3 n = normalize(v.normal);
        // A zero or non-finite sum (NaN fails the comparison) gets the up vector.
        v.normal = n.lengthSq() >= 0.5f ? n : Vec3{0, 1, 0};
    }
}

void Mesh::append(const Mesh& other, const Mat4& m) {
    // Taken before the list grows: with 24 vertices present, the other mesh's index 3 becomes 27.
    const uint32_t base = uint32_t(vertices.size());
    vertices.reserve(vertices.size() + other.vertices.size());
    for (const Vertex& v : other.vertices) {
        Vertex w = v;
        w.position = m.transformPoint(v.position);
        w.normal = normalize(m.transformDir(v.normal));
        vertices.push_back(w);
    }
    indices.reserve(indices.size() + other.indices.size());
    for (uint32_t i : other.indices) indices.push_back(i + base);
}

int uploadMesh(const Mesh& mesh, Gfx& gfx) { return gfx.addMesh(mesh.vertices, mesh.indices); }

int uploadCoarserCopies(const std::vector<Mesh>& copies, int mesh, Gfx& gfx, bool casterOnly) {
    // Each copy is linked to the one before it, not to the first mesh: mesh 5 with copies uploaded
    // as 6 and 7 gives the links 5 to 6 and 6 to 7, and returns 7.
    int finer = mesh;
    for (const Mesh& c : copies) {
        const int coarser = uploadMesh(c, gfx);
        gfx.setCoarserMesh(finer, coarser, casterOnly);
        finer = coarser;
    }
    return finer;
}

Mesh makeBox(float w, float h, float d) {
    Mesh m;
    const Vec3 half{w * 0.5f, h * 0.5f, d * 0.5f};
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    auto scaled = [&](const Vec3& p) { return Vec3{p.x * half.x, p.y * half.y, p.z * half.z}; };
    for (const Vec3& n : normals) {
        // Any axis not parallel to n will do. With t = b x n, t x b gives n again, so p, q, r, s
        // run counter-clockwise seen from outside.
        Vec3 b = std::fabs(n.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        Vec3 t = cross(b, n);
        int p = m.addVertex(scaled(n - t - b), n, 0, 1);
        int q = m.addVertex(scaled(n + t - b), n, 1, 1);
        int r = m.addVertex(scaled(n + t + b), n, 1, 0);
        int s = m.addVertex(scaled(n - t + b), n, 0, 0);
        m.addQuad(p, q, r, s);
    }
    return m;
}

Mesh makeCylinder(int n, float a, bool cap) {
    Mesh m;
    if (n < 1) return m;
    // One column more than there are segments: the last repeats the first position with u = 1, so
    // the texture does not run backwards across the seam.
    for (int i = 0; i <= n; ++i) {
        float th = float(i) * kTwoPi / float(n);
        float c = std::cos(th), s = std::sin(th);
        // The side's profile runs from (1, 0) to (a, 1), and (1, 1 - a) is perpendicular to it:
        // level for a = 1, 45 degrees upward for a = 0.
        Vec3 normal = normalize({c, 1 - a, s});
        float u = float(i) / float(n);
        m.addVertex({c, 0, s}, normal, u, 1);
        m.addVertex({a * c, 1, a * s}, normal, u, 0);
    }
    for (int j = 0; j < n; ++j) {
        // Bottom vertices are even and top ones odd, so b + 2 and b + 3 are the next column.
        uint32_t b = uint32_t(2 * j);
        m.indices.insert(m.indices.end(), {b, b + 1, b + 3, b, b + 3, b + 2});
    }
    if (cap && a > 0) {
        // The cap has its own vertices because its normals point up, unlike the side's at the same
        // rim.
        int centre = m.addVertex({0, 1, 0}, {0, 1, 0}, 0.5f, 0.5f);
        for (int i = 0; i <= n; ++i) {
            float th = float(i) * kTwoPi / float(n);
            m.addVertex({a * std::cos(th), 1, a * std::sin(th)}, {0, 1, 0}, 0, 0);
        }
        for (int k = 0; k < n; ++k)
            m.indices.insert(m.indices.end(), {uint32_t(centre), uint32_t(centre + 2 + k), uint32_t(centre + 1 + k)});
    }
    return m;
}

namespace {
// Triangles of a (rows + 1) x (cols + 1) vertex grid laid out row after row.
void gridTriangles(Mesh& m, int rows, int cols) {
    // Each row holds one vertex more than it has cells; the sphere's 18 columns give a stride of
    // 19.
    const uint32_t stride = uint32_t(cols + 1);
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < cols; ++k) {
            uint32_t v = uint32_t(r) * stride + uint32_t(k);
            m.indices.insert(m.indices.end(), {v, v + stride, v + stride + 1, v, v + stride + 1, v + 1});
        }
}
}  // namespace

Mesh makeSphere() {
    Mesh m;
    for (int i = 0; i <= 12; ++i) {
        float phi = float(i) * kPi / 12.0f;
        for (int k = 0; k <= 18; ++k) {
            float lam = float(k) * (kPi / 9.0f);
            // With radius 1 the position is also the normal. The first and last rows put 19
            // vertices at a pole, differing in u.
            Vec3 p{std::cos(lam) * std::sin(phi), std::cos(phi), std::sin(lam) * std::sin(phi)};
            m.addVertex(p, p, float(k) / 18.0f, float(i) / 12.0f);
        }
    }
    gridTriangles(m, 12, 18);
    return m;
}

Mesh makeTorus(int around, int tube) {
    Mesh m;
    for (int i = 0; i <= around; ++i) {
        float al = float(i) * kTwoPi / float(around);
        for (int j = 0; j <= tube; ++j) {
            float be = float(j) * kTwoPi / float(tube);
            // Distance from the z axis, from 1.065 on the outer side to 0.935 on the inner.
            float ring = 1 + 0.065f * std::cos(be);
            m.addVertex({ring * std::cos(al), ring * std::sin(al), 0.065f * std::sin(be)},
                        {std::cos(be) * std::cos(al), std::cos(be) * std::sin(al), std::sin(be)},
                        float(i) / float(around), float(j) / float(tube));
        }
    }
    gridTriangles(m, around, tube);
    return m;
}

Mesh makeStrip(const std::vector<Vec3>& a, const std::vector<Vec3>& b, float vStep) {
    Mesh m;
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        m.addVertex(a[i], {0, 1, 0}, 0, float(i) * vStep);
        m.addVertex(b[i], {0, 1, 0}, 1, float(i) * vStep);
    }
    // Written as k + 1 < n because n - 1 would wrap round for empty polylines.
    for (size_t k = 0; k + 1 < n; ++k) {
        uint32_t v = uint32_t(2 * k);
        m.indices.insert(m.indices.end(), {v, v + 1, v + 3, v, v + 3, v + 2});
    }
    // Replaces the placeholder up normals; it reads the index list, so it must follow the
    // triangles.
    m.smoothNormals();
    return m;
}

Mat4 lookAtFrame(const Vec3& a, const Vec3& b, float w) {
    Mat4 f;
    Vec3 e = b - a;
    float len = e.length();
    Vec3 c0, c1, c2;
    if (len >= 1e-4f) {
        Vec3 d = e * (1.0f / len);
        // A direction close to vertical would make the cross product with the y axis nearly zero,
        // so the x axis takes over there.
        Vec3 up = std::fabs(d.y) > 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        Vec3 x = normalize(cross(up, d));
        c0 = x * w;
        // Keeps the full length, so y = 1 lands exactly on b, while the other two columns carry
        // only the width.
        c1 = e;
        c2 = cross(x, d) * w;
    }
    const Vec3 cols[3] = {c0, c1, c2};
    for (int c = 0; c < 3; ++c) {
        f.m[c * 4 + 0] = cols[c].x;
        f.m[c * 4 + 1] = cols[c].y;
        f.m[c * 4 + 2] = cols[c].z;
    }
    f.m[12] = a.x;
    f.m[13] = a.y;
    f.m[14] = a.z;
    return f;
}
