/*
 * Shapes the bikes' mechanical parts by working out rings, sections or paths from a few sizes and
 * handing them to the loft, sweep, cylinder and panel helpers. Wheel parts share one convention:
 * the axle is x, and angle a lies at y = r cos a, z = r sin a. Some functions return a new mesh;
 * others append to meshes the caller passes in, so one call can feed several materials and
 * repeated calls add up. Materials are chosen by the callers. Several sizes are tied together
 * across functions, such as where spokes enter the hub and hoop, so a change to one may open a gap
 * at another.
 */
#include "tools/assetgen/bike_parts.h"

#include <algorithm>
#include <cmath>

namespace {

// A ring of n points of radius r about the x axis at x.
std::vector<Vec3> ringX(float x, float r, int n, float phase = 0) {
    std::vector<Vec3> ring;
    for (int i = 0; i < n; ++i) {
        // The first point is not repeated at the end: n = 4 with no phase gives +y, +z, -y, -z,
        // and joining the last to the first is left to the loft.
        float a = phase + kTwoPi * float(i) / float(n);
        ring.push_back({x, r * std::cos(a), r * std::sin(a)});
    }
    return ring;
}

// Turns a mesh built about the x axis so that axis runs along +z.
const Mat4& xToZ() {
    static const Mat4 m = rotationY(-kPi / 2);
    return m;
}

}  // namespace

// A profile point of radius 0 shrinks its ring to a point, which shuts that end. With `closed` the
// first ring is added again at the end, so the surface runs back to its start like a hoop; the
// profile must then not be empty.
void addRevolveX(Mesh& m, const Mat4& xf, const std::vector<std::array<float, 2>>& profile, int around, bool closed) {
    std::vector<std::vector<Vec3>> rings;
    for (const auto& p : profile) rings.push_back(ringX(p[0], p[1], around));
    if (closed) rings.push_back(rings.front());
    addRingLoft(m, xf, rings, kWhite);
}

void addRoundedBox(Mesh& m, const Mat4& xf, const Vec3& h, float round, int around) {
    // Scaling by the smallest half extent keeps the sections below from crossing or shrinking to
    // nothing for `round` up to 1.
    float rr = round * std::min({h.x, h.y, h.z});
    std::vector<Section> secs;
    const float phis[2] = {kPi / 3, 0};
    for (int end = 0; end < 2; ++end)
        for (int k = 0; k < 2; ++k) {
            // The order of phi flips at the far end so that z keeps rising through all four
            // sections. With h.z = 0.1 and rr = 0.05 they stand at -0.093, -0.05, 0.05 and 0.093,
            // the outer two drawn in by 0.025. The rounding stops at 60 degrees and a flat cap
            // ends it, a little short of h.z.
            float phi = phis[end ? 1 - k : k];
            float z = (h.z - rr + rr * std::sin(phi)) * (end ? 1.0f : -1.0f);
            float in = rr * (1 - std::cos(phi));
            Section s;
            s.centre = {0, 0, z};
            s.halfWidth = h.x - in;
            s.top = s.bottom = h.y - in;
            // Runs from 2 at round 1, through 4 at 0.8, to 12 at round 0, squarer as it rises.
            s.power = 2 + 10 * (1 - round);
            secs.push_back(s);
        }
    addSectionLoft(m, xf, secs, around, kWhite, true, true);
}

