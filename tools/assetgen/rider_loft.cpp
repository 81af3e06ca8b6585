/*
 * Turns a path through joints into skinned tubes and pads. prepare has to run first, because
 * point, tangent and stations read the arcs it makes. For each ring, girthAt interpolates the half
 * sizes at a chain position, girthPoint places them in the limb's frame, and weights gives the
 * ring its joint blend. skinTube and skinPad build in a scratch mesh, add weights in vertex order,
 * then append to the caller's mesh.
 */
#include "tools/assetgen/rider_loft.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "tools/assetgen/loft.h"
#include "tools/assetgen/noise.h"

Weights single(int joint) {
    Weights w;
    w.joint[0] = uint8_t(joint);
    return w;
}

Weights mix(int a, int b, float t) {
    Weights w;
    if (a == b) return single(a);
    w.joint = {uint8_t(a), uint8_t(b), 0, 0};
    w.weight = {1 - t, t, 0, 0};
    return w;
}

// Neighbouring points must differ, since each stretch is divided by its length. The two end points
// have no corner and get no arc.
void Limb::prepare() {
    arcs.clear();
    for (size_t k = 1; k + 1 < points.size(); ++k) {
        float r = k < bends.size() ? bends[k] : 0;
        Vec3 a = points[k] - points[k - 1], b = points[k + 1] - points[k];
        float la = a.length(), lb = b.length();
        Vec3 d0 = a.scale(1 / la), d1 = b.scale(1 / lb);
        float angle = std::acos(clamp(dot(d0, d1), -1, 1));
        if (r <= 0 || angle < 0.02f) continue;
        // The arc touches both stretches `t` from the corner; a short stretch takes a tighter arc.
        float t = std::min(r * std::tan(angle / 2), 0.45f * std::min(la, lb));
        Arc arc;
        // Holding t to 0.45 of a stretch leaves room for an arc at both its ends, so the radius
        // has to follow t. For a right angle with r = 0.1 and stretches of 0.3 and 0.2, t and the
        // radius both drop to 0.09.
        arc.radius = t / std::tan(angle / 2);
        arc.angle = angle;
        // Chain positions are fractions of a stretch: with those lengths the arc runs from k - 0.3
        // to k + 0.45.
        arc.s0 = float(k) - t / la;
        arc.s1 = float(k) + t / lb;
        arc.start = points[k] - d0.scale(t);
        arc.d0 = d0;
        arc.n = normalize(d1 - d0.scale(dot(d0, d1)));
        arcs.push_back(arc);
    }
}

Vec3 Limb::point(float s) const {
    for (const Arc& a : arcs)
        if (s > a.s0 && s < a.s1) {
            float th = (s - a.s0) / (a.s1 - a.s0) * a.angle;
            return a.start + a.d0.scale(a.radius * std::sin(th)) + a.n.scale(a.radius * (1 - std::cos(th)));
        }
    float c = clamp(s, 0, float(points.size() - 1));
    // The last position, size - 1, is taken as fraction 1 of the final stretch, so the path needs
    // at least two points.
    size_t k = std::min(size_t(c), points.size() - 2);
    return Vec3::lerp(points[k], points[k + 1], c - float(k));
}

Vec3 Limb::tangent(float s) const {
    for (const Arc& a : arcs)
        if (s > a.s0 && s < a.s1) {
            float th = (s - a.s0) / (a.s1 - a.s0) * a.angle;
            return normalize(a.d0.scale(std::cos(th)) + a.n.scale(std::sin(th)));
        }
    float c = clamp(s, 0, float(points.size() - 1));
    size_t k = std::min(size_t(c), points.size() - 2);
    return normalize(points[k + 1] - points[k]);
}

void Limb::frame(float s, Vec3& across, Vec3& front) const {
    Vec3 t = tangent(s);
    // Removing the part of axis that runs along the path leaves it square to it; an axis parallel
    // to the path would leave nothing to normalize.
    across = normalize(axis - t.scale(dot(axis, t)));
    front = normalize(cross(across, t));
    // Front is computed before the flip, so a mirrored limb swaps its outward side but keeps its
    // front.
    if (mirrored) across = -across;
}

