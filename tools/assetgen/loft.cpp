/*
 * Builds triangle meshes by joining rows of points. Sections and sweeps are turned into rings for
 * addRingLoft, and a panel is made of three addSheet calls. The builders append to the mesh they
 * are given and remember where their own vertices and indices begin, so that fixing winding and
 * normals leaves earlier geometry alone. Quads are emitted in a fixed order, the sign of a summed
 * dot product decides whether to flip them, and smooth normals are computed after that. The
 * remaining helpers shape paths or return changed copies of a mesh.
 */
#include "tools/assetgen/loft.h"

#include <cmath>

namespace {

// std::pow gives NaN for a negative base with a fractional exponent, so the sign is carried
// outside: -0.25 with exponent 0.5 gives -0.5.
float signedPow(float v, float e) { return v < 0 ? -std::pow(-v, e) : std::pow(v, e); }

Vec3 centroid(const std::vector<Vec3>& ring) {
    Vec3 c{0, 0, 0};
    for (const Vec3& p : ring) c = c + p;
    return ring.empty() ? c : c.scale(1.0f / float(ring.size()));
}

// Area-weighted face normals summed onto the vertices from `first` on, for the triangles
// from index `firstIndex` on.
void smoothNormals(Mesh& m, uint32_t first, size_t firstIndex) {
    for (size_t v = first; v < m.pos.size(); ++v) m.nrm[v] = {0, 0, 0};
    for (size_t t = firstIndex; t + 2 < m.idx.size(); t += 3) {
        uint32_t a = m.idx[t], b = m.idx[t + 1], c = m.idx[t + 2];
        // Left unnormalised on purpose: its length is twice the triangle's area, which provides
        // the weighting.
        Vec3 n = cross(m.pos[b] - m.pos[a], m.pos[c] - m.pos[a]);
        m.nrm[a] = m.nrm[a] + n;
        m.nrm[b] = m.nrm[b] + n;
        m.nrm[c] = m.nrm[c] + n;
    }
    for (size_t v = first; v < m.pos.size(); ++v) {
        Vec3 n = normalize(m.nrm[v]);
        m.nrm[v] = n.lengthSq() > 0 ? n : Vec3{0, 1, 0};
    }
}

// Reverses the winding but leaves stored normals alone, so callers run smoothNormals afterwards.
void flipFrom(Mesh& m, size_t firstIndex) {
    for (size_t t = firstIndex; t + 2 < m.idx.size(); t += 3) std::swap(m.idx[t + 1], m.idx[t + 2]);
}

// A flat cap over a ring, facing away from `inside`.
void capRing(Mesh& m, const std::vector<Vec3>& ring, const Vec3& inside) {
    Vec3 c = centroid(ring);
    Vec3 n{0, 0, 0};
    // Summing over the whole ring gives a usable normal even when the ring is concave or not quite
    // flat.
    for (size_t i = 0; i < ring.size(); ++i) n = n + cross(ring[i] - c, ring[(i + 1) % ring.size()] - c);
    n = normalize(n);
    // A ring collapsed to a point or a line has no area and needs no cap.
    if (n.lengthSq() == 0) return;
    bool flip = dot(n, c - inside) < 0;
    if (flip) n = -n;
    // The cap gets its own vertices instead of sharing the ring's, which keeps the edge between
    // side and cap sharp.
    uint32_t centre = m.addVertex(c, n, 0.5f, 0.5f, {1, 1, 1, 1});
    uint32_t base = m.vertexCount();
    for (const Vec3& p : ring) m.addVertex(p, n, 0, 0, {1, 1, 1, 1});
    uint32_t count = uint32_t(ring.size());
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t a = base + i, b = base + (i + 1) % count;
        if (flip)
            m.addTriangle(centre, b, a);
        else
            m.addTriangle(centre, a, b);
    }
}

}  // namespace

// Traces a superellipse from the bottom (a = 0) through +X to the top and back through -X. A power
// of 2 gives an ellipse and higher powers a squarer outline: at 45 degrees the sine of 0.707 stays
// 0.707 for power 2 but becomes 0.841 for power 4.
Vec3 sectionPoint(const Section& s, float a) {
    float e = 2.0f / s.power;
    float ex = signedPow(std::sin(a), e), ey = signedPow(-std::cos(a), e);
    // The width factor runs from 1 at mid-height to topWidth or bottomWidth at the ends: topWidth
    // 0.5 at ey = 0.5 gives 0.75.
    float wf = ey > 0 ? lerp(1, s.topWidth, ey) : lerp(1, s.bottomWidth, -ey);
    float y = (ey > 0 ? s.top : s.bottom) * ey;
    Vec3 x{1, 0, 0};
    return s.centre + x.scale(s.halfWidth * wf * ex) + s.up.scale(y);
}