Mesh tyre(float r, float rim, float width, int around) {
    float h = r - rim, w = width * 0.5f;
    // Half profile from the crown centre outwards: (x, radius, tread).
    struct P {
        float x, rad;
        bool tread;
    };
    std::vector<P> half;
    const int crown = 2;
    // A quarter ellipse from the crown to the widest point of the wall. For r = 0.3 and rim = 0.2
    // the radii are 0.3, 0.285 and 0.25, and the bead added after the loop sits at 0.212. Only the
    // middle point counts as tread, so the grooves fall on the shoulders.
    for (int k = 0; k <= crown; ++k) {
        float psi = (kPi / 2) * float(k) / float(crown);
        half.push_back({w * std::sin(psi), r - 0.5f * h + 0.5f * h * std::cos(psi), k > 0 && k < crown});
    }
    half.push_back({w * 0.8f, rim + 0.12f * h, false});
    std::vector<P> prof;
    // Stops before index 0, so the crown centre appears once and the full profile has seven
    // points, not eight.
    for (size_t k = half.size(); k-- > 1;) prof.push_back({-half[k].x, half[k].rad, half[k].tread});
    for (const P& p : half) prof.push_back(p);
    // Grid: rows round the tyre, columns across the profile; the grooves dip the tread.
    std::vector<std::vector<Vec3>> rings;
    for (size_t j = 0; j < prof.size(); ++j) {
        std::vector<Vec3> ring;
        int side = prof[j].x < 0 ? -1 : 1;
        int col = int(std::lround(std::fabs(prof[j].x) / w * float(crown)));
        for (int i = 0; i < around; ++i) {
            float a = kTwoPi * float(i) / float(around);
            // One point in five dips, and the left side is shifted by three so the grooves do not
            // face each other. `around` should be a multiple of 5, or the spacing breaks where the
            // ring meets itself.
            bool groove = prof[j].tread && (i + (side > 0 ? 0 : 3) + col) % 5 == 0;
            float rad = prof[j].rad - (groove ? 0.0045f : 0.0f);
            ring.push_back({prof[j].x, rad * std::cos(a), rad * std::sin(a)});
        }
        rings.push_back(std::move(ring));
    }
    Mesh m;
    addRingLoft(m, Mat4{}, rings, kWhite);
    return m;
}

Mesh rimHoop(float rim, float width, int around) {
    float w = width * 0.5f;
    Mesh m;
    // A closed loop of five points whose deepest one, at the centre, reaches 24 mm inside `rim`.
    // castSpokes counts on that depth. The 8 mm insets need a width above 16 mm.
    addRevolveX(m, Mat4{}, {{w, rim + 0.012f}, {w - 0.008f, rim - 0.002f}, {-w + 0.008f, rim - 0.002f}, {-w, rim + 0.012f}, {0.0f, rim - 0.024f}},
                around, true);
    return m;
}

Mesh castSpokes(float rim, int count, bool split, float twist, float width) {
    Mesh m;
    // Both ends are buried: r0 lies 10 mm inside the hub's 65 mm drum, and r1 lies 6 mm beyond the
    // innermost edge of rimHoop.
    float r0 = 0.055f, r1 = rim - 0.018f;
    auto arm = [&](float a0, float a1, float from, float to, float w0, float w1, int sides) {
        std::vector<std::vector<Vec3>> rings;
        const int steps = 2;
        for (int s = 0; s <= steps; ++s) {
            float t = float(s) / float(steps);
            // The angle follows t squared, so an arm leaves the hub nearly straight and does most
            // of its turning near the rim: halfway out it has made a quarter of its turn.
            float rad = lerp(from, to, t), a = lerp(a0, a1, t * t);
            Vec3 c{0, rad * std::cos(a), rad * std::sin(a)};
            Vec3 along{0, -std::sin(a), std::cos(a)};  // across the arm, in the wheel's plane
            float hw = lerp(w0, w1, t), ht = lerp(width * 0.5f, width * 0.3f, t);
            std::vector<Vec3> ring;
            for (int i = 0; i < sides; ++i) {
                float b = kTwoPi * float(i) / float(sides);
                ring.push_back(c + along.scale(hw * std::cos(b)) + Vec3{ht * std::sin(b), 0, 0});
            }
            rings.push_back(std::move(ring));
        }
        addRingLoft(m, Mat4{}, rings, kWhite);
    };
    for (int k = 0; k < count; ++k) {
        float a = kTwoPi * float(k) / float(count);
        if (split) {
            // The stem runs 10 mm past the fork so that it overlaps the two branches. These start
            // at the stem's final angle and end 0.1 rad either side of a + twist. With rim = 0.218
            // the fork is at about 0.120 and the stem ends at 0.130.
            float mid = lerp(r0, r1, 0.45f);
            arm(a, a + twist * 0.5f, r0, mid + 0.01f, 0.016f, 0.012f, 4);
            arm(a + twist * 0.5f, a + twist - 0.1f, mid, r1, 0.009f, 0.008f, 4);
            arm(a + twist * 0.5f, a + twist + 0.1f, mid, r1, 0.009f, 0.008f, 4);
        } else {
            arm(a, a + twist, r0, r1, 0.016f, 0.011f, 4);
        }
    }
    return m;
}