// Needs one more bone than boundaries, and bands that do not overlap. Both blends give 0.5 at a
// boundary, so the weights do not jump when i changes. With a boundary at 2 and half width 0.25, s
// = 1.875 gives smoothstep of 0.25, about 0.16 for the next bone.
Weights Limb::weights(float s) const {
    size_t i = 0;
    while (i < boundaries.size() && s > boundaries[i]) ++i;
    // Bone i owns s; blend with a neighbour inside the band of the nearer boundary.
    if (i < boundaries.size() && s > boundaries[i] - widths[i])
        return mix(bones[i], bones[i + 1], smoothstep(0, 1, (s - boundaries[i] + widths[i]) / (2 * widths[i])));
    if (i > 0 && s < boundaries[i - 1] + widths[i - 1])
        return mix(bones[i - 1], bones[i],
                   smoothstep(0, 1, (s - boundaries[i - 1] + widths[i - 1]) / (2 * widths[i - 1])));
    return single(bones[i]);
}

Limb twoBoneLimb(std::vector<Vec3> points, int boneA, int boneB, float at, float width, bool mirrored) {
    Limb l;
    l.points = std::move(points);
    l.bones = {boneA, boneB};
    l.boundaries = {at};
    l.widths = {width};
    l.mirrored = mirrored;
    l.prepare();
    return l;
}

// The result ends exactly on s1, which is the sole station if s1 is not above s0.
std::vector<float> Limb::stations(float s0, float s1, float step, int perArc) const {
    std::vector<float> out;
    float s = s0;
    while (s < s1 - 1e-4f) {
        out.push_back(s);
        float ds = 0;
        for (const Arc& a : arcs)
            if (s >= a.s0 - 1e-4f && s < a.s1 - 1e-4f) ds = (a.s1 - a.s0) / float(perArc);
        if (ds == 0) {
            size_t k = std::min(size_t(std::max(s, 0.0f)), points.size() - 2);
            ds = step / (points[k + 1] - points[k]).length();
            // Land on the start of the next arc rather than stepping over it.
            for (const Arc& a : arcs)
                if (s < a.s0 - 1e-4f && s + ds > a.s0) ds = a.s0 - s;
        }
        s += ds;
    }
    // A narrow last gap would make a sliver, so the station before s1 is dropped. Stations 0,
    // 0.32, 0.64, 0.96 with s1 = 1 leave 0.04, less than the limit of 0.06, and become 0, 0.32,
    // 0.64, 1.
    if (!out.empty() && s1 - out.back() < 0.3f * (s1 - s0) / float(out.size() + 1) && out.size() > 1) out.pop_back();
    out.push_back(s1);
    return out;
}

namespace {

// A cubic through the keys that never overshoots them (tangents limited as for a monotone
// curve), so a swell peaks at its key and a taper runs without ripples.
float smoothKey(const std::vector<Girth>& k, size_t i, float t, float Girth::*f) {
    auto slope = [&](size_t a) { return (k[a + 1].*f - k[a].*f) / (k[a + 1].s - k[a].s); };
    auto tangentAt = [&](size_t j) {
        if (j == 0) return slope(0);
        if (j + 1 == k.size()) return slope(j - 1);
        float a = slope(j - 1), b = slope(j);
        // The harmonic mean leans to the flatter side: slopes 1 and 3 give 1.5. Slopes of opposite
        // sign mark a peak or dip, where the tangent is 0.
        return a * b <= 0 ? 0.0f : 2 * a * b / (a + b);
    };
    float h = k[i + 1].s - k[i].s;
    float m0 = tangentAt(i) * h, m1 = tangentAt(i + 1) * h;
    float t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * (k[i].*f) + (t3 - 2 * t2 + t) * m0 + (-2 * t3 + 3 * t2) * (k[i + 1].*f) +
           (t3 - t2) * m1;
}

Vec3 outwardOf(const Limb& l, const std::vector<Girth>& keys, float s, float a) {
    return girthPoint(l, girthAt(keys, s), a) - l.point(s);
}

}  // namespace

// Keys must not be empty and their s must rise. Outside their span the end key is returned with
// its own s, so girthPoint places that section at the key and not at the s asked for.
Girth girthAt(const std::vector<Girth>& keys, float s) {
    if (s <= keys.front().s) return keys.front();
    if (s >= keys.back().s) return keys.back();
    size_t i = 0;
    while (i + 2 < keys.size() && s > keys[i + 1].s) ++i;
    float t = (s - keys[i].s) / (keys[i + 1].s - keys[i].s);
    Girth g;
    g.s = s;
    g.out = smoothKey(keys, i, t, &Girth::out);
    g.in = smoothKey(keys, i, t, &Girth::in);
    g.front = smoothKey(keys, i, t, &Girth::front);
    g.back = smoothKey(keys, i, t, &Girth::back);
    g.power = lerp(keys[i].power, keys[i + 1].power, t);
    return g;
}

