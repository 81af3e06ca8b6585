#include "tools/assetgen/bike_model.h"

#include "tools/assetgen/model_kit.h"

#include <cmath>
#include <string>

namespace {

const Vec4 kWhite{1, 1, 1, 1};

struct Builder {
    GlbDoc doc;
    int steer = -1;
    Vec3 steerPos{0, 0.98f, -0.40f};
    Quat steerRot = Quat::fromAxisAngle({1, 0, 0}, 0.44f);  // rake: local y is the steering axis

    Quat conj(const Quat& q) const { return {-q.x, -q.y, -q.z, q.w}; }
    // Bike-space point and rotation in the steering frame.
    Vec3 inSteer(const Vec3& p) const { return conj(steerRot).rotate(p - steerPos); }
    Quat rotInSteer(const Quat& world) const { return conj(steerRot).mul(world); }

    int node(const std::string& name, int parent, const Vec3& t = {}, const Quat& r = {}) {
        return doc.addNode(name, parent, t, r);
    }
    // A leaf mesh node whose geometry is given in the parent's frame.
    int part(const std::string& name, int parent, const std::string& material, Mesh mesh, const Vec3& t = {},
             const Quat& r = {}) {
        int n = node(name, parent, t, r);
        GlbPrimitive p;
        p.mesh = std::move(mesh);
        p.material = doc.material(material);
        doc.setMesh(n, {std::move(p)});
        return n;
    }
    // A leaf under Steer, modelled in bike space.
    int steerPart(const std::string& name, const std::string& material, Mesh bikeSpace) {
        Mat4 toLocal = Mat4::fromTRS(steerPos, steerRot, {1, 1, 1}).inverse();
        for (Vec3& p : bikeSpace.pos) p = toLocal.transformPoint(p);
        for (Vec3& n : bikeSpace.nrm) n = normalize(toLocal.transformDir(n));
        return part(name, steer, material, std::move(bikeSpace));
    }
};

Quat barAxisRotation(int side) {  // local y along the bar, outward
    return Quat::fromAxisAngle({0, 0, 1}, side > 0 ? -kPi / 2 : kPi / 2);
}

Mesh tube(const std::vector<Vec3>& path, float r, int sides = 8) {
    Mesh m;
    addTube(m, Mat4{}, path, r, sides, kWhite);
    return m;
}

Mesh box(const Vec3& centre, const Vec3& half, float pitch = 0) {
    Mesh m;
    addBox(m, translation(centre).mul(rotationX(pitch)), half, kWhite);
    return m;
}

// Wheel parts about the wheel node's origin, axle along x.
void wheel(Builder& b, int wheelNode, const std::string& prefix, bool front, float radius) {
    Mat4 axle = rotationZ(kPi / 2);  // cylinder/torus axes onto x
    Mesh tyre, lip, spokes, disc;
    addTorus(tyre, rotationY(kPi / 2), radius - 0.055f, 0.06f, 24, 8, kWhite);
    addTorus(lip, rotationY(kPi / 2), radius - 0.11f, 0.015f, 24, 5, kWhite);
    for (int k = 0; k < 5; ++k) {
        float a = kTwoPi * float(k) / 5.0f;
        addTube(spokes, Mat4{}, {{0, 0, 0}, {0, (radius - 0.11f) * std::cos(a), (radius - 0.11f) * std::sin(a)}}, 0.014f, 5, kWhite);
    }
    addCylinder(spokes, axle.mul(translation({0, -0.06f, 0})), 0.04f, 0.04f, 0.12f, 10, kWhite);
    addCylinder(disc, axle.mul(translation({0, front ? 0.07f : -0.08f, 0})), radius * 0.55f, radius * 0.55f, 0.006f, 18, kWhite);
    b.part(prefix + "_Tyre", wheelNode, "Rubber", tyre);
    b.part(prefix + "_RimLip", wheelNode, "PaintBlack", lip);
    b.part(prefix + "_Spoke", wheelNode, "PaintBlack", spokes);
    b.part(prefix + "_Disc", wheelNode, "Metal", disc);
    // The 'S' bike's own wheel, a slimmer multi-spoke rim.
    Mesh sTyre, sRim;
    addTorus(sTyre, rotationY(kPi / 2), radius - 0.06f, 0.055f, 24, 8, kWhite);
    addTorus(sRim, rotationY(kPi / 2), radius - 0.115f, 0.012f, 24, 5, kWhite);
    for (int k = 0; k < 10; ++k) {
        float a = kTwoPi * float(k) / 10.0f;
        addTube(sRim, Mat4{}, {{0, 0.03f * std::cos(a + 0.3f), 0.03f * std::sin(a + 0.3f)}, {0, (radius - 0.115f) * std::cos(a), (radius - 0.115f) * std::sin(a)}}, 0.008f, 4, kWhite);
    }
    std::string f = front ? "F" : "R";
    b.part("KitS_Tyre" + f, wheelNode, "Rubber", sTyre);
    b.part("KitS_Rim" + f, wheelNode, "PaintBlack", sRim);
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

struct Bone {
    int joint;  // index in the skin
    Vec3 a, b;
    float ra, rb;
    int prim;  // 0 suit, 1 glove, 2 boot
};

void rider(Builder& b, const Vec3& gripR, const Vec3& gripL) {
    GlbDoc& doc = b.doc;
    int rider = b.node("Rider", 0);
    std::vector<int> joints;
    auto joint = [&](const std::string& name, int parent, const Vec3& pos) {
        Vec3 parentPos = parent == rider ? Vec3{0, 0, 0} : doc.worldMatrix(parent).transformPoint({0, 0, 0});
        int n = b.node(name, parent, pos - parentPos);
        joints.push_back(n);
        return n;
    };
    int hips = joint("Hips", rider, {0, 0.93f, 0.22f});
    int spine = joint("Spine", hips, {0, 1.03f, 0.19f});
    int spine1 = joint("Spine1", spine, {0, 1.15f, 0.12f});
    int spine2 = joint("Spine2", spine1, {0, 1.27f, 0.04f});
    int neck = joint("Neck", spine2, {0, 1.38f, -0.03f});
    int head = joint("Head", neck, {0, 1.47f, -0.06f});
    std::vector<Bone> bones;
    auto pos = [&](int n) { return doc.worldMatrix(n).transformPoint({0, 0, 0}); };
    auto skinIndex = [&](int n) {
        for (size_t i = 0; i < joints.size(); ++i)
            if (joints[i] == n) return int(i);
        return 0;
    };
    auto bone = [&](int from, int to, float ra, float rb, int prim = 0) {
        bones.push_back({skinIndex(from), pos(from), pos(to), ra, rb, prim});
    };
    bone(hips, spine, 0.17f, 0.15f);
    bone(spine, spine1, 0.15f, 0.15f);
    bone(spine1, spine2, 0.15f, 0.16f);
    bone(spine2, neck, 0.1f, 0.06f);
    bone(neck, head, 0.06f, 0.06f);
    for (int side = 1; side >= -1; side -= 2) {
        std::string sx = side > 0 ? "R" : "L";
        float x = float(side);
        Vec3 grip = side > 0 ? gripR : gripL;
        int shoulder = joint("Shoulder" + sx, spine2, {0.07f * x, 1.34f, 0.02f});
        Vec3 sp{0.19f * x, 1.33f, 0.0f};
        int upper = joint("UpperArm" + sx, shoulder, sp);
        Vec3 elbow = elbowFor(sp, grip, 0.29f, 0.27f, {0.6f * x, -0.75f, 0.25f});
        int fore = joint("Forearm" + sx, upper, elbow);
        int hand = joint("Hand" + sx, fore, grip);
        if (side > 0) {
            // Finger joints of the right hand, wrapped forward over the bar.
            int idx = hand, mid = hand;
            const Vec3 idxAt[3] = {{0.0f, 0.015f, -0.06f}, {0.0f, 0.0f, -0.035f}, {0.0f, -0.02f, -0.02f}};
            for (int k = 0; k < 3; ++k) {
                idx = joint("Index" + std::to_string(k + 1) + ".R", idx, pos(idx) + idxAt[k] + Vec3{k ? 0.0f : -0.01f, 0, 0});
                mid = joint("Middle" + std::to_string(k + 1) + ".R", mid, pos(mid) + idxAt[k] + Vec3{k ? 0.0f : 0.015f, 0, 0});
            }
        }
        bone(spine2, shoulder, 0.09f, 0.075f);
        bone(shoulder, upper, 0.075f, 0.065f);
        bone(upper, fore, 0.062f, 0.052f);
        bones.push_back({skinIndex(fore), elbow, grip - normalize(grip - elbow).scale(0.05f), 0.052f, 0.04f, 0});
        bones.push_back({skinIndex(hand), grip - normalize(grip - elbow).scale(0.06f), grip + Vec3{0, 0, -0.04f}, 0.042f, 0.04f, 1});
        int thigh = joint("Thigh" + sx, hips, {0.1f * x, 0.9f, 0.22f});
        int shin = joint("Shin" + sx, thigh, {0.21f * x, 0.72f, -0.16f});
        int foot = joint("Foot" + sx, shin, {0.18f * x, 0.37f, 0.12f});
        int toe = joint("Toe" + sx, foot, {0.18f * x, 0.33f, -0.03f});
        bone(hips, thigh, 0.14f, 0.1f);
        bone(thigh, shin, 0.095f, 0.07f);
        bone(shin, foot, 0.065f, 0.05f);
        bone(foot, toe, 0.055f, 0.05f, 2);
        bones.push_back({skinIndex(shin), pos(shin) + (pos(foot) - pos(shin)).scale(0.55f), pos(foot), 0.06f, 0.055f, 2});
    }
    // The helmet and its parts ride on the head.
    Mesh helmet, visor, spoiler;
    addEllipsoid(helmet, translation({0, 0.06f, 0.01f}), {0.15f, 0.155f, 0.17f}, 14, 10, kWhite);
    addEllipsoid(visor, translation({0, 0.06f, -0.06f}).mul(scaling({1, 0.55f, 1})), {0.145f, 0.12f, 0.125f}, 12, 6, kWhite);
    addBox(spoiler, translation({0, 0.16f, 0.16f}).mul(rotationX(0.5f)), {0.08f, 0.012f, 0.04f}, kWhite);
    b.part("Helmet", head, "Helmet", helmet);
    b.part("Visor", head, "Visor", visor);
    b.part("HelmetSpoiler", head, "Helmet", spoiler);

    // One skinned body: capsules per bone, weights blended with the neighbouring bone.
    Mesh prims[3];
    for (const Bone& bn : bones) {
        Mesh m;
        std::vector<Vec3> path;
        for (int k = 0; k <= 4; ++k) path.push_back(Vec3::lerp(bn.a, bn.b, float(k) / 4.0f));
        uint32_t start = m.vertexCount();
        addTube(m, Mat4{}, path, 1.0f, 10, kWhite);
        // Taper: rescale each ring about its centre.
        for (uint32_t v = start; v < m.vertexCount(); ++v) {
            int ring = int((v - start) / 11);
            float t = float(ring) / 4.0f;
            Vec3 c = Vec3::lerp(bn.a, bn.b, t);
            float r = lerp(bn.ra, bn.rb, t);
            m.pos[v] = c + (m.pos[v] - c).scale(r);
        }
        addEllipsoid(m, translation(bn.a), {bn.ra, bn.ra, bn.ra}, 10, 6, kWhite);
        addEllipsoid(m, translation(bn.b), {bn.rb, bn.rb, bn.rb}, 10, 6, kWhite);
        prims[bn.prim].append(m);
    }
    for (Mesh& m : prims) {
        m.joints.resize(m.pos.size());
        m.weights.resize(m.pos.size());
        for (size_t v = 0; v < m.pos.size(); ++v) {
            float best[2] = {1e9f, 1e9f};
            int who[2] = {0, 0};
            for (const Bone& bn : bones) {
                Vec3 ab = bn.b - bn.a;
                float t = clamp(dot(m.pos[v] - bn.a, ab) / std::max(ab.lengthSq(), 1e-9f), 0.0f, 1.0f);
                float d = (bn.a + ab.scale(t) - m.pos[v]).length() - lerp(bn.ra, bn.rb, t);
                d = std::max(d, 0.0f) + 0.01f;
                if (bn.joint == who[0] && d < best[0]) best[0] = d;
                else if (d < best[0]) {
                    if (who[0] != bn.joint) best[1] = best[0], who[1] = who[0];
                    best[0] = d, who[0] = bn.joint;
                } else if (bn.joint != who[0] && d < best[1]) {
                    best[1] = d, who[1] = bn.joint;
                }
            }
            float w0 = 1 / std::pow(best[0], 4.0f), w1 = best[1] < 0.05f ? 1 / std::pow(best[1], 4.0f) : 0.0f;
            if (who[1] == who[0]) w1 = 0;
            float sum = w0 + w1;
            m.joints[v] = {uint8_t(who[0]), uint8_t(who[1]), 0, 0};
            m.weights[v] = {w0 / sum, w1 / sum, 0, 0};
        }
    }
    int body = b.node("RiderBody", rider);
    std::vector<GlbPrimitive> ps(3);
    const char* mats[3] = {"Suit", "Glove", "Boot"};
    for (int i = 0; i < 3; ++i) {
        ps[i].mesh = std::move(prims[i]);
        ps[i].material = doc.material(mats[i]);
    }
    doc.setMesh(body, std::move(ps));
    GlbSkin skin;
    for (int j : joints) {
        skin.joints.push_back(j);
        skin.inverseBinds.push_back(doc.worldMatrix(j).inverse());
    }
    doc.skins.push_back(skin);
    doc.nodes[body].skin = 0;
}

// Seven-segment patterns for 0-9 and "N": bits a b c d e f g.
const uint8_t kSegments[11] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F, 0x37};

Mesh sevenSegment(int pattern, float x, float y, float w, float h) {
    Mesh m;
    float t = w * 0.18f;
    struct Seg {
        float x0, y0, x1, y1;
    };
    const Seg segs[7] = {{0, 1, 1, 1}, {1, 1, 1, 0.5f}, {1, 0.5f, 1, 0}, {0, 0, 1, 0}, {0, 0.5f, 0, 0}, {0, 1, 0, 0.5f}, {0, 0.5f, 1, 0.5f}};
    for (int s = 0; s < 7; ++s) {
        if (!(pattern & (1 << s))) continue;
        const Seg& g = segs[s];
        float ax = x + g.x0 * w, ay = y + g.y0 * h, bx = x + g.x1 * w, by = y + g.y1 * h;
        float cx = (ax + bx) / 2, cy = (ay + by) / 2;
        float hx = std::fabs(bx - ax) / 2 + t / 2, hy = std::fabs(by - ay) / 2 + t / 2;
        addBox(m, translation({cx, cy, 0.002f}), {hx, hy, 0.001f}, kWhite);
    }
    return m;
}

void cluster(Builder& b) {
    Vec3 at{0, 1.085f, -0.47f};
    Quat face = Quat::fromAxisAngle({1, 0, 0}, -0.6f);  // display normal up and back towards the rider
    int tft = b.node("DazoTFT", b.steer, b.inSteer(at), b.rotInSteer(face));
    // The screen's face is the display's plane: the digits stand just in front of it.
    Mesh screen;
    addBox(screen, translation({0, 0, -0.008f}), {0.085f, 0.05f, 0.008f}, kWhite);
    b.part("KitS_Dash", b.steer, "PaintBlack", screen, b.inSteer(at), b.rotInSteer(face));
    const float dw = 0.022f, dh = 0.04f;
    for (int d = 0; d < 3; ++d)
        for (int v = 0; v < 10; ++v)
            b.part("KitS_D" + std::to_string(d) + "_" + std::to_string(v), tft, "Display",
                   sevenSegment(kSegments[v], -0.07f + 0.03f * float(d), -0.03f, dw, dh));
    for (int g = 0; g <= 6; ++g)
        b.part("KitS_Gear_" + std::to_string(g), tft, "Display", sevenSegment(kSegments[g == 0 ? 10 : g], 0.04f, -0.03f, dw, dh));
    const char* units[2] = {"KMH", "MPH"};
    for (int u = 0; u < 2; ++u) {
        Mesh m;
        addStrokeTextMesh(m, translation({0.0f, -0.042f, 0.002f}), units[u], 0.008f, 0.0015f, 0.001f, kWhite);
        b.part("KitS_Unit_" + std::to_string(u), tft, "Display", m);
    }
    for (int n = 1; n <= 36; ++n) {
        Mesh m;
        for (int s = 0; s < n; ++s) {
            float x = -0.075f + 0.15f * (float(s) + 0.5f) / 36.0f;
            float h = 0.004f + 0.006f * float(s) / 35.0f;
            addBox(m, translation({x, 0.026f + h / 2, 0.002f}), {0.0015f, h / 2, 0.001f}, kWhite);
        }
        b.part("KitS_Bar_" + std::to_string(n), tft, "Display", m);
    }
}

void steering(Builder& b) {
    b.steer = b.node("Steer", 0, b.steerPos, b.steerRot);
    const Vec3 gripR{0.33f, 1.03f, -0.30f}, gripL{-0.33f, 1.03f, -0.30f};
    const Vec3 sGripR{0.312f, 1.009f, -0.359f}, sGripL{-0.312f, 1.009f, -0.359f};
    b.steerPart("Handlebar", "Metal", tube({gripL + Vec3{0.08f, 0, 0}, {-0.15f, 1.0f, -0.36f}, {0.15f, 1.0f, -0.36f}, gripR - Vec3{0.08f, 0, 0}}, 0.014f));
    b.steerPart("KitS_Bar", "Metal", tube({sGripL + Vec3{0.07f, 0, 0}, {-0.12f, 0.99f, -0.41f}, {0.12f, 0.99f, -0.41f}, sGripR - Vec3{0.07f, 0, 0}}, 0.013f));
    for (int side = 1; side >= -1; side -= 2) {
        std::string sx = side > 0 ? "R" : "L";
        Vec3 g = side > 0 ? gripR : gripL, sg = side > 0 ? sGripR : sGripL;
        Quat along = barAxisRotation(side);
        Mesh grip;
        addCylinder(grip, translation({0, -0.06f, 0}), 0.018f, 0.018f, 0.12f, 10, kWhite);
        b.part("Grip" + sx, b.steer, "Rubber", grip, b.inSteer(g), b.rotInSteer(along));
        b.node("Grip" + sx + "_pt", b.steer, b.inSteer(g), b.rotInSteer(along));
        b.part("KitS_Grip" + sx, b.steer, "Rubber", grip, b.inSteer(sg), b.rotInSteer(along));
        // Levers pivot at the perch; the blade hangs ahead of the grip.
        Vec3 perch = g + Vec3{-0.08f * float(side), 0.01f, -0.06f};
        int lever = b.node("Lever" + sx, b.steer, b.inSteer(perch), b.rotInSteer({}));
        b.part("Lever" + sx + "Blade", lever, "Metal", box({0.07f * float(side), 0, -0.02f}, {0.07f, 0.006f, 0.012f}));
        b.part("KitS_Lever" + sx + "Blade", lever, "Metal", box({0.065f * float(side), 0, -0.02f}, {0.065f, 0.006f, 0.012f}));
        // Fork legs: upper tubes on the steering head, sliders move with the suspension.
        Vec3 crown{0.09f * float(side), 0, 0};
        Mesh upper, lower;
        addCylinder(upper, translation(crown + Vec3{0, -0.35f, 0}), 0.026f, 0.026f, 0.4f, 10, kWhite);
        addCylinder(lower, translation(crown + Vec3{0, -0.67f, 0}), 0.034f, 0.03f, 0.36f, 10, kWhite);
        b.part("ForkUpper" + sx, b.steer, "Chrome", upper);
        b.part("ForkLower" + sx, b.steer, "PaintBlack", lower);
        Mesh caliper;
        addBox(caliper, translation(crown + Vec3{0, -0.6f, 0.09f}), {0.02f, 0.05f, 0.03f}, kWhite);
        b.part("CaliperF" + sx, b.steer, "Metal", caliper);
    }
    // Front wheel on its axle below the steering head; world axes stay the bike's.
    Vec3 axle{0, 0.31f, -0.715f};
    int wheelF = b.node("WheelF", b.steer, b.inSteer(axle), b.rotInSteer({}));
    wheel(b, wheelF, "WheelF", true, 0.31f);
    b.steerPart("FenderF", "Paint", [&] {
        Mesh m;
        std::vector<Vec3> arc;
        for (int k = 0; k <= 10; ++k) {
            float a = 0.3f + 1.6f * float(k) / 10.0f;  // over the top of the tyre
            arc.push_back(axle + Vec3{0, 0.37f * std::sin(a), -0.37f * std::cos(a)});
        }
        addTube(m, Mat4{}, arc, 0.05f, 6, kWhite);
        return m;
    }());
    int dazoFork = b.node("DazoFork", b.steer);
    b.part("KitS_ForkLower", dazoFork, "Metal", [&] {
        Mesh m;
        for (float x : {-0.085f, 0.085f}) addCylinder(m, translation({x, -0.7f, 0}), 0.032f, 0.03f, 0.38f, 10, kWhite);
        return m;
    }());
    b.part("KitS_ForkUpper", b.steer, "Chrome", [&] {
        Mesh m;
        for (float x : {-0.085f, 0.085f}) addCylinder(m, translation({x, -0.36f, 0}), 0.025f, 0.025f, 0.42f, 10, kWhite);
        return m;
    }());
    cluster(b);
}

Mesh exhaustAt(const Vec3& tip, float pitch, float yaw, float length) {
    // Pipe axis +z turned by pitch and yaw; the outlet sits at the tip.
    Mat4 xf = translation(tip).mul(rotationY(yaw)).mul(rotationX(pitch)).mul(rotationX(kPi / 2));
    Mesh m;
    addCylinder(m, xf.mul(translation({0, -length, 0})), 0.045f, 0.05f, length, 12, kWhite);
    return m;
}

void chassis(Builder& b) {
    int bike = 0;
    // Shared frame of the G, N, M and C bikes.
    b.part("Frame", bike, "PaintBlack", tube({{0, 0.95f, -0.42f}, {0, 0.82f, -0.1f}, {0, 0.5f, 0.12f}, {0, 0.38f, -0.25f}, {0, 0.7f, -0.42f}}, 0.03f));
    Mesh tank;
    addEllipsoid(tank, translation({0, 0.95f, -0.15f}).mul(rotationX(0.15f)), {0.16f, 0.12f, 0.27f}, 14, 8, kWhite);
    b.part("Tank", bike, "Paint", tank);
    b.part("Seat", bike, "Seat", box({0, 0.9f, 0.25f}, {0.13f, 0.04f, 0.2f}, -0.05f));
    b.part("TailUnder", bike, "PaintBlack", box({0, 0.85f, 0.55f}, {0.09f, 0.05f, 0.16f}, -0.25f));
    Mesh engine;
    addBox(engine, translation({0, 0.48f, -0.12f}), {0.15f, 0.16f, 0.2f}, kWhite);
    addCylinder(engine, translation({0, 0.58f, -0.2f}).mul(rotationX(-0.3f)), 0.09f, 0.08f, 0.28f, 10, kWhite);
    b.part("Engine", bike, "Metal", engine);
    b.part("TailLight", bike, "BrakeLight", box({0, 0.86f, 0.78f}, {0.06f, 0.02f, 0.015f}));
    b.part("Headlight", bike, "Headlamp", [&] {
        Mesh m;
        addEllipsoid(m, translation({0, 0.8f, -0.64f}), {0.08f, 0.07f, 0.04f}, 10, 6, kWhite);
        return m;
    }());
    // Swingarm, rear wheel and chain run from the pivot behind the engine.
    for (int side = 1; side >= -1; side -= 2) {
        std::string sx = side > 0 ? "R" : "L";
        b.part("Swingarm" + sx, bike, "PaintBlack", tube({{0.1f * float(side), 0.43f, 0.13f}, {0.1f * float(side), 0.32f, 0.7f}}, 0.025f));
    }
    int wheelR = b.node("WheelR", bike, {0, 0.32f, 0.7f});
    wheel(b, wheelR, "WheelR", false, 0.32f);
    b.part("CaliperR", bike, "Metal", box({-0.09f, 0.4f, 0.74f}, {0.02f, 0.04f, 0.03f}));
    b.part("Chain0.29", bike, "Metal", tube({{-0.12f, 0.43f, 0.05f}, {-0.12f, 0.38f, 0.7f}}, 0.008f, 4));
    b.part("Chain0.39", bike, "Metal", tube({{-0.12f, 0.35f, 0.05f}, {-0.12f, 0.26f, 0.7f}}, 0.008f, 4));
    int dazoSwing = b.node("DazoSwing", bike);
    b.part("KitS_Swingarm", dazoSwing, "Metal", tube({{0.1f, 0.43f, 0.13f}, {0.1f, 0.319f, 0.72f}}, 0.03f));
    b.node("BrakeLight_pt", bike, {0, 0.86f, 0.8f});
    b.node("Headlight_pt", bike, {0, 0.8f, -0.67f});

    // 'G' hyperbike kit: full fairing, belly pan, twin lamps, winglets and under-tail exhausts.
    // Nose, side panels down to the belly pan, and carbon winglets.
    Mesh fairing, winglets, screen;
    addEllipsoid(fairing, translation({0, 0.86f, -0.6f}).mul(rotationX(0.55f)), {0.17f, 0.2f, 0.16f}, 14, 8, kWhite);
    for (int side = -1; side <= 1; side += 2) {
        float x = 0.15f * float(side);
        addBox(fairing, translation({x, 0.62f, -0.38f}).mul(rotationX(0.5f)).mul(rotationZ(0.12f * float(side))), {0.025f, 0.2f, 0.2f}, kWhite);
        addBox(winglets, translation({0.2f * float(side), 0.74f, -0.56f}).mul(rotationZ(0.25f * float(side))), {0.06f, 0.006f, 0.07f}, kWhite);
    }
    addEllipsoid(screen, translation({0, 1.0f, -0.52f}).mul(rotationX(0.9f)), {0.13f, 0.16f, 0.03f}, 12, 6, kWhite);
    b.part("Fairing", bike, "Paint", fairing);
    b.part("KitG_Winglets", bike, "PaintBlack", winglets);
    b.part("KitG_Screen", bike, "Glass", screen);
    for (int side = 1; side >= -1; side -= 2) {
        std::string tag = side > 0 ? "+1" : "-1";
        float x = float(side);
        b.part("MirrorStalk" + tag, bike, "PaintBlack", tube({{0.14f * x, 0.95f, -0.55f}, {0.24f * x, 1.02f, -0.52f}}, 0.008f, 5));
        b.part("Mirror" + tag, bike, "PaintBlack", box({0.27f * x, 1.03f, -0.52f}, {0.06f, 0.03f, 0.012f}));
        b.part("MirrorGlass" + tag, bike, "Chrome", box({0.27f * x, 1.03f, -0.506f}, {0.052f, 0.024f, 0.003f}));
    }
    b.part("BellyPan", bike, "PaintBlack", box({0, 0.3f, -0.1f}, {0.16f, 0.06f, 0.3f}, 0.1f));
    for (int side = 1; side >= -1; side -= 2) {
        Mesh lamp;
        addEllipsoid(lamp, translation({0.07f * float(side), 0.84f, -0.76f}), {0.05f, 0.03f, 0.03f}, 8, 5, kWhite);
        b.part(side > 0 ? "Headlight+1" : "Headlight-1", bike, "Headlamp", lamp);
        b.part(side > 0 ? "StripeR" : "StripeL", bike, "PaintBlack", box({0.2f * float(side), 0.75f, -0.4f}, {0.005f, 0.02f, 0.2f}, 0.2f));
    }
    Mesh gExhaust;
    for (int side = 1; side >= -1; side -= 2) gExhaust.append(exhaustAt({0.065f * float(side), 0.8614f, 0.8849f}, -0.14f, 0, 0.35f));
    b.part("KitG_Exhaust", bike, "Chrome", gExhaust);
    // 'N' streetfighter: round LED pod and a side exhaust.
    Mesh pod;
    addCylinder(pod, translation({0, 0.92f, -0.62f}).mul(rotationX(-kPi / 2 + 0.2f)), 0.08f, 0.08f, 0.06f, 16, kWhite);
    b.part("KitN_Pod", bike, "PaintBlack", pod);
    b.part("KitN_Exhaust", bike, "Metal", exhaustAt({0.192f, 0.592f, 0.672f}, -0.529f, 0.117f, 0.4f));
    // 'M' supermoto: high front plate and the same side exhaust.
    b.part("KitM_Plate", bike, "Paint", box({0, 0.98f, -0.58f}, {0.12f, 0.1f, 0.01f}, 0.4f));
    b.steerPart("KitM_Fender", "Paint", box({0, 0.74f, -0.62f}, {0.07f, 0.015f, 0.22f}, -0.1f));
    b.part("KitM_Exhaust", bike, "Metal", exhaustAt({0.192f, 0.592f, 0.672f}, -0.529f, 0.117f, 0.4f));
    // 'C' cafe racer: chrome headlamp bucket and a seat cowl.
    Mesh bucket;
    addEllipsoid(bucket, translation({0, 0.86f, -0.66f}), {0.1f, 0.1f, 0.08f}, 14, 8, kWhite);
    b.part("KitC_Bucket", bike, "Chrome", bucket);
    Mesh cowl;
    addEllipsoid(cowl, translation({0, 0.95f, 0.42f}), {0.14f, 0.09f, 0.16f}, 12, 6, kWhite);
    b.part("KitC_Cowl", bike, "Paint", cowl);
    b.part("KitC_Exhaust", bike, "Chrome", exhaustAt({0.192f, 0.592f, 0.672f}, -0.529f, 0.117f, 0.45f));

    // The 'S' roadster, built from its own parts: V-twin, trellis frame, twin projectors.
    b.part("KitS_Frame", bike, "Paint", tube({{0.06f, 0.96f, -0.45f}, {0.06f, 0.8f, -0.05f}, {0.06f, 0.45f, 0.12f}, {0.06f, 0.35f, -0.25f}, {0.06f, 0.7f, -0.45f}}, 0.022f));
    Mesh sTank;
    addEllipsoid(sTank, translation({0, 0.93f, -0.17f}).mul(rotationX(0.12f)), {0.15f, 0.11f, 0.25f}, 14, 8, kWhite);
    b.part("KitS_Tank", bike, "Paint", sTank);
    b.part("KitS_Seat", bike, "Seat", box({0, 0.9f - 0.063f, 0.25f}, {0.13f, 0.04f, 0.2f}, -0.05f));
    Mesh twin;
    addBox(twin, translation({0, 0.42f, -0.1f}), {0.13f, 0.12f, 0.18f}, kWhite);
    addCylinder(twin, translation({0, 0.5f, -0.15f}).mul(rotationX(-0.7f)), 0.08f, 0.075f, 0.3f, 12, kWhite);
    addCylinder(twin, translation({0, 0.5f, -0.05f}).mul(rotationX(0.7f)), 0.08f, 0.075f, 0.3f, 12, kWhite);
    b.part("KitS_Engine", bike, "Metal", twin);
    b.part("KitS_Exhaust", bike, "Chrome", exhaustAt({0.2165f, 0.422f, 0.661f}, -0.493f, 0, 0.45f));
    Mesh proj;
    for (float x : {-0.05f, 0.05f}) addEllipsoid(proj, translation({x, 0.804f, -0.68f}), {0.04f, 0.04f, 0.03f}, 10, 6, kWhite);
    b.part("KitS_Lamp", bike, "Headlamp", proj);
    b.part("KitS_Tail", bike, "Paint", box({0, 0.86f, 0.6f}, {0.08f, 0.035f, 0.22f}, -0.18f));
    b.part("KitS_TailLight", bike, "BrakeLight", box({0, 0.859f, 0.83f}, {0.05f, 0.018f, 0.012f}));
    b.part("KitS_SignalL", bike, "SignalL", box({-0.12f, 0.8f, 0.8f}, {0.02f, 0.015f, 0.015f}));
    b.part("KitS_SignalR", bike, "SignalR", box({0.12f, 0.8f, 0.8f}, {0.02f, 0.015f, 0.015f}));
    b.part("KitS_Accent", bike, "PaintBlack", box({0, 1.0f, -0.15f}, {0.02f, 0.01f, 0.22f}, 0.12f));
}

}  // namespace

