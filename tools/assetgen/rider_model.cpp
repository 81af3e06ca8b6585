// The rider: a skeleton in the riding pose with the hands on the grips, one skin over it and
// the helmet on the head. The skin is lofted along chains of joints (spine, arms, legs) and each
// ring takes its weights from where it sits along its chain, blended smoothly across every
// joint, so bending a joint stretches the rings round it instead of tearing or spiking them.
// Gloves, boots and the armour panels follow the same chains.
#include "tools/assetgen/bike_parts.h"
#include "tools/assetgen/bike_variants.h"
#include "tools/assetgen/noise.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Up to four joints (indices in the skin) and their weights.
struct Weights {
    std::array<uint8_t, 4> joint{0, 0, 0, 0};
    Vec4 weight{1, 0, 0, 0};
};

Weights single(int j) {
    Weights w;
    w.joint[0] = uint8_t(j);
    return w;
}

Weights mix(int a, int b, float t) {
    Weights w;
    w.joint = {uint8_t(a), uint8_t(b), 0, 0};
    w.weight = {1 - t, t, 0, 0};
    if (a == b) w.weight = {1, 0, 0, 0};
    return w;
}

// A chain of points (joint positions, and where the skin starts and ends) with a bone per span
// of it; the weight changes from one bone to the next across a band round each boundary.
struct Chain {
    std::vector<Vec3> points;
    std::vector<int> bones;         // the skin joint of each part between two boundaries
    std::vector<float> boundaries;  // chain positions where one bone hands over to the next
    std::vector<float> widths;      // half widths of those bands

    Vec3 point(float s) const {
        float c = clamp(s, 0, float(points.size() - 1));
        size_t k = std::min(size_t(c), points.size() - 2);
        return Vec3::lerp(points[k], points[k + 1], c - float(k));
    }
    Vec3 tangent(float s) const {
        const float e = 0.08f;
        Vec3 d = point(s + e) - point(s - e);
        return normalize(d.lengthSq() > 0 ? d : points.back() - points.front());
    }
    Weights weights(float s) const {
        size_t i = 0;
        while (i < boundaries.size() && s > boundaries[i]) ++i;
        // Bone i owns s; blend with a neighbour inside the band of the nearer boundary.
        if (i < boundaries.size() && s > boundaries[i] - widths[i])
            return mix(bones[i], bones[i + 1], smoothstep(0, 1, (s - boundaries[i] + widths[i]) / (2 * widths[i])));
        if (i > 0 && s < boundaries[i - 1] + widths[i - 1])
            return mix(bones[i - 1], bones[i], smoothstep(0, 1, (s - boundaries[i - 1] + widths[i - 1]) / (2 * widths[i - 1])));
        return single(bones[i]);
    }
};

// One ring of a tube along a chain: at chain position s, half sizes across (a) and to the
// front and back (front, back), pushed `shift` along the front direction.
struct Ring {
    float s, a, front, back;
    float shift = 0;
    float power = 2;
};

// The ring frame at s: `across` square to the chain, held near `ref`; `front` completes it.
void ringFrame(const Chain& c, float s, const Vec3& ref, Vec3& across, Vec3& front) {
    Vec3 t = c.tangent(s);
    across = normalize(ref - t.scale(dot(ref, t)));
    front = normalize(cross(t, across));
}

Vec3 ringPoint(const Chain& c, const Ring& r, const Vec3& ref, float angle, float lift = 0) {
    Vec3 across, front;
    ringFrame(c, r.s, ref, across, front);
    float e = 2.0f / r.power;
    float ca = std::cos(angle), sa = std::sin(angle);
    float x = (ca < 0 ? -1.0f : 1.0f) * std::pow(std::fabs(ca), e);
    float y = (sa < 0 ? -1.0f : 1.0f) * std::pow(std::fabs(sa), e);
    Vec3 centre = c.point(r.s) + front.scale(r.shift);
    Vec3 p = across.scale((r.a + lift) * x) + front.scale(((y > 0 ? r.front : r.back) + lift) * y);
    return centre + p;
}