Vec3 girthPoint(const Limb& l, const Girth& g, float a, float lift) {
    Vec3 across, front;
    l.frame(g.s, across, front);
    // Power 2 gives exponent 1, an ellipse; power 4 gives 0.5, which at 45 degrees moves x from
    // 0.71 to 0.84 of the half size. The sign is put back separately because pow of a negative
    // base with a fractional exponent is NaN.
    float e = 2.0f / g.power;
    float ca = std::cos(a), sa = std::sin(a);
    float x = (ca < 0 ? -1.0f : 1.0f) * std::pow(std::fabs(ca), e);
    float y = (sa < 0 ? -1.0f : 1.0f) * std::pow(std::fabs(sa), e);
    float hx = (x > 0 ? g.out : g.in) + lift, hy = (y > 0 ? g.front : g.back) + lift;
    return l.point(g.s) + across.scale(hx * x) + front.scale(hy * y);
}

void weighAll(Mesh& m, size_t from, const Weights& w) {
    m.joints.resize(from);
    m.weights.resize(from);
    while (m.joints.size() < m.pos.size()) {
        m.joints.push_back(w.joint);
        m.weights.push_back(w.weight);
    }
}

void skinTube(Mesh& m, const Limb& l, const std::vector<Girth>& keys, const std::vector<float>& stations, int around) {
    std::vector<std::vector<Vec3>> loops;
    for (float s : stations) {
        Girth g = girthAt(keys, s);
        std::vector<Vec3> loop;
        for (int i = 0; i < around; ++i) loop.push_back(girthPoint(l, g, kTwoPi * float(i) / float(around)));
        loops.push_back(std::move(loop));
    }
    Mesh t;
    addRingLoft(t, Mat4{}, loops, {1, 1, 1, 1});
    // Weights go in station by station, so they fit only while addRingLoft emits the loops'
    // vertices in that order with no extra ones.
    for (float s : stations) {
        Weights w = l.weights(s);
        for (int i = 0; i < around; ++i) {
            t.joints.push_back(w.joint);
            t.weights.push_back(w.weight);
        }
    }
    m.append(t);
}

void skinPad(Mesh& m, const Limb& l, const std::vector<Girth>& keys, float s0, float s1, float a0, float a1, float lift,
             int along, int across) {
    // Rises over the outer third of each side to a rounded top. Its rows lie on the tube's
    // rings; its edges stand off the tube by the sag of its chords, so the tube never shows
    // through them.
    auto edge = [](float u) { return smoothstep(0, 0.34f, u) * smoothstep(0, 0.34f, 1 - u); };
    std::vector<float> at = l.stations(s0, s1, 0.036f, 4);
    // With too few stations for the rows asked for, an even split gives along + 1 rows instead.
    if (int(at.size()) <= along) {
        at.clear();
        for (int k = 0; k <= along; ++k) at.push_back(lerp(s0, s1, float(k) / float(along)));
    }
    across = std::max(across, int(std::ceil(std::fabs(a1 - a0) / 0.28f)));
    float widest = 0;
    for (float s : at) {
        Girth g = girthAt(keys, s);
        widest = std::max({widest, g.out, g.in, g.front, g.back});
    }
    // The sag of a chord is r * (1 - cos(half the column angle)). A widest half size of 0.08 with
    // columns of 0.25 radians sags about 0.0006, so the base is about 0.0021.
    float base = 0.0015f + widest * (1 - std::cos(std::fabs(a1 - a0) / float(across) / 2));
    std::vector<std::vector<Vec3>> rows;
    for (float s : at) {
        float u = (s - s0) / (s1 - s0);
        Girth g = girthAt(keys, s);
        std::vector<Vec3> row;
        for (int i = 0; i <= across; ++i) {
            float v = float(i) / float(across);
            row.push_back(girthPoint(l, g, lerp(a0, a1, v), base + lift * edge(u) * edge(v)));
        }
        rows.push_back(std::move(row));
    }
    Mesh t;
    addSheet(t, Mat4{}, rows, outwardOf(l, keys, (s0 + s1) / 2, (a0 + a1) / 2), {1, 1, 1, 1});
    for (float s : at) {
        Weights w = l.weights(s);
        for (int i = 0; i <= across; ++i) {
            t.joints.push_back(w.joint);
            t.weights.push_back(w.weight);
        }
    }
    m.append(t);
}