Mesh hub(float width) {
    float w = width * 0.5f;
    Mesh m;
    // The end caps add 12 mm on each side, so the hub is 24 mm longer than `width`.
    addRevolveX(m, Mat4{}, {{-w - 0.012f, 0.0f}, {-w - 0.012f, 0.022f}, {-w, 0.065f}, {w, 0.065f}, {w + 0.012f, 0.022f}, {w + 0.012f, 0.0f}}, 10);
    return m;
}

void brakeDisc(Mesh& rotor, Mesh& carrier, float r, float x, int buttons) {
    const int n = 30;
    float inner = r - 0.036f;
    std::vector<Vec3> outer, in;
    for (int i = 0; i < n; ++i) {
        float a = kTwoPi * float(i) / float(n);
        // Every third point is pulled in by 3.5 percent, which gives ten notches. n has to stay a
        // multiple of 3 for the pattern to meet itself.
        float wave = r * (1 - 0.035f * float(i % 3 == 0));  // the petal edge
        outer.push_back({x, wave * std::cos(a), wave * std::sin(a)});
        in.push_back({x, inner * std::cos(a), inner * std::sin(a)});
    }
    // The braking face, drawn from both sides.
    addRingLoft(rotor, Mat4{}, {in, outer}, kWhite);
    // The carrier's arms out to the rotor, a floating button at each.
    float c0 = 0.06f, c1 = inner + 0.006f;
    // Arms run from radius 60 mm to 6 mm past the rotor's inner edge, so they overlap it. For r =
    // 0.16 that is 0.06 to 0.13, a box of half length 0.035 centred at 0.095. r must be above 0.09
    // for an arm to have any length.
    for (int k = 0; k < buttons; ++k) {
        float a = kTwoPi * (float(k) + 0.5f) / float(buttons);
        float rm = (c0 + c1) * 0.5f;
        Mat4 xf = translation({x, rm * std::cos(a), rm * std::sin(a)}).mul(rotationX(a));
        addBox(carrier, xf, {0.004f, (c1 - c0) * 0.5f, 0.011f}, kWhite);
    }
}

Mesh caliper(float r, float a, float x, float length) {
    Mesh m;
    float rc = r - 0.012f;
    // The rotation turns local y to point outwards at angle a, measured from +y towards +z as in
    // ringX. The main block spans from 38 mm inside the rotor's edge to 14 mm outside it.
    Mat4 xf = translation({x, rc * std::cos(a), rc * std::sin(a)}).mul(rotationX(a));
    // Local: y radial, z along the rotor's edge, x across it.
    addRoundedBox(m, xf, {0.024f, 0.026f, length * 0.5f}, 0.6f, 6);
    addRoundedBox(m, xf.mul(translation({0, 0.028f, 0})), {0.02f, 0.008f, length * 0.32f}, 0.6f, 6);
    return m;
}

Mesh sprocket(float r, float x, int teeth) {
    std::vector<Vec3> outer, in;
    // Points alternate between tip and root, 8 mm lower, so each tooth takes two. The inner ring
    // has the same count so that the two rings pair up point for point.
    for (int i = 0; i < teeth * 2; ++i) {
        float a = kTwoPi * float(i) / float(teeth * 2);
        float rad = i % 2 ? r - 0.008f : r;
        outer.push_back({x + 0.003f, rad * std::cos(a), rad * std::sin(a)});
        in.push_back({x + 0.003f, 0.045f * std::cos(a), 0.045f * std::sin(a)});
    }
    Mesh m;
    addRingLoft(m, Mat4{}, {in, outer}, kWhite);
    return m;
}