// Interpolates a tube's rings at chain position s.
Ring ringAt(const std::vector<Ring>& rings, float s) {
    if (s <= rings.front().s) return rings.front();
    for (size_t k = 0; k + 1 < rings.size(); ++k)
        if (s <= rings[k + 1].s) {
            float t = (s - rings[k].s) / (rings[k + 1].s - rings[k].s);
            const Ring &p = rings[k], &q = rings[k + 1];
            return {s, lerp(p.a, q.a, t), lerp(p.front, q.front, t), lerp(p.back, q.back, t), lerp(p.shift, q.shift, t),
                    lerp(p.power, q.power, t)};
        }
    return rings.back();
}

// Appends a lofted tube with its weights; both ends close on small end rings.
void skinTube(Mesh& m, const Chain& c, const std::vector<Ring>& rings, const Vec3& ref, int around) {
    std::vector<std::vector<Vec3>> loops;
    for (const Ring& r : rings) {
        std::vector<Vec3> loop;
        for (int i = 0; i < around; ++i) loop.push_back(ringPoint(c, r, ref, kTwoPi * float(i) / float(around)));
        loops.push_back(std::move(loop));
    }
    Mesh t;
    addRingLoft(t, Mat4{}, loops, kWhite);
    for (size_t k = 0; k < rings.size(); ++k) {
        Weights w = c.weights(rings[k].s);
        for (int i = 0; i < around; ++i) {
            t.joints.push_back(w.joint);
            t.weights.push_back(w.weight);
        }
    }
    m.append(t);
}

// A padded panel on a tube between chain positions s0 and s1 and angles a0 to a1, raised off
// the surface most in its middle.
void skinPanel(Mesh& m, const Chain& c, const std::vector<Ring>& rings, const Vec3& ref, float s0, float s1, float a0, float a1,
               float lift, int along = 4, int across = 4) {
    std::vector<std::vector<Vec3>> rows;
    std::vector<Weights> ws;
    for (int k = 0; k <= along; ++k) {
        float u = float(k) / float(along);
        float s = lerp(s0, s1, u);
        Ring r = ringAt(rings, s);
        std::vector<Vec3> row;
        for (int i = 0; i <= across; ++i) {
            float v = float(i) / float(across);
            float pad = 0.25f + 0.75f * std::sin(kPi * u) * std::sin(kPi * v);
            row.push_back(ringPoint(c, r, ref, lerp(a0, a1, v), lift * pad));
        }
        rows.push_back(std::move(row));
        ws.push_back(c.weights(s));
    }
    Mesh t;
    Vec3 mid = ringPoint(c, ringAt(rings, (s0 + s1) * 0.5f), ref, (a0 + a1) * 0.5f);
    Vec3 out = mid - c.point((s0 + s1) * 0.5f);
    addSheet(t, Mat4{}, rows, out, kWhite);
    for (int k = 0; k <= along; ++k)
        for (int i = 0; i <= across; ++i) {
            t.joints.push_back(ws[size_t(k)].joint);
            t.weights.push_back(ws[size_t(k)].weight);
        }
    m.append(t);
}

// A finger swept through its points, each ring on the joint given for it.
void finger(Mesh& m, const std::vector<Vec3>& pts, const std::vector<Weights>& ws, float r0, float r1) {
    std::vector<float> radii;
    for (size_t k = 0; k < pts.size(); ++k) radii.push_back(k + 1 == pts.size() ? r1 * 0.45f : lerp(r0, r1, float(k) / float(pts.size() - 1)));
    Mesh t;
    addSweep(t, Mat4{}, pts, radii, 6, kWhite, true, false);
    // Ring vertices in path order, then the start cap's centre and ring.
    for (size_t k = 0; k < pts.size(); ++k)
        for (int i = 0; i < 6; ++i) {
            t.joints.push_back(ws[k].joint);
            t.weights.push_back(ws[k].weight);
        }
    while (t.joints.size() < t.pos.size()) {
        t.joints.push_back(ws[0].joint);
        t.weights.push_back(ws[0].weight);
    }
    m.append(t);
}

// Elbow on the bend plane through shoulder and hand that contains `hint`.
Vec3 elbowFor(const Vec3& s, const Vec3& h, float l1, float l2, const Vec3& hint) {
    Vec3 d = h - s;
    float len = d.length();
    Vec3 u = d.scale(1 / len);
    float a = (l1 * l1 - l2 * l2 + len * len) / (2 * len);
    float r = std::sqrt(std::max(l1 * l1 - a * a, 0.0f));
    Vec3 perp = normalize(hint - u.scale(dot(hint, u)));
    return s + u.scale(a) + perp.scale(r);
}