GlbDoc buildBikeModel() {
    Builder b;
    GlbDoc& doc = b.doc;
    doc.materials = {makeMaterial("Paint", {0.7f, 0.05f, 0.04f, 1}, 0.3f, 0.3f),
                     makeMaterial("PaintBlack", {0.03f, 0.03f, 0.035f, 1}, 0.2f, 0.4f),
                     makeMaterial("Chrome", {0.95f, 0.95f, 0.95f, 1}, 1.0f, 0.08f),
                     makeMaterial("Metal", {0.55f, 0.56f, 0.58f, 1}, 0.9f, 0.35f),
                     makeMaterial("Rubber", {0.03f, 0.03f, 0.03f, 1}, 0, 0.85f),
                     makeMaterial("Seat", {0.05f, 0.045f, 0.04f, 1}, 0, 0.7f),
                     makeMaterial("Headlamp", {1, 1, 1, 1}, 0, 0.1f, {1, 0.97f, 0.9f}, 4.0f),
                     makeMaterial("BrakeLight", {0.6f, 0.02f, 0.02f, 1}, 0, 0.3f, {1.6f, 0.05f, 0.08f}),
                     makeMaterial("SignalL", {0.9f, 0.5f, 0.05f, 1}, 0, 0.3f),
                     makeMaterial("SignalR", {0.9f, 0.5f, 0.05f, 1}, 0, 0.3f),
                     makeMaterial("Display", {0.02f, 0.02f, 0.02f, 1}, 0, 0.3f, {0.6f, 0.95f, 1.0f}, 3.0f),
                     makeMaterial("Suit", {0.8f, 0.8f, 0.8f, 1}, 0, 0.43f),
                     makeMaterial("Glove", {0.05f, 0.05f, 0.05f, 1}, 0, 0.57f),
                     makeMaterial("Boot", {0.04f, 0.04f, 0.04f, 1}, 0, 0.57f),
                     makeMaterial("Helmet", {0.9f, 0.9f, 0.9f, 1}, 0.1f, 0.25f),
                     makeMaterial("Glass", {0.8f, 0.85f, 0.9f, 0.3f}, 0, 0.05f),
                     makeMaterial("Visor", {0.05f, 0.06f, 0.08f, 0.92f}, 0.5f, 0.05f)};
    for (GlbMaterial& m : doc.materials) {
        if (m.name == "Paint" || m.name == "Helmet") m.clearcoat = 0.8f, m.clearcoatRoughness = 0.1f;
        if (m.name == "Suit" || m.name == "Glove" || m.name == "Boot") m.clearcoat = 0.13f, m.clearcoatRoughness = 0.38f;
        if (m.name == "Visor" || m.name == "Glass") m.blend = true;
        if (m.name == "Glass") m.transmission = 0.9f;
    }
    b.node("Bike", -1);
    steering(b);
    chassis(b);
    int gr = doc.find("GripR_pt"), gl = doc.find("GripL_pt");
    rider(b, doc.worldMatrix(gr).transformPoint({0, 0, 0}), doc.worldMatrix(gl).transformPoint({0, 0, 0}));
    return doc;
}

bool bikeNodeShown(const std::string& n, char letter) {
    std::string slot = "Base";
    static const char* const kg[] = {"Fairing", "BellyPan", "RamAir", "Headlight+1", "Headlight-1", "Mirror+1", "Mirror-1",
                                     "MirrorGlass+1", "MirrorGlass-1", "MirrorStalk+1", "MirrorStalk-1", "NumberL", "NumberR",
                                     "VentL", "VentR", "StripeL", "StripeR"};
    if (n.size() > 5 && n.compare(0, 3, "Kit") == 0 && n[4] == '_')
        slot = std::string("K") + n[3];
    else if (n == "Helmet" || n == "HelmetSpoiler" || n == "Visor" || n == "RiderBody")
        slot = "";
    else if (n == "Windscreen")
        slot = "Hidden";
    else if (n == "FenderF")
        slot = "FF";
    else
        for (const char* k : kg)
            if (n == k) slot = "KG";
    if (slot.empty()) return true;
    if (letter == 'S') return slot == "KS";
    if (slot == "Base" || slot == std::string("K") + letter) return true;
    return slot == "FF" && letter != 'M';
}