Mesh wheelFender(const Vec3& axle, float r, float a0, float a1, float half, float curl, int rows) {
    std::vector<std::vector<Vec3>> grid;
    for (int k = 0; k <= rows; ++k) {
        float a = lerp(a0, a1, float(k) / float(rows));
        std::vector<Vec3> row;
        for (int i = 0; i <= 3; ++i) {
            // u runs from -1 to 1 across the width. With curl = 0.018 the edges drop 18 mm but the
            // two inner columns only 2 mm. No clearance is added here: r is the fender's own
            // radius, so the caller must allow for the tyre.
            float u = float(i) / 3.0f * 2 - 1, rr = r - curl * u * u;
            row.push_back(axle + Vec3{u * half, rr * std::sin(a), -rr * std::cos(a)});
        }
        grid.push_back(std::move(row));
    }
    Mesh m;
    addPanel(m, Mat4{}, grid, {0, 1, 0}, 0.004f, kWhite);
    return m;
}

Mesh sidePanel(int side, const Vec3& topFront, const Vec3& topRear, const Vec3& lowFront, const Vec3& lowRear,
               float bulge, float fade, int rows, int cols, float thickness) {
    float s = float(side);
    auto mirror = [&](Vec3 p) { return Vec3{p.x * s, p.y, p.z}; };
    std::vector<std::vector<Vec3>> grid;
    for (int k = 0; k <= rows; ++k) {
        float t = float(k) / float(rows);
        Vec3 top = Vec3::lerp(topFront, topRear, t), low = Vec3::lerp(lowFront, lowRear, t);
        std::vector<Vec3> row;
        for (int i = 0; i <= cols; ++i) {
            float u = float(i) / float(cols);
            Vec3 p = Vec3::lerp(top, low, u);
            // The sine is zero at both edges, so the panel still meets the corners it was given.
            // The bulge is added before mirroring, which makes it point outwards on either side.
            // With bulge 0.03 and fade 0.5, mid-height swells by 0.03 at the front and 0.015 at
            // the rear.
            p.x += bulge * std::sin(kPi * u) * (1 - fade * t);
            row.push_back(mirror(p));
        }
        grid.push_back(std::move(row));
    }
    Mesh m;
    addPanel(m, Mat4{}, grid, {s, 0, 0}, thickness, kWhite);
    return m;
}

Mesh forkTube(float x, float y0, float y1, float r) {
    Mesh m;
    // The tubes stand at z = -0.03 in the steering frame. forkSlider and tripleClamp repeat this
    // offset, so all three must change together.
    addCylinder(m, translation({x, y0, -0.03f}), r, r, y1 - y0, 9, kWhite, false);
    return m;
}

Mesh forkSlider(float x, float y0, float yFoot, float r, float axleY, float axleZ) {
    Mesh m;
    addLathe(m, translation({x, 0, -0.03f}),
             {{r * 0.85f, yFoot}, {r, yFoot + 0.012f}, {r, y0 - 0.02f}, {r * 1.08f, y0}, {r * 0.86f, y0 + 0.005f}}, 9, kWhite);
    // The axle clamp at the foot, reaching back to the axle line.
    float top = std::min(yFoot + 0.03f, axleY + 0.05f), bottom = axleY - 0.035f;
    // Taking the outer limit of tube and axle on each side makes the block cover both, whichever
    // is further forward. With r = 0.032 and axleZ = -0.06 it spans z from -0.085 to about -0.011.
    float z0 = std::min(-0.03f - r, axleZ - 0.025f), z1 = std::max(-0.03f + r * 0.6f, axleZ + 0.025f);
    addRoundedBox(m, translation({x, (top + bottom) * 0.5f, (z0 + z1) * 0.5f}), {r * 0.95f, (top - bottom) * 0.5f, (z1 - z0) * 0.5f}, 0.7f, 6);
    return m;
}