// The helmet's shell as horizontal rings from the chin's underside to the crown, in the head's
// frame: (height, half width, reach forward, reach back).
struct ShellRing {
    float y, half, front, back;
};
const ShellRing kShell[] = {{-0.095f, 0.098f, 0.15f, 0.07f},  {-0.075f, 0.122f, 0.185f, 0.12f}, {-0.04f, 0.138f, 0.19f, 0.15f},
                            {0.0f, 0.146f, 0.182f, 0.17f},    {0.05f, 0.152f, 0.178f, 0.18f},  {0.1f, 0.148f, 0.165f, 0.178f},
                            {0.145f, 0.132f, 0.136f, 0.16f},  {0.185f, 0.102f, 0.096f, 0.123f}, {0.212f, 0.064f, 0.054f, 0.075f},
                            {0.226f, 0.015f, 0.012f, 0.018f}};

Section shellSection(float y) {
    size_t k = 0;
    while (k + 2 < std::size(kShell) && y > kShell[k + 1].y) ++k;
    const ShellRing &p = kShell[k], &q = kShell[k + 1];
    float t = clamp((y - p.y) / (q.y - p.y), 0, 1);
    Section s;
    s.centre = {0, y, 0.0f};
    s.halfWidth = lerp(p.half, q.half, t);
    s.top = lerp(p.front, q.front, t);  // "top" of the section is its front (-z)
    s.bottom = lerp(p.back, q.back, t);
    s.up = {0, 0, -1};
    s.power = 2.1f;
    return s;
}

// A point of the shell at height y and angle a round it (pi the face), raised by lift.
Vec3 shellPoint(float y, float a, float lift) {
    Section s = shellSection(y);
    s.halfWidth += lift;
    s.top += lift;
    s.bottom += lift;
    return sectionPoint(s, a);
}

Mesh shellPatch(float y0, float y1, float a0, float a1, float lift, int rows, int cols) {
    std::vector<std::vector<Vec3>> grid;
    for (int k = 0; k <= rows; ++k) {
        std::vector<Vec3> row;
        for (int i = 0; i <= cols; ++i) row.push_back(shellPoint(lerp(y0, y1, float(k) / float(rows)), lerp(a0, a1, float(i) / float(cols)), lift));
        grid.push_back(std::move(row));
    }
    Mesh m;
    addSheet(m, Mat4{}, grid, {0, 0, -1}, kWhite);
    return m;
}

void helmet(BikeBuilder& b, int head) {
    const Vec3 o{0, 0.07f, 0.0f};  // the shell's centre above the head joint
    std::vector<Section> secs;
    for (const ShellRing& r : kShell) secs.push_back(shellSection(r.y));
    Mesh shell, trim, visor, spoiler;
    addSectionLoft(shell, translation(o), secs, 26, kWhite, true, false);
    // The chin vent, the visor's pivots, the vents on the crown and the neck roll.
    trim += placed(shellPatch(-0.062f, -0.03f, kPi - 0.3f, kPi + 0.3f, 0.004f, 1, 4), translation(o));
    for (int side = -1; side <= 1; side += 2) {
        Vec3 pivot = o + shellPoint(0.05f, side > 0 ? kPi / 2 + 0.22f : 1.5f * kPi - 0.22f, 0.0f);
        addCylinder(trim, translation(pivot).mul(rotationZ(-float(side) * kPi / 2)), 0.022f, 0.018f, 0.007f, 10, kWhite);
        Vec3 vent = o + shellPoint(0.19f, kPi - 0.5f * float(side), 0.002f) + Vec3{0, 0.004f, 0.02f};
        addRoundedBox(trim, translation(vent).mul(rotationX(0.5f)), {0.012f, 0.006f, 0.03f}, 0.9f, 8);
    }
    addTorus(trim, translation(o + Vec3{0, -0.082f, 0.01f}).mul(rotationX(kPi / 2)), 0.1f, 0.016f, 18, 5, kWhite);
    b.part("Helmet", head, Parts{{"Helmet", shell}, {"PaintBlack", trim}});
    // The visor over the eye port, standing just proud of the shell: its lower edge dips over
    // the chin bar and its upper edge follows the brow.
    std::vector<std::vector<Vec3>> vg;
    for (int k = 0; k <= 3; ++k) {
        std::vector<Vec3> row;
        for (int i = 0; i <= 10; ++i) {
            float u = float(i) / 10.0f * 2 - 1, c = 1 - u * u;
            float y = lerp(0.025f - 0.035f * c, 0.09f + 0.025f * c, float(k) / 3.0f);
            row.push_back(o + shellPoint(y, kPi + 1.3f * u, 0.005f));
        }
        vg.push_back(std::move(row));
    }
    addSheet(visor, Mat4{}, vg, {0, 0, -1}, kWhite);
    b.part("Visor", head, "Visor", visor);
    // A small spoiler off the back of the crown.
    std::vector<Section> fin;
    for (int k = 0; k <= 3; ++k) {
        float t = float(k) / 3.0f;
        Section s;
        s.centre = o + Vec3{0, lerp(0.17f, 0.12f, t), lerp(0.11f, 0.195f, t)};
        s.halfWidth = lerp(0.07f, 0.05f, t);
        s.top = lerp(0.018f, 0.006f, t);
        s.bottom = 0.01f;
        s.power = 3;
        s.up = normalize(Vec3{0, 1, 0.5f});
        fin.push_back(s);
    }
    addSectionLoft(spoiler, Mat4{}, fin, 10, kWhite, true, true);
    b.part("HelmetSpoiler", head, "Helmet", spoiler);
}