// The first point is not repeated at the end; addRingLoft joins the last point back to it.
std::vector<Vec3> sectionRing(const Section& s, int n) {
    std::vector<Vec3> ring;
    for (int i = 0; i < n; ++i) ring.push_back(sectionPoint(s, kTwoPi * float(i) / float(n)));
    return ring;
}

void addRingLoft(Mesh& m, const Mat4& xf, const std::vector<std::vector<Vec3>>& rings, const Vec4& c, bool capStart,
                 bool capEnd) {
    if (rings.size() < 2 || rings[0].size() < 3) return;
    size_t n = rings[0].size();
    std::vector<std::vector<Vec3>> placed;
    for (const auto& r : rings) {
        // Checked before anything is added, so rings of unequal size leave the mesh untouched.
        if (r.size() != n) return;
        std::vector<Vec3> q;
        for (const Vec3& p : r) q.push_back(xf.transformPoint(p));
        placed.push_back(std::move(q));
    }
    uint32_t first = m.vertexCount();
    size_t firstIndex = m.idx.size();
    for (size_t k = 0; k < placed.size(); ++k)
        for (size_t i = 0; i < n; ++i)
            m.addVertex(placed[k][i], {0, 1, 0}, float(i) / float(n), float(k) / float(placed.size() - 1), c);
    float outward = 0;
    for (size_t k = 0; k + 1 < placed.size(); ++k) {
        Vec3 mid = (centroid(placed[k]) + centroid(placed[k + 1])).scale(0.5f);
        for (size_t i = 0; i < n; ++i) {
            // The modulo closes the ring on shared vertices, so normals stay smooth across the
            // seam. With n = 8, k = 1, i = 7 the corners are first + 15, 8, 16 and 23 for a, b, e
            // and d.
            uint32_t a = first + uint32_t(k * n + i), b = first + uint32_t(k * n + (i + 1) % n);
            uint32_t d = a + uint32_t(n), e = b + uint32_t(n);
            m.addTriangle(a, b, e);
            m.addTriangle(a, e, d);
            Vec3 fn = cross(m.pos[b] - m.pos[a], m.pos[e] - m.pos[a]) + cross(m.pos[e] - m.pos[a], m.pos[d] - m.pos[a]);
            // Positive when the quad faces away from the middle of its segment. One total for the
            // whole loft keeps the winding consistent even where part of the surface is concave.
            outward += dot(fn, (m.pos[a] + m.pos[e]).scale(0.5f) - mid);
        }
    }
    if (outward < 0) flipFrom(m, firstIndex);
    smoothNormals(m, first, firstIndex);
    // Caps come after the flip, which runs to the end of the index list and would turn them too.
    // The neighbouring ring's centre tells capRing which side is inside.
    if (capStart) capRing(m, placed.front(), centroid(placed[1]));
    if (capEnd) capRing(m, placed.back(), centroid(placed[placed.size() - 2]));
}

void addSectionLoft(Mesh& m, const Mat4& xf, const std::vector<Section>& sections, int around, const Vec4& c,
                    bool capStart, bool capEnd) {
    std::vector<std::vector<Vec3>> rings;
    for (const Section& s : sections) rings.push_back(sectionRing(s, around));
    addRingLoft(m, xf, rings, c, capStart, capEnd);
}