Mesh tripleClamp(float y, float spread, float tubeR, float depth, float thick) {
    Mesh m;
    addRoundedBox(m, translation({0, y, -0.005f}), {spread + tubeR + 0.012f, thick * 0.5f, depth * 0.5f}, 0.8f, 8);
    // The collars start 4 mm below the slab and end 4 mm above it, so their faces do not coincide
    // with its own.
    for (float x : {-spread, spread}) addCylinder(m, translation({x, y - thick * 0.5f - 0.004f, -0.03f}), tubeR + 0.008f, tubeR + 0.008f, thick + 0.008f, 8, kWhite, false);
    return m;
}

void shock(Mesh& body, Mesh& spring, const Vec3& top, const Vec3& bottom, float springR, bool coil) {
    Vec3 d = top - bottom;
    float len = d.length();
    // Local y now runs from the bottom eye to the top one, and everything along it is a fraction
    // of the length. The body covers the first 55 percent and the rod starts at 50, so they
    // overlap. The eyes must not coincide, or there is no direction to align to.
    Mat4 xf = translation(bottom).mul(alignY(d));
    addCylinder(body, xf, 0.02f, 0.02f, len * 0.55f, 8, kWhite, false);
    addCylinder(body, xf.mul(translation({0, len * 0.5f, 0})), 0.012f, 0.012f, len * 0.5f, 6, kWhite, false);
    addCylinder(body, xf.mul(translation({0, len * 0.78f, 0})), 0.032f, 0.032f, 0.025f, 8, kWhite, false);
    addCylinder(body, xf.mul(translation({0, len * 0.12f, 0})), 0.03f, 0.03f, 0.02f, 8, kWhite, false);
    float y0 = len * 0.14f, y1 = len * 0.78f;
    if (!coil) {
        addCylinder(spring, xf.mul(translation({0, y0, 0})), springR, springR, y1 - y0, 8, kWhite, false);
        return;
    }
    std::vector<Vec3> helix;
    const int coils = 5, steps = 5;
    // Twenty-five segments, five to a turn. The points are already placed by xf, so the sweep
    // below gets an identity matrix.
    for (int s = 0; s <= coils * steps; ++s) {
        float t = float(s) / float(coils * steps), a = kTwoPi * float(coils) * t;
        helix.push_back(xf.transformPoint({springR * std::cos(a), lerp(y0, y1, t), springR * std::sin(a)}));
    }
    addSweep(spring, Mat4{}, helix, std::vector<float>(helix.size(), 0.0055f), 3, kWhite, false, false);
}

Mesh finnedBarrel(float half, float height, int fins, float power, float depth) {
    std::vector<Section> secs;
    auto ring = [&](float y, float h) {
        Section s;
        s.centre = {0, y, 0};
        s.halfWidth = h;
        s.top = s.bottom = h * depth;
        s.up = {0, 0, 1};
        s.power = power;
        secs.push_back(s);
    };
    float pitch = height / float(fins);
    float core = half * 0.7f;
    ring(0, core);
    // Each fin fills the middle 36 percent of its pitch, with the core at 0.7 of the half width
    // between fins. For height 0.16 and 4 fins the pitch is 0.04: the first fin spans 0.0128 to
    // 0.0272, and the last core ring lands exactly on the height.
    for (int f = 0; f < fins; ++f) {
        float y = pitch * (float(f) + 0.5f);
        ring(y - pitch * 0.18f, half);
        ring(y + pitch * 0.18f, half);
        ring(y + pitch * 0.5f, core);
    }
    Mesh m;
    addSectionLoft(m, Mat4{}, secs, 8, kWhite, true, true);
    return m;
}

Mesh pipe(const std::vector<Vec3>& points, float r, int sides) {
    // Smoothing comes first because rail makes one radius for each point it receives.
    return rail(smoothPath(points, 2), r, sides);
}