// The rider's joints, as nodes of the model and entries of the skin.
struct Skeleton {
    explicit Skeleton(BikeBuilder& builder) : b(builder) {}
    BikeBuilder& b;
    int rider = -1;
    std::vector<int> joints;  // nodes, in skin order
    int hips = -1, spine = -1, spine1 = -1, spine2 = -1, neck = -1, head = -1;
    struct Side {
        int shoulder = -1, upper = -1, fore = -1, hand = -1, thigh = -1, shin = -1, foot = -1, toe = -1;
        int index[3] = {-1, -1, -1}, middle[3] = {-1, -1, -1};
        Vec3 elbow, grip;
        float x = 1;  // +1 right, -1 left
    } sides[2];

    Vec3 pos(int n) const { return b.doc.worldMatrix(n).transformPoint({0, 0, 0}); }
    int skin(int n) const {
        for (size_t i = 0; i < joints.size(); ++i)
            if (joints[i] == n) return int(i);
        return 0;
    }
    int joint(const std::string& name, int parent, const Vec3& at) {
        int n = b.node(name, parent, at - (parent == rider ? Vec3{0, 0, 0} : pos(parent)));
        joints.push_back(n);
        return n;
    }
};

// The riding pose: the spine leaning over the tank, arms to the grips, legs to the pegs.
void buildSkeleton(Skeleton& k, const Vec3& gripR, const Vec3& gripL) {
    k.hips = k.joint("Hips", k.rider, {0, 0.93f, 0.22f});
    k.spine = k.joint("Spine", k.hips, {0, 1.03f, 0.19f});
    k.spine1 = k.joint("Spine1", k.spine, {0, 1.15f, 0.12f});
    k.spine2 = k.joint("Spine2", k.spine1, {0, 1.27f, 0.04f});
    k.neck = k.joint("Neck", k.spine2, {0, 1.38f, -0.03f});
    k.head = k.joint("Head", k.neck, {0, 1.47f, -0.06f});
    for (int i = 0; i < 2; ++i) {
        Skeleton::Side& S = k.sides[i];
        S.x = i == 0 ? 1.0f : -1.0f;
        std::string sx = i == 0 ? "R" : "L";
        S.grip = i == 0 ? gripR : gripL;
        S.shoulder = k.joint("Shoulder" + sx, k.spine2, {0.07f * S.x, 1.34f, 0.02f});
        Vec3 sp{0.19f * S.x, 1.33f, 0.0f};
        S.upper = k.joint("UpperArm" + sx, S.shoulder, sp);
        S.elbow = elbowFor(sp, S.grip, 0.29f, 0.27f, {0.6f * S.x, -0.75f, 0.25f});
        S.fore = k.joint("Forearm" + sx, S.upper, S.elbow);
        S.hand = k.joint("Hand" + sx, S.fore, S.grip);
        if (i == 0) {
            // Index and middle fingers of the right hand reach over the brake lever.
            int idx = S.hand, mid = S.hand;
            const Vec3 step[3] = {{0.0f, 0.015f, -0.06f}, {0.0f, 0.0f, -0.035f}, {0.0f, -0.02f, -0.02f}};
            for (int f = 0; f < 3; ++f) {
                idx = k.joint("Index" + std::to_string(f + 1) + ".R", idx, k.pos(idx) + step[f] + Vec3{f ? 0.0f : -0.01f, 0, 0});
                mid = k.joint("Middle" + std::to_string(f + 1) + ".R", mid, k.pos(mid) + step[f] + Vec3{f ? 0.0f : 0.015f, 0, 0});
                S.index[f] = idx;
                S.middle[f] = mid;
            }
        }
        S.thigh = k.joint("Thigh" + sx, k.hips, {0.1f * S.x, 0.9f, 0.22f});
        S.shin = k.joint("Shin" + sx, S.thigh, {0.21f * S.x, 0.72f, -0.16f});
        S.foot = k.joint("Foot" + sx, S.shin, {0.18f * S.x, 0.37f, 0.12f});
        S.toe = k.joint("Toe" + sx, S.foot, {0.18f * S.x, 0.33f, -0.03f});
    }
}