// An open grid without wrap-around. The outside direction is given in the space before xf and
// decides which side the faces show; rows of unequal length add nothing.
void addSheet(Mesh& m, const Mat4& xf, const std::vector<std::vector<Vec3>>& rows, const Vec3& outside, const Vec4& c) {
    if (rows.size() < 2 || rows[0].size() < 2) return;
    size_t n = rows[0].size();
    for (const auto& r : rows)
        if (r.size() != n) return;
    uint32_t first = m.vertexCount();
    size_t firstIndex = m.idx.size();
    for (size_t k = 0; k < rows.size(); ++k)
        for (size_t i = 0; i < n; ++i)
            m.addVertex(xf.transformPoint(rows[k][i]), {0, 1, 0}, float(i) / float(n - 1), float(k) / float(rows.size() - 1), c);
    float facing = 0;
    Vec3 out = normalize(xf.transformDir(outside));
    for (size_t k = 0; k + 1 < rows.size(); ++k)
        for (size_t i = 0; i + 1 < n; ++i) {
            uint32_t a = first + uint32_t(k * n + i), b = a + 1, d = a + uint32_t(n), e = d + 1;
            m.addTriangle(a, b, e);
            m.addTriangle(a, e, d);
            facing += dot(cross(m.pos[b] - m.pos[a], m.pos[e] - m.pos[a]), out);
        }
    if (facing < 0) flipFrom(m, firstIndex);
    smoothNormals(m, first, firstIndex);
}

void addPanel(Mesh& m, const Mat4& xf, const std::vector<std::vector<Vec3>>& rows, const Vec3& outside, float thickness,
              const Vec4& c) {
    if (rows.size() < 2 || rows[0].size() < 2) return;
    uint32_t first = m.vertexCount();
    addSheet(m, xf, rows, outside, c);
    // The sheet was rejected, so there are no vertices to read back.
    if (m.vertexCount() == first) return;
    // The back face lies behind the front one along its smoothed normals.
    size_t n = rows[0].size();
    std::vector<std::vector<Vec3>> back = rows, front = rows;
    for (size_t k = 0; k < rows.size(); ++k)
        for (size_t i = 0; i < n; ++i) {
            const uint32_t v = first + uint32_t(k * n + i);
            // Reads back points that xf has already moved, which is why the back and the rim are
            // added without xf. The thickness is therefore measured after the transform.
            front[k][i] = m.pos[v];
            back[k][i] = m.pos[v] - m.nrm[v].scale(thickness);
        }
    addSheet(m, Mat4{}, back, -xf.transformDir(outside), c);
    // The rim: round the edge of both faces, the first row, the last column, the last row
    // backwards and the first column backwards.
    std::vector<Vec3> edgeFront, edgeBack;
    // The four loops below take each border point once: 3 rows of 4 columns give 3 + 2 + 3 + 2 =
    // 10 points.
    auto take = [&](size_t k, size_t i) {
        edgeFront.push_back(front[k][i]);
        edgeBack.push_back(back[k][i]);
    };
    size_t last = rows.size() - 1;
    for (size_t i = 0; i + 1 < n; ++i) take(0, i);
    for (size_t k = 0; k < last; ++k) take(k, n - 1);
    for (size_t i = n - 1; i > 0; --i) take(last, i);
    for (size_t k = last; k > 0; --k) take(k, 0);
    // A sheet does not wrap, so the first point is repeated to close the rim.
    edgeFront.push_back(edgeFront.front());
    edgeBack.push_back(edgeBack.front());
    std::vector<std::vector<Vec3>> rim = {edgeFront, edgeBack};
    // Each rim quad faces away from the panel's middle, across the edge.
    Vec3 middle = front[rows.size() / 2][n / 2];
    uint32_t rimFirst = m.vertexCount();
    size_t rimIndex = m.idx.size();
    // No single direction is outside for a rim, so a zero vector is passed and the winding is
    // settled below.
    addSheet(m, Mat4{}, rim, {0, 0, 0}, c);
    float facing = 0;
    for (size_t t = rimIndex; t + 2 < m.idx.size(); t += 3) {
        const Vec3 &a = m.pos[m.idx[t]], &b = m.pos[m.idx[t + 1]], &e = m.pos[m.idx[t + 2]];
        facing += dot(cross(b - a, e - a), (a + b + e).scale(1.0f / 3) - middle);
    }
    if (facing < 0) flipFrom(m, rimIndex);
    // addSheet computed normals before this flip, so they are computed again.
    smoothNormals(m, rimFirst, rimIndex);
}