Mesh silencer(const std::vector<std::array<float, 3>>& st, float power, int around) {
    std::vector<Section> secs;
    for (const auto& s : st) {
        Section q;
        q.centre = {0, 0, s[0]};
        q.halfWidth = s[1];
        q.top = q.bottom = s[2];
        q.power = power;
        secs.push_back(q);
    }
    Mesh m;
    addSectionLoft(m, Mat4{}, secs, around, kWhite, true, true);
    return m;
}

Mat4 exhaustFrame(const Vec3& tip, float pitch, float yaw, float length) {
    // Applied from right to left: the end at z = length moves to the origin before the turns, so
    // pitch and yaw swing the silencer about its tip and leave the tip in place.
    return translation(tip).mul(rotationY(yaw)).mul(rotationX(pitch)).mul(translation({0, 0, -length}));
}

void roundLamp(Mesh& housing, Mesh& lens, float r, float depth, int around) {
    addRevolveX(housing, xToZ(), {{depth, 0.0f}, {depth * 0.8f, r * 0.6f}, {0.0f, r}, {-0.008f, r * 1.02f}, {-0.01f, r * 0.92f}}, around);
    // The lens edge sits 6 mm behind the housing's front lip and slightly wider than its opening,
    // which hides the joint; the centre then stands 6 mm proud of the lip.
    addRevolveX(lens, xToZ(), {{-0.004f, r * 0.93f}, {-0.014f, r * 0.5f}, {-0.016f, 0.0f}}, around);
}

Mesh handlebar(const std::vector<Vec3>& right, float r) {
    std::vector<Vec3> path;
    // `right` must run from the centre outwards. Reversing the mirrored half gives one path from
    // the left end to the right; a point at x = 0 enters here and is skipped below, so it is not
    // doubled.
    for (size_t k = right.size(); k-- > 0;) path.push_back({-right[k].x, right[k].y, right[k].z});
    for (const Vec3& p : right)
        if (p.x > 0) path.push_back(p);
    return rail(roundedPath(path, 0.04f, 1), r, 7);
}

Mesh gripMesh(float length, float r) {
    Mesh m;
    // The grip is centred on the origin and its ends go past `length`: 0.12 gives y from -0.066 to
    // 0.086. The wide collar is at -y and the closed end at +y.
    float h = length * 0.5f;
    addLathe(m, Mat4{},
             {{r * 1.35f, -h - 0.006f},
              {r * 1.3f, -h},
              {r, -h + 0.004f},
              {r * 1.05f, h - 0.01f},
              {r * 1.15f, h + 0.004f},
              {r * 1.1f, h + 0.022f},
              {0, h + 0.026f}},
             7, kWhite);
    return m;
}

Mesh leverBlade(int side, float length, float sweepBack) {
    float s = float(side);
    std::vector<Vec3> pts;
    for (int k = 0; k <= 4; ++k) {
        float t = float(k) / 4.0f;
        // Squaring t lets the blade leave the pivot straight and curve near its end: at half
        // length it has only a quarter of sweepBack.
        pts.push_back({s * length * t, -0.004f * t, -0.015f + sweepBack * t * t});
    }
    Mesh m;
    std::vector<float> radii;
    for (int k = 0; k <= 4; ++k) radii.push_back(lerp(0.008f, 0.0055f, float(k) / 4.0f));
    addSweep(m, Mat4{}, pts, radii, 5, kWhite);
    addCylinder(m, translation({0, -0.012f, -0.004f}), 0.011f, 0.011f, 0.024f, 6, kWhite);
    return m;
}