// The skin's primitives, one per material.
struct Skin {
    Mesh suit, dark, white, glove, boot;
};

const Vec3 kAcross{1, 0, 0};

// The torso from the seat to the helmet: pelvis, waist, chest, shoulders, neck; the back
// protector's hump, the flanks' panels and a stripe down the chest.
void torsoSkin(Skin& m, const Skeleton& k) {
    Chain torso;
    Vec3 hp = k.pos(k.hips), sp = k.pos(k.spine);
    torso.points = {hp + (hp - sp), hp, sp, k.pos(k.spine1), k.pos(k.spine2), k.pos(k.neck), k.pos(k.head), k.pos(k.head) + Vec3{0, 0.08f, -0.02f}};
    torso.bones = {k.skin(k.hips), k.skin(k.spine), k.skin(k.spine1), k.skin(k.spine2), k.skin(k.neck), k.skin(k.head)};
    torso.boundaries = {2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
    torso.widths = {0.3f, 0.3f, 0.3f, 0.25f, 0.2f};
    const std::vector<Ring> torsoRings = {
        {0.12f, 0.05f, 0.046f, 0.0448f, 0.0f}, {0.25f, 0.11f, 0.0862f, 0.084f, 0.01f}, {0.5f, 0.155f, 0.1035f, 0.112f, 0.005f},
        {0.8f, 0.17f, 0.115f, 0.1176f, 0.0f}, {1.05f, 0.17f, 0.115f, 0.112f, 0.0f}, {1.5f, 0.155f, 0.1092f, 0.0952f, 0.01f},
        {2.0f, 0.15f, 0.1092f, 0.0896f, 0.015f}, {2.5f, 0.162f, 0.115f, 0.0952f, 0.02f}, {3.0f, 0.178f, 0.1288f, 0.1008f, 0.02f},
        {3.5f, 0.19f, 0.1357f, 0.1064f, 0.02f}, {4.0f, 0.196f, 0.1288f, 0.112f, 0.015f}, {4.4f, 0.19f, 0.1127f, 0.1064f, 0.01f},
        {4.7f, 0.14f, 0.092f, 0.0952f, 0.005f}, {5.0f, 0.072f, 0.0713f, 0.0694f, 0.0f}, {5.5f, 0.062f, 0.0667f, 0.065f, 0.0f},
        {6.0f, 0.055f, 0.0575f, 0.056f, 0.0f}, {6.4f, 0.03f, 0.0345f, 0.0336f, 0.0f}};
    skinTube(m.suit, torso, torsoRings, kAcross, 24);
    skinPanel(m.dark, torso, torsoRings, kAcross, 3.6f, 5.1f, 1.5f * kPi - 0.55f, 1.5f * kPi + 0.55f, 0.035f, 5, 4);
    for (float a : {0.0f, kPi}) skinPanel(m.dark, torso, torsoRings, kAcross, 1.2f, 3.1f, a - 0.35f, a + 0.35f, 0.006f, 4, 2);
    skinPanel(m.white, torso, torsoRings, kAcross, 2.6f, 4.2f, kPi / 2 - 0.12f, kPi / 2 + 0.12f, 0.004f, 4, 1);
}

// The arm from inside the shoulder to the wrist, with its shoulder cap, elbow pad and stripe;
// the glove's gauntlet over the sleeve's end. The chain runs in line with the upper arm from
// inside the shoulder, so the skin need not fold round the shoulder joint.
void armSkin(Skin& m, const Skeleton& k, const Skeleton::Side& S) {
    Chain arm;
    Vec3 upperDir = normalize(S.elbow - k.pos(S.upper));
    arm.points = {k.pos(S.upper) - upperDir.scale(0.09f), k.pos(S.upper), S.elbow, S.grip, S.grip + normalize(S.grip - S.elbow).scale(0.06f)};
    arm.bones = {k.skin(S.shoulder), k.skin(S.upper), k.skin(S.fore), k.skin(S.hand)};
    float wristS = 3.0f - 0.065f / (S.grip - S.elbow).length();
    arm.boundaries = {1.0f, 2.0f, wristS};
    arm.widths = {0.35f, 0.16f, 0.06f};
    const std::vector<Ring> armRings = {
        {0.2f, 0.04f, 0.045f, 0.045f}, {0.45f, 0.06f, 0.064f, 0.064f}, {0.7f, 0.068f, 0.07f, 0.07f}, {0.9f, 0.07f, 0.07f, 0.07f},
        {1.05f, 0.067f, 0.066f, 0.066f}, {1.2f, 0.063f, 0.062f, 0.062f}, {1.4f, 0.059f, 0.06f, 0.059f}, {1.6f, 0.055f, 0.057f, 0.056f},
        {1.78f, 0.051f, 0.053f, 0.052f}, {1.9f, 0.05f, 0.05f, 0.052f}, {2.0f, 0.049f, 0.049f, 0.054f}, {2.1f, 0.048f, 0.048f, 0.05f},
        {2.25f, 0.047f, 0.048f, 0.047f}, {2.45f, 0.044f, 0.045f, 0.043f}, {wristS - 0.05f, 0.036f, 0.033f, 0.033f},
        {wristS + 0.02f, 0.03f, 0.028f, 0.028f}, {wristS + 0.06f, 0.015f, 0.015f, 0.015f}};
    const Vec3 ref{0, 1, 0};
    skinTube(m.suit, arm, armRings, ref, 14);
    skinPanel(m.dark, arm, armRings, ref, 0.75f, 1.45f, -1.2f, 1.6f, 0.02f, 4, 5);
    skinPanel(m.dark, arm, armRings, ref, 1.82f, 2.2f, kPi * 0.9f, kPi * 1.6f, 0.014f, 3, 3);
    skinPanel(m.white, arm, armRings, ref, 1.15f, 1.85f, -0.25f, 0.25f, 0.004f, 3, 1);
    const std::vector<Ring> cuff = {{wristS - 0.3f, 0.044f, 0.043f, 0.043f}, {wristS - 0.15f, 0.047f, 0.045f, 0.045f},
                                    {wristS - 0.06f, 0.043f, 0.04f, 0.04f},  {wristS, 0.036f, 0.033f, 0.033f},
                                    {wristS + 0.03f, 0.026f, 0.024f, 0.024f}};
    skinTube(m.glove, arm, cuff, ref, 14);
}

// The back of the hand over the grip, and the fingers: round the bar on the left hand; on the
// right, index and middle along their joints over the lever, the other two round the bar.
void handSkin(Skin& m, const Skeleton& k, const Skeleton::Side& S) {
    Vec3 g = S.grip, fwd = normalize(S.grip - S.elbow);
    Vec3 wrist = g - fwd.scale(0.065f), knuckle = g + Vec3{0, 0.024f, -0.016f};
    Chain hand;
    hand.points = {wrist - fwd.scale(0.01f), wrist, Vec3::lerp(wrist, knuckle, 0.55f) + Vec3{0, 0.012f, 0}, knuckle, knuckle + Vec3{0, -0.006f, -0.014f}};
    hand.bones = {k.skin(S.fore), k.skin(S.hand)};
    hand.boundaries = {0.6f};
    hand.widths = {0.5f};
    const std::vector<Ring> handRings = {{0.0f, 0.03f, 0.026f, 0.026f}, {1.0f, 0.038f, 0.024f, 0.02f}, {2.0f, 0.047f, 0.022f, 0.016f},
                                         {3.0f, 0.046f, 0.015f, 0.012f, 0, 3}, {4.0f, 0.02f, 0.006f, 0.006f}};
    skinTube(m.glove, hand, handRings, kAcross, 10);
    Weights onHand = single(k.skin(S.hand));
    // A finger round the bar at offset dx along it (outward), through the angles from..to.
    auto round = [&](float dx, float from, float to, float r) {
        std::vector<Vec3> pts;
        for (int f = 0; f <= 4; ++f) {
            float a = lerp(from, to, float(f) / 4.0f), rr = 0.0185f + r;
            pts.push_back(g + Vec3{dx * S.x, rr * std::sin(a), rr * std::cos(a)});
        }
        finger(m.glove, pts, std::vector<Weights>(pts.size(), onHand), r, r * 0.85f);
    };
    if (S.index[0] >= 0) {
        for (const int* chain : {S.index, S.middle}) {
            Vec3 base = knuckle + Vec3{chain == S.index ? -0.012f : 0.014f, -0.002f, 0.004f};
            Vec3 j1 = k.pos(chain[0]), j2 = k.pos(chain[1]), j3 = k.pos(chain[2]);
            finger(m.glove, {base, Vec3::lerp(base, j1, 0.5f), j1, j2, j3, j3 + normalize(j3 - j2).scale(0.016f)},
                   {onHand, onHand, single(k.skin(chain[0])), single(k.skin(chain[1])), single(k.skin(chain[2])), single(k.skin(chain[2]))},
                   0.0095f, 0.008f);
        }
    } else {
        round(-0.012f, 1.45f, 4.35f, 0.0092f);
        round(0.013f, 1.45f, 4.4f, 0.0095f);
    }
    round(0.036f, 1.5f, 4.3f, 0.0088f);
    round(0.055f, 1.5f, 4.2f, 0.0078f);
    // The thumb from the inside of the palm round under the bar.
    std::vector<Vec3> thumb;
    for (int f = 0; f <= 4; ++f) {
        float t = float(f) / 4.0f, a = lerp(0.3f, -1.7f, t), rr = 0.028f;
        thumb.push_back(g + Vec3{S.x * lerp(-0.045f, -0.028f, t), rr * std::sin(a), rr * std::cos(a) + (f == 0 ? 0.006f : 0.0f)});
    }
    finger(m.glove, thumb, std::vector<Weights>(thumb.size(), onHand), 0.0105f, 0.009f);
}

// The leg from behind the hip joint (the seat of the suit) to the ankle, with the knee's armour
// and slider and a stripe; the boot up the calf and the foot on the peg.
void legSkin(Skin& m, const Skeleton& k, const Skeleton::Side& S) {
    Chain leg;
    Vec3 th = k.pos(S.thigh), thighDir = normalize(k.pos(S.shin) - th);
    leg.points = {th - thighDir.scale(0.1f), th, k.pos(S.shin), k.pos(S.foot), k.pos(S.toe), k.pos(S.toe) + Vec3{0, -0.01f, -0.08f}};
    leg.bones = {k.skin(k.hips), k.skin(S.thigh), k.skin(S.shin), k.skin(S.foot), k.skin(S.toe)};
    leg.boundaries = {1.0f, 2.0f, 3.0f, 4.0f};
    leg.widths = {0.4f, 0.18f, 0.1f, 0.12f};
    Vec3 ref{S.x, 0, 0};
    const std::vector<Ring> legRings = {
        {0.05f, 0.045f, 0.045f, 0.045f}, {0.3f, 0.078f, 0.08f, 0.085f}, {0.6f, 0.09f, 0.092f, 0.095f}, {0.85f, 0.094f, 0.094f, 0.095f},
        {1.0f, 0.093f, 0.093f, 0.093f}, {1.15f, 0.09f, 0.09f, 0.089f}, {1.35f, 0.085f, 0.085f, 0.083f}, {1.55f, 0.077f, 0.078f, 0.075f},
        {1.72f, 0.07f, 0.071f, 0.067f}, {1.85f, 0.065f, 0.067f, 0.062f}, {1.95f, 0.062f, 0.068f, 0.06f}, {2.05f, 0.06f, 0.066f, 0.059f},
        {2.18f, 0.058f, 0.06f, 0.059f}, {2.4f, 0.054f, 0.05f, 0.062f}, {2.7f, 0.046f, 0.044f, 0.05f}, {2.9f, 0.038f, 0.036f, 0.038f},
        {3.0f, 0.02f, 0.02f, 0.02f}};
    skinTube(m.suit, leg, legRings, ref, 16);
    skinPanel(m.dark, leg, legRings, ref, 1.8f, 2.25f, -0.9f, 1.2f, 0.016f, 3, 4);
    skinPanel(m.white, leg, legRings, ref, 1.95f, 2.1f, -0.5f, 0.1f, 0.024f, 1, 2);
    skinPanel(m.white, leg, legRings, ref, 1.05f, 1.75f, -0.15f, 0.15f, 0.004f, 3, 1);
    const std::vector<Ring> bootLeg = {{2.35f, 0.058f, 0.056f, 0.066f}, {2.45f, 0.062f, 0.058f, 0.068f}, {2.7f, 0.053f, 0.051f, 0.057f},
                                       {2.92f, 0.048f, 0.05f, 0.052f}, {3.02f, 0.046f, 0.05f, 0.05f}};
    skinTube(m.boot, leg, bootLeg, ref, 14);
    Chain foot;
    Vec3 ankle = k.pos(S.foot), toe = k.pos(S.toe);
    foot.points = {ankle + Vec3{0, -0.03f, 0.075f}, ankle + Vec3{0, -0.035f, 0.0f}, toe + Vec3{0, 0.005f, 0.0f}, toe + Vec3{0, -0.012f, -0.075f}};
    foot.bones = {k.skin(S.foot), k.skin(S.toe)};
    foot.boundaries = {2.0f};
    foot.widths = {0.15f};
    const std::vector<Ring> footRings = {{0.0f, 0.02f, 0.02f, 0.02f, 0, 3},   {0.12f, 0.042f, 0.05f, 0.035f, 0, 3}, {0.6f, 0.048f, 0.062f, 0.032f, 0, 3},
                                         {1.3f, 0.047f, 0.045f, 0.03f, 0, 3}, {2.0f, 0.045f, 0.034f, 0.03f, 0, 3},  {2.6f, 0.038f, 0.028f, 0.026f, 0, 3},
                                         {2.95f, 0.02f, 0.014f, 0.014f, 0, 3}};
    skinTube(m.boot, foot, footRings, ref, 12);
}

}  // namespace