void addSweep(Mesh& m, const Mat4& xf, const std::vector<Vec3>& path, const std::vector<float>& radii, int sides,
              const Vec4& c, bool capStart, bool capEnd) {
    if (path.size() < 2 || radii.size() != path.size()) return;
    Vec3 t0 = normalize(path[1] - path[0]);
    // Picks an axis well away from the path's start direction, as the cross product vanishes for
    // parallel vectors.
    Vec3 ref = std::fabs(t0.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    Vec3 nA = normalize(cross(ref, t0));
    std::vector<std::vector<Vec3>> rings;
    for (size_t k = 0; k < path.size(); ++k) {
        Vec3 t = k == 0 ? path[1] - path[0] : k + 1 == path.size() ? path[k] - path[k - 1] : path[k + 1] - path[k - 1];
        t = normalize(t);
        // Carries the previous ring's side vector along, minus its part along the new tangent, so
        // the tube bends without sudden twists.
        nA = normalize(nA - t.scale(dot(nA, t)));
        Vec3 nB = cross(t, nA);
        std::vector<Vec3> ring;
        for (int i = 0; i < sides; ++i) {
            float a = kTwoPi * float(i) / float(sides);
            ring.push_back(path[k] + (nA.scale(std::cos(a)) + nB.scale(std::sin(a))).scale(radii[k]));
        }
        rings.push_back(std::move(ring));
    }
    addRingLoft(m, xf, rings, c, capStart, capEnd);
}

// Replaces each inner corner with a quadratic curve of segments + 1 points; segments must be at
// least 1.
std::vector<Vec3> roundedPath(const std::vector<Vec3>& pts, float round, int segments) {
    if (pts.size() < 3) return pts;
    std::vector<Vec3> out{pts.front()};
    for (size_t i = 1; i + 1 < pts.size(); ++i) {
        Vec3 toPrev = pts[i - 1] - pts[i], toNext = pts[i + 1] - pts[i];
        // Using at most half an edge stops neighbouring corners from overlapping: a round of 0.3
        // on an edge of 0.4 is cut to 0.2.
        Vec3 a = pts[i] + normalize(toPrev).scale(std::min(round, 0.5f * toPrev.length()));
        Vec3 b = pts[i] + normalize(toNext).scale(std::min(round, 0.5f * toNext.length()));
        for (int s = 0; s <= segments; ++s) {
            float t = float(s) / float(segments);
            Vec3 p = a.scale((1 - t) * (1 - t)) + pts[i].scale(2 * t * (1 - t)) + b.scale(t * t);
            out.push_back(p);
        }
    }
    out.push_back(pts.back());
    return out;
}

// A Catmull-Rom curve through every given point. Each span omits its end, which the next span or
// the final push supplies: 4 points with perSpan 5 give 16.
std::vector<Vec3> smoothPath(const std::vector<Vec3>& p, int perSpan) {
    if (p.size() < 3) return p;
    std::vector<Vec3> out;
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        // The end points stand in for the neighbours missing at either end.
        Vec3 p0 = p[i ? i - 1 : 0], p1 = p[i], p2 = p[i + 1], p3 = p[i + 2 < p.size() ? i + 2 : i + 1];
        for (int s = 0; s < perSpan; ++s) {
            float t = float(s) / float(perSpan), t2 = t * t, t3 = t2 * t;
            out.push_back((p1.scale(2) + (p2 - p0).scale(t) + (p0.scale(2) - p1.scale(5) + p2.scale(4) - p3).scale(t2) +
                           (p1.scale(3) - p0 - p2.scale(3) + p3).scale(t3))
                              .scale(0.5f));
        }
    }
    out.push_back(p.back());
    return out;
}

Mesh mirroredX(const Mesh& m) {
    Mesh r = m;
    for (Vec3& p : r.pos) p.x = -p.x;
    for (Vec3& n : r.nrm) n.x = -n.x;
    // Mirroring turns triangles inside out, so two corners are swapped to restore their facing.
    for (size_t t = 0; t + 2 < r.idx.size(); t += 3) std::swap(r.idx[t + 1], r.idx[t + 2]);
    return r;
}

Mesh placed(Mesh m, const Mat4& xf) {
    for (Vec3& p : m.pos) p = xf.transformPoint(p);
    for (Vec3& n : m.nrm) n = transformNormal(xf, n);
    // A negative determinant means the transform mirrors, so the winding needs the same swap as in
    // mirroredX.
    if (xf.det() < 0)
        for (size_t t = 0; t + 2 < m.idx.size(); t += 3) std::swap(m.idx[t + 1], m.idx[t + 2]);
    return m;
}