void mirror(Mesh& stalk, Mesh& shell, Mesh& glass, const Vec3& foot, const Vec3& head, float w, float h) {
    Vec3 knee = Vec3::lerp(foot, head, 0.6f) + Vec3{0, 0.03f, 0.01f};
    // The five radii belong to the smoothed path of these three points; adding a point or changing
    // the smoothing needs a matching count.
    addSweep(stalk, Mat4{}, smoothPath({foot, knee, head}, 2), std::vector<float>(5, 0.0065f), 4, kWhite);
    Mat4 at = translation(head + Vec3{0, 0, -0.004f});
    addRoundedBox(shell, at.mul(translation({0, 0, -0.012f})), {w * 0.5f, h * 0.5f, 0.016f}, 0.9f, 8);
    Section g;
    g.centre = {0, 0, 0.0045f};
    g.halfWidth = w * 0.45f;
    g.top = g.bottom = h * 0.4f;
    g.power = 3;
    Section g2 = g;
    // Shrinking the second section almost to a point closes the glass without a cap. The glass
    // starts at z = 0.0045, just clear of the shell's face at about 0.002, so it is not buried.
    g2.halfWidth = g2.top = g2.bottom = 0.001f;
    g2.centre.z = 0.006f;
    addSectionLoft(glass, at, {g, g2}, 8, kWhite);
}

void footpeg(Mesh& peg, Mesh& hanger, int side, const Vec3& p0, const Vec3& mount) {
    float s = float(side);
    // Turns local +y to point outwards, to +x for side 1 and -x for side -1.
    Mat4 out = translation(p0).mul(rotationZ(-s * kPi / 2));
    addCylinder(peg, out, 0.012f, 0.011f, 0.085f, 8, kWhite);
    addCylinder(peg, out.mul(translation({0, 0.04f, 0})), 0.0135f, 0.0135f, 0.008f, 8, kWhite, false);
    Vec3 d = mount - p0;
    Mat4 plate = translation(Vec3::lerp(p0, mount, 0.5f) + Vec3{-s * 0.004f, 0, 0}).mul(alignY(d));
    addBox(hanger, plate, {0.006f, d.length() * 0.5f + 0.015f, 0.022f}, kWhite);
}

Mesh rail(const std::vector<Vec3>& points, float r, int sides) {
    Mesh m;
    addSweep(m, Mat4{}, points, std::vector<float>(points.size(), r), sides, kWhite);
    return m;
}

void strut(Mesh& m, const Vec3& a, const Vec3& b, float r, int sides) {
    Vec3 d = b - a;
    addCylinder(m, translation(a).mul(alignY(d)), r, r, d.length(), sides, kWhite, false);
}

Mesh bodyLoft(const std::vector<Station>& st, float power, float topWidth, float bottomWidth, int around) {
    Mesh m;
    addSectionLoft(m, Mat4{}, bodySections(st, power, topWidth, bottomWidth), around, kWhite, true, true);
    return m;
}

Mesh piping(const std::vector<Section>& secs, float angle, float r) {
    std::vector<Vec3> edge;
    for (const Section& s : secs) {
        Vec3 p = sectionPoint(s, angle);
        // The tube's centre sits half a radius outside the surface, so it stays partly sunk and
        // shows no gap. Only one flank is traced and then mirrored, which relies on sections
        // centred on x = 0.
        edge.push_back(p + normalize(p - s.centre).scale(r * 0.5f));
    }
    // Three sides are round enough at this size.
    Mesh m = rail(edge, r, 3);
    m += mirroredX(m);
    return m;
}

std::vector<Section> bodySections(const std::vector<Station>& st, float power, float topWidth, float bottomWidth) {
    std::vector<Section> secs;
    for (const Station& k : st) {
        Section s;
        // A station with top 0.9 and bottom 0.7 gives a centre at 0.8 and 0.1 each way. Give
        // piping the same sections as the loft, so that the seam lies on its surface.
        s.centre = {0, (k.top + k.bottom) * 0.5f, k.z};
        s.top = s.bottom = (k.top - k.bottom) * 0.5f;
        s.halfWidth = k.half;
        s.power = power;
        s.topWidth = topWidth;
        s.bottomWidth = bottomWidth;
        secs.push_back(s);
    }
    return secs;
}