void buildRider(BikeBuilder& b, const Vec3& gripR, const Vec3& gripL) {
    Skeleton k(b);
    k.rider = b.node("Rider", b.bike);
    buildSkeleton(k, gripR, gripL);
    Skin m;
    torsoSkin(m, k);
    for (const Skeleton::Side& S : k.sides) {
        armSkin(m, k, S);
        handSkin(m, k, S);
        legSkin(m, k, S);
    }
    helmet(b, k.head);
    GlbDoc& doc = b.doc;
    int body = b.node("RiderBody", k.rider);
    std::vector<GlbPrimitive> ps;
    const std::pair<const char*, Mesh*> prims[] = {{"Suit", &m.suit}, {"SuitDark", &m.dark}, {"SuitWhite", &m.white}, {"Glove", &m.glove}, {"Boot", &m.boot}};
    for (const auto& [material, mesh] : prims) {
        GlbPrimitive p;
        p.mesh = std::move(*mesh);
        p.material = doc.material(material);
        ps.push_back(std::move(p));
    }
    doc.setMesh(body, std::move(ps));
    GlbSkin skin;
    for (int j : k.joints) {
        skin.joints.push_back(j);
        skin.inverseBinds.push_back(doc.worldMatrix(j).inverse());
    }
    doc.skins.push_back(skin);
    doc.nodes[body].skin = 0;
}
