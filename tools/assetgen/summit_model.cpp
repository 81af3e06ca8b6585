/*
 * Builds the summit scenery and race props as meshes made of simple solids, ribbons and tubes,
 * gathered in one GlbDoc. buildSummitModel fills the material list first, then passes the document
 * through the builders, which fill local meshes and hand them over under a node name and a
 * material name. The loop rests on a single curve: loopCentre gives its points, loopNormal derives
 * the deck's up direction from them, and helix offsets deck, frame and lights along that
 * direction. Units are metres, with y up and -z forward on the pad. Variation comes from fixed
 * hash and noise seeds.
 */
#include "tools/assetgen/summit_model.h"

#include "tools/assetgen/model_kit.h"
#include "tools/assetgen/noise.h"

#include <cmath>

Vec3 loopCentre(float t) {
    float forward = 2.75f * t + 1.375f * std::sin(2 * t) + 14 * std::sin(t);
    float height = 14 * (1 - std::cos(t)) + 2.75f * std::sin(t) * std::sin(t);
    // x runs from -7 at t = 0 through 0 at pi to 7 at 2 pi, which keeps the exit 14 m beside the
    // entry.
    float side = 2.2281692f * t - 7;
    // The 0.06 m lift is undone by helix, which sets the deck skin 0.06 m below this line, so the
    // skin starts at y = 0.
    return {side, height + 0.06f, -forward};
}

namespace {

// Inward normal of the loop (towards its centre), perpendicular to the lateral axis.
Vec3 loopNormal(float t) {
    // A central difference works at both ends too, because loopCentre accepts t slightly outside 0
    // to 2 pi. The cross product gives (0, -T.z, T.y), so the sideways drift drops out and the
    // deck never banks. At t = 0 the path heads towards -z and the normal is (0, 1, 0); at pi it
    // is (0, -1, 0).
    const float h = 1e-3f;
    Vec3 T = loopCentre(t + h) - loopCentre(t - h);
    return normalize(cross({1, 0, 0}, T));
}

// Samples the curve at 121 stations and stores the cross-section's corner points of each as
// offsets from C along x and N. Index i means the same station in every polyline, which the ribs
// and the light strips rely on.
void helix(GlbDoc& doc) {
    const int n = 120;
    Mesh skin, frame, light;
    std::vector<Vec3> topL, topR, botL, botR, railL, railR, lowL, lowR;
    std::vector<std::vector<Vec3>> stripL(1), stripR(1);
    std::vector<float> u;
    float along = 0;
    Vec3 L{1, 0, 0};
    for (int i = 0; i <= n; ++i) {
        float t = kTwoPi * float(i) / float(n);
        Vec3 C = loopCentre(t), N = loopNormal(t);
        // Stations are even in t, not in distance: a step is about 1.03 m at the foot and 0.46 m
        // at the crown. Summing the chords keeps u proportional to the path, one unit per 12 m.
        if (i) along += (C - loopCentre(kTwoPi * float(i - 1) / float(n))).length();
        u.push_back(along / 12.0f);
        topL.push_back(C - L.scale(5.4f) - N.scale(0.06f));
        topR.push_back(C + L.scale(5.4f) - N.scale(0.06f));
        botL.push_back(C - L.scale(5.4f) - N.scale(0.4f));
        botR.push_back(C + L.scale(5.4f) - N.scale(0.4f));
        railL.push_back(C - L.scale(5.55f) + N.scale(1.0f));
        railR.push_back(C + L.scale(5.55f) + N.scale(1.0f));
        lowL.push_back(C - L.scale(4.2f) - N.scale(0.9f));
        lowR.push_back(C + L.scale(4.2f) - N.scale(0.9f));
        stripL[0].push_back(C - L.scale(5.3f) + N.scale(0.12f));
        stripR[0].push_back(C + L.scale(5.3f) + N.scale(0.12f));
    }
    // Deck: inner face towards the riders, outer face and both edges.
    const Vec4 deck{0.8f, 0.82f, 0.86f, 1}, under{0.45f, 0.47f, 0.5f, 1};
    addRibbon(skin, topL, topR, deck, u, 0, 1);
    // The edges go in right to left, the reverse of the top face, so the winding flips and the
    // underside faces away from the riders.
    addRibbon(skin, botR, botL, under, u, 0, 1);
    addRibbon(skin, botL, topL, under, u, 0, 1);
    addRibbon(skin, topR, botR, under, u, 0, 1);
    // Frame: guard rails, two keel tubes and ribs every fourth station.
    const Vec4 steel{0.75f, 0.77f, 0.8f, 1};
    addTube(frame, Mat4{}, railL, 0.07f, 6, steel);
    addTube(frame, Mat4{}, railR, 0.07f, 6, steel);
    addTube(frame, Mat4{}, lowL, 0.16f, 6, steel);
    addTube(frame, Mat4{}, lowR, 0.16f, 6, steel);
    // 120 is a multiple of 4, so there are 31 ribs including one at each end; another n must stay
    // divisible by 4 to keep the last one.
    for (int i = 0; i <= n; i += 4) {
        addTube(frame, Mat4{}, {botL[i], lowL[i], lowR[i], botR[i]}, 0.09f, 5, steel);
        addTube(frame, Mat4{}, {topL[i], railL[i]}, 0.05f, 5, steel);
        addTube(frame, Mat4{}, {topR[i], railR[i]}, 0.05f, 5, steel);
    }
    // A gantry holds the crown of the loop: two towers clear of the ribbon on both sides and a
    // beam over the top's outer face.
    float topZ = loopCentre(kPi).z, topY = loopCentre(kPi).y + 1.2f;
    // The rails reach x = 7 + 5.55 + 0.07 = 12.62 at the loop's ends and the towers' inner faces
    // stand at 13 - 0.35 = 12.65. A wider deck has to push the towers out.
    for (float x : {-13.0f, 13.0f}) {
        addBox(frame, translation({x, topY * 0.5f, topZ}), {0.35f, topY * 0.5f, 0.35f}, steel);
        addTube(frame, Mat4{}, {{x, 0, topZ - 3}, {x, topY * 0.6f, topZ}, {x, 0, topZ + 3}}, 0.12f, 5, steel);
    }
    // At the crown N points down, so the keel tubes run above the deck at 28.06 + 0.9 = 28.96 m.
    // The beam spans 28.96 to 29.56 m and so meets them while staying off the deck.
    addBox(frame, translation({0, topY, topZ}), {13.3f, 0.3f, 0.4f}, steel);
    // Light strips along both edges; u runs along the strip for the travelling pulse.
    std::vector<Vec3> l0, l1, r0, r1;
    // Each strip is a band from 0.12 to 0.26 m above the centre line. The right one lists its
    // upper edge first, mirroring the left, so the two wind in opposite directions.
    for (int i = 0; i <= n; ++i) {
        Vec3 N = loopNormal(kTwoPi * float(i) / float(n));
        l0.push_back(stripL[0][i]);
        l1.push_back(stripL[0][i] + N.scale(0.14f));
        r0.push_back(stripR[0][i] + N.scale(0.14f));
        r1.push_back(stripR[0][i]);
    }
    addRibbon(light, l0, l1, {0.3f, 1.0f, 0.2f, 1}, u, 0, 1, true);
    addRibbon(light, r0, r1, {0.3f, 1.0f, 0.2f, 1}, u, 0, 1, true);
    addSceneryNode(doc, "HelixFrame", "SummitTitanium", std::move(frame));
    addSceneryNode(doc, "HelixSkin", "SummitCeramic", std::move(skin));
    addSceneryNode(doc, "HelixLight", "SummitPulse", std::move(light));
}

// Stacks its layers at separate heights: the base ends at y = 0, the chevrons lie at 0.005 and the
// lights at 0.009. Layers sharing a plane would flicker against each other.
void vectorPad(GlbDoc& doc) {
    Mesh base, shell, light;
    // 8 m long, 4.6 m wide, its top flush with the road 0.032 m under the placement point.
    addBox(base, translation({0, -0.016f, 0}), {2.3f, 0.016f, 4.0f}, {0.55f, 0.58f, 0.62f, 1});
    for (int k = 0; k < 3; ++k) {
        float z = 2.2f - 2.4f * float(k);  // chevrons point forward (-z)
        for (int side = -1; side <= 1; side += 2) {
            // a is the tip on the centre line and b the arm's outer end, 1.3 m further back. For k
            // = 0 the tip lies at z = 1.3 and the ends at 2.6; the last tip, at -3.5, still fits
            // the base's 4 m half-length.
            Vec3 a{0, 0.005f, z - 0.9f}, b{1.7f * float(side), 0.005f, z + 0.4f};
            Vec3 d = normalize(b - a), w{-d.z * 0.22f, 0, d.x * 0.22f};
            Vec3 lw = w.scale(0.35f);
            addQuad(shell, a - w, b - w, b + w, a + w, {0.95f, 0.95f, 0.97f, 1});
            if (side > 0) addQuad(shell, a + w, b + w, b - w, a - w, {0.95f, 0.95f, 0.97f, 1});
            Vec3 la = a + Vec3{0, 0.004f, 0}, lb = b + Vec3{0, 0.004f, 0};
            std::vector<Vec3> left{la - lw, lb - lw}, right{la + lw, lb + lw};
            // Both arms of a chevron share one range of u: 0 to 0.25 at the rear, 0.3 to 0.55,
            // then 0.6 to 0.85 at the front. A pulse moving with u thus travels forwards.
            addRibbon(light, left, right, {0.2f, 1.0f, 0.9f, 1}, {float(k) * 0.3f, float(k) * 0.3f + 0.25f}, 0, 1, true);
        }
    }
    addSceneryNode(doc, "VectorBase", "SummitTitanium", std::move(base));
    addSceneryNode(doc, "VectorShell", "SummitCeramic", std::move(shell));
    addSceneryNode(doc, "VectorLight", "SummitPulse", std::move(light));
}

// Each blade is a quad narrowing from 0.06 m to 0.012 m and leaning 0.08 m outwards. The last hash
// argument draws separate values for angle, distance and height; sharing one would tie them
// together.
Mesh grassTufts(int variant) {
    Mesh m;
    for (int i = 0; i < 24; ++i) {
        float a = hashUnit(uint32_t(i), uint32_t(variant), 1) * kTwoPi, r = 0.35f * hashUnit(uint32_t(i), uint32_t(variant), 2);
        float h = 0.3f + 0.25f * hashUnit(uint32_t(i), uint32_t(variant), 3);
        Vec3 p{r * std::cos(a), 0, r * std::sin(a)};
        Vec3 w{0.03f * std::cos(a + 1.5f), 0, 0.03f * std::sin(a + 1.5f)};
        Vec3 tip = p + Vec3{0.08f * std::cos(a), h, 0.08f * std::sin(a)};
        Vec4 g = Vec4{0.25f + 0.1f * float(variant), 0.5f, 0.12f, 1};
        addQuad(m, p - w, p + w, tip + w.scale(0.2f), tip - w.scale(0.2f), g, {0, 0, 1, 0, 1, 1, 0, 1}, true);
    }
    return m;
}

void summerPlants(GlbDoc& doc) {
    for (int i = 0; i < 3; ++i) addSceneryNode(doc, "Sward" + std::to_string(i), "SummitBotanic", grassTufts(i));
    struct Tree {
        const char* name;
        Vec4 bark, leaf;
        float height, radius;
        bool round;
    };
    const Tree trees[3] = {{"Fir", {0.3f, 0.2f, 0.12f, 1}, {0.1f, 0.3f, 0.12f, 1}, 9, 2.2f, false},
                           {"Cedar", {0.35f, 0.22f, 0.14f, 1}, {0.14f, 0.32f, 0.16f, 1}, 8, 2.8f, false},
                           {"Birch", {0.85f, 0.83f, 0.78f, 1}, {0.35f, 0.55f, 0.15f, 1}, 8, 2.4f, true}};
    for (const Tree& t : trees) {
        Mesh trunk, tips;
        addCylinder(trunk, Mat4{}, 0.22f, 0.1f, t.height * 0.8f, 7, t.bark);
        if (t.round) {
            // Four overlapping lumps wind around the trunk, 1.7 radians apart and 0.1 of the
            // height higher each time; for the 8 m birch their centres go from 4.4 to 6.8 m.
            for (int k = 0; k < 4; ++k)
                addEllipsoid(tips, translation({0.5f * std::cos(float(k) * 1.7f), t.height * (0.55f + 0.1f * float(k)), 0.5f * std::sin(float(k) * 1.7f)}),
                             {t.radius * 0.7f, t.radius * 0.6f, t.radius * 0.7f}, 8, 5, t.leaf);
        } else {
            for (int k = 0; k < 4; ++k) {
                // Cones start at 0.2, 0.38, 0.56 and 0.74 of the height and are 0.35 tall, so
                // neighbours overlap. On the 9 m fir the last spans 6.66 to 9.81 m and hides the
                // trunk's end at 7.2 m.
                float y = t.height * (0.2f + 0.18f * float(k));
                addCylinder(tips, translation({0, y, 0}), t.radius * (1 - 0.2f * float(k)), 0, t.height * 0.35f, 8, t.leaf);
            }
        }
        addSceneryNode(doc, t.name, "SummitBotanic", std::move(trunk));
        addSceneryNode(doc, std::string(t.name) + "Tips", "SummitBotanic", std::move(tips));
    }
    Mesh rock;
    addEllipsoid(rock, translation({0, 0.3f, 0}), {1.6f, 1.0f, 1.2f}, 9, 6, {0.42f, 0.4f, 0.37f, 1});
    addEllipsoid(rock, translation({0.9f, 0.2f, 0.5f}), {0.8f, 0.7f, 0.7f}, 7, 5, {0.38f, 0.36f, 0.34f, 1});
    // The offset depends on x and z alone, so vertices sharing a position move together and no
    // seam opens.
    for (Vec3& p : rock.pos) p = p + Vec3{0, 0.15f * valueNoise(p.x * 3, p.z * 3, 44), 0};
    addSceneryNode(doc, "Outcrop", "SummitBotanic", std::move(rock));
}

Mesh duck(float length, const Vec4& body, const Vec4& beak, float lowest) {
    Mesh m;
    float s = length / 1.0f;
    float cy = lowest + 0.43f * s;
    addEllipsoid(m, translation({0, cy, 0}), {0.5f * s, 0.43f * s, 0.4f * s}, 12, 8, body);
    addEllipsoid(m, translation({0.32f * s, cy + 0.48f * s, 0}), {0.24f * s, 0.24f * s, 0.22f * s}, 10, 7, body);
    addEllipsoid(m, translation({0.58f * s, cy + 0.44f * s, 0}), {0.14f * s, 0.05f * s, 0.11f * s}, 8, 4, beak);
    addEllipsoid(m, translation({-0.48f * s, cy + 0.2f * s, 0}), {0.12f * s, 0.1f * s, 0.15f * s}, 6, 4, body);
    for (int side = -1; side <= 1; side += 2)
        addEllipsoid(m, translation({0.45f * s, cy + 0.55f * s, 0.16f * s * float(side)}), {0.035f * s, 0.035f * s, 0.02f * s}, 5, 3,
                     {0.02f, 0.02f, 0.02f, 1});
    return m;
}

// Two shallow pyramids share a rim in the z = 0 plane, with their centres at plus and minus depth.
// Even rim points lie at r and odd ones at 0.45 r, starting straight up, which gives five points.
// The triangle order swaps between the faces so that both wind outwards.
Mesh star(float r, float depth, const Vec4& c) {
    Mesh m;
    std::vector<Vec3> rim;
    for (int i = 0; i < 10; ++i) {
        float a = kPi / 2 + kTwoPi * float(i) / 10.0f;
        float rr = i % 2 ? r * 0.45f : r;
        rim.push_back({rr * std::cos(a), rr * std::sin(a), 0});
    }
    for (int face = 0; face < 2; ++face) {
        float z = face ? depth : -depth;
        Vec3 n{0, 0, face ? 1.0f : -1.0f};
        uint32_t centre = m.addVertex({0, 0, z}, n, 0.5f, 0.5f, c);
        for (int i = 0; i < 10; ++i) {
            uint32_t a = m.addVertex(rim[i], n, 0, 0, c), b = m.addVertex(rim[(i + 1) % 10], n, 1, 0, c);
            if (face)
                m.addTriangle(centre, a, b);
            else
                m.addTriangle(centre, b, a);
        }
    }
    return m;
}

void raceProps(GlbDoc& doc) {
    const Vec4 gold{1.0f, 0.78f, 0.2f, 1}, yellow{1.0f, 0.86f, 0.1f, 1}, orange{1.0f, 0.45f, 0.05f, 1};
    addSceneryNode(doc, "GoldDuck", "SummitTitanium", duck(0.5f, gold, orange, -0.2f));
    addSceneryNode(doc, "DuckBlock", "SummitWing", duck(1.0f, yellow, orange, -0.23f));
    addSceneryNode(doc, "Quacker", "SummitCeramic", duck(0.24f, yellow, orange, -0.1f));
    Mesh spring;
    std::vector<Vec3> coil;
    // Ten turns of 16 segments run along x from exactly 0 to 1.
    for (int i = 0; i <= 160; ++i) {
        float t = float(i) / 160.0f, a = t * kTwoPi * 10;
        coil.push_back({t, 0.1f * std::sin(a), 0.1f * std::cos(a)});
    }
    addTube(spring, Mat4{}, coil, 0.014f, 5, {0.8f, 0.82f, 0.85f, 1});
    addSceneryNode(doc, "Slinky", "SummitTitanium", std::move(spring));

    Mesh mcase, mmark, ncase, nmark;
    addBox(mcase, Mat4{}, {0.32f, 0.32f, 0.32f}, {0.5f, 0.3f, 0.9f, 1});
    for (int f = 0; f < 4; ++f)
        addStrokeTextMesh(mmark, rotationY(float(f) * kPi / 2).mul(translation({0, 0, -0.33f})), "?", 0.4f, 0.07f, 0.02f,
                          {1.0f, 0.9f, 0.2f, 1});
    addCylinder(ncase, translation({0, -0.3f, 0}), 0.2f, 0.2f, 0.6f, 12, {0.15f, 0.45f, 0.95f, 1});
    addEllipsoid(ncase, translation({0, 0.3f, 0}), {0.2f, 0.1f, 0.2f}, 12, 4, {0.7f, 0.75f, 0.8f, 1});
    addEllipsoid(ncase, translation({0, -0.3f, 0}), {0.2f, 0.1f, 0.2f}, 12, 4, {0.7f, 0.75f, 0.8f, 1});
    for (int f = 0; f < 2; ++f)
        addStrokeTextMesh(nmark, rotationY(float(f) * kPi).mul(translation({0, 0, -0.205f})), "N", 0.3f, 0.06f, 0.02f,
                          {0.8f, 1.0f, 0.2f, 1});
    addSceneryNode(doc, "MysteryCase", "SummitTitanium", std::move(mcase));
    addSceneryNode(doc, "MysteryMark", "SummitPulse", std::move(mmark));
    addSceneryNode(doc, "NitroCase", "SummitTitanium", std::move(ncase));
    addSceneryNode(doc, "NitroMark", "SummitPulse", std::move(nmark));

    const Vec4 red{0.9f, 0.05f, 0.03f, 1}, white{0.95f, 0.93f, 0.88f, 1};
    Mesh stand, pb, pm, pt;
    addCylinder(stand, Mat4{}, 0.35f, 0.3f, 0.05f, 12, {0.3f, 0.3f, 0.32f, 1});
    addCylinder(stand, translation({0, 0.05f, 0}), 0.06f, 0.05f, 0.2f, 8, {0.3f, 0.3f, 0.32f, 1});
    // The three sections share their joint radii (0.033, then 0.03) and each starts at its own
    // origin. Stacked by their lengths of 0.9, 0.85 and 0.75 they make a 2.5 m pole, so a changed
    // end radius must be matched in the next section.
    addCylinder(pb, Mat4{}, 0.035f, 0.033f, 0.9f, 8, red);
    addCylinder(pm, Mat4{}, 0.033f, 0.03f, 0.85f, 8, white);
    addCylinder(pt, Mat4{}, 0.03f, 0.02f, 0.75f, 8, red);
    addEllipsoid(pt, translation({0, 0.77f, 0}), {0.05f, 0.05f, 0.05f}, 8, 5, red);
    addSceneryNode(doc, "PoleStand", "SummitApron", std::move(stand));
    addSceneryNode(doc, "PoleBase", "SummitCeramic", std::move(pb));
    addSceneryNode(doc, "PoleMid", "SummitCeramic", std::move(pm));
    addSceneryNode(doc, "PoleTip", "SummitCeramic", std::move(pt));
    addSceneryNode(doc, "BonkStar", "SummitPulse", star(0.18f, 0.04f, {1.0f, 0.9f, 0.2f, 1}));
    Mesh jet;
    // The quarter turn lays the cone along +z, so it tapers to its point backwards.
    addCylinder(jet, rotationX(kPi / 2), 0.08f, 0.0f, 0.6f, 10, {0.4f, 0.8f, 1.0f, 1});
    addSceneryNode(doc, "Jet", "SummitPulse", std::move(jet));
}

// The garage bay around the showcase bike at the origin: floor, back and left walls, a shelf
// run and tyre stacks, open towards the camera on the front right.
void bay(GlbDoc& doc) {
    Mesh structure, metal, led, props;
    addBox(structure, translation({0, -0.05f, 0}), {6, 0.05f, 6}, {0.32f, 0.33f, 0.35f, 1});
    addBox(structure, translation({0, 2.4f, 5.2f}), {6, 2.4f, 0.15f}, {0.2f, 0.21f, 0.24f, 1});
    addBox(structure, translation({-5.2f, 2.4f, 0}), {0.15f, 2.4f, 6}, {0.22f, 0.23f, 0.26f, 1});
    addBox(structure, translation({0, 0.002f, 0}), {1.6f, 0.002f, 1.6f}, {0.8f, 1.0f, 0.2f, 1});
    // The team banner on the back wall, readable from the showcase camera in front of the bike.
    addBox(structure, translation({0, 3.75f, 5.02f}), {3.4f, 0.45f, 0.03f}, {0.06f, 0.06f, 0.07f, 1});
    addStrokeTextMesh(structure, translation({0, 3.75f, 4.98f}).mul(rotationY(kPi)), "KESTRELVOX", 0.5f, 0.09f, 0.03f,
                      {0.8f, 1.0f, 0.2f, 1});
    // Posts stand every 2 m and each shelf reaches from its post to z + 2, so the boards join into
    // one run from -3 to 5, just short of the back wall's face at 5.05.
    for (int i = 0; i < 4; ++i) {
        float z = -3.0f + 2.0f * float(i);
        addBox(metal, translation({-4.6f, 1.2f, z}), {0.05f, 1.2f, 0.05f}, {0.7f, 0.72f, 0.75f, 1});
        for (float y : {0.4f, 1.2f, 2.0f}) addBox(metal, translation({-4.6f, y, z + 1.0f}), {0.4f, 0.03f, 1.0f}, {0.6f, 0.62f, 0.65f, 1});
    }
    addBox(metal, translation({2.5f, 0.55f, 4.5f}), {0.6f, 0.55f, 0.35f}, {0.75f, 0.1f, 0.08f, 1});
    // The ribbon sits 0.01 m in front of the wall and just under the banner, with one unit of u
    // per 2.5 m. All three lists are cleared before the left wall's ribbon, since u must match the
    // points one for one.
    std::vector<Vec3> a, b;
    std::vector<float> u;
    for (int i = 0; i <= 24; ++i) {
        float x = -5.0f + 10.0f * float(i) / 24.0f;
        a.push_back({x, 3.25f, 5.04f});
        b.push_back({x, 3.1f, 5.04f});
        u.push_back(float(i) / 6.0f);
    }
    addRibbon(led, a, b, {0.8f, 1.0f, 0.25f, 1}, u, 0, 1, true);
    a.clear(), b.clear(), u.clear();
    for (int i = 0; i <= 24; ++i) {
        float z = -5.0f + 10.0f * float(i) / 24.0f;
        a.push_back({-5.04f, 3.25f, z});
        b.push_back({-5.04f, 3.1f, z});
        u.push_back(float(i) / 6.0f);
    }
    addRibbon(led, a, b, {0.8f, 1.0f, 0.25f, 1}, u, 0, 1, true);
    // Tyres lie flat and are 0.22 m thick at a spacing of 0.24, so they clear each other by 0.02
    // m.
    for (int s = 0; s < 2; ++s)
        for (int k = 0; k < 4; ++k)
            addTorus(props, translation({-3.6f + 1.0f * float(s), 0.12f + 0.24f * float(k), 4.2f}).mul(rotationX(kPi / 2)), 0.3f, 0.11f, 14, 6,
                     {0.05f, 0.05f, 0.055f, 1});
    addCylinder(props, translation({3.5f, 0, 3.5f}), 0.25f, 0.03f, 0.7f, 10, {1.0f, 0.4f, 0.05f, 1});
    addBox(props, translation({-4.0f, 0.2f, -2.0f}), {0.3f, 0.2f, 0.4f}, {0.2f, 0.3f, 0.7f, 1});
    // Workbench with a vice and a toolbox along the back wall.
    addBox(props, translation({0.8f, 0.9f, 4.6f}), {1.4f, 0.04f, 0.4f}, {0.45f, 0.32f, 0.2f, 1});
    for (float x : {-0.5f, 2.1f}) addBox(props, translation({x, 0.45f, 4.6f}), {0.04f, 0.45f, 0.36f}, {0.3f, 0.3f, 0.32f, 1});
    // The bench top ends at y = 0.94, and both boxes on it are centred at 0.94 plus their
    // half-height.
    addBox(props, translation({1.6f, 1.02f, 4.5f}), {0.12f, 0.08f, 0.1f}, {0.2f, 0.25f, 0.6f, 1});
    addBox(props, translation({0.2f, 1.05f, 4.55f}), {0.3f, 0.11f, 0.15f}, {0.85f, 0.12f, 0.08f, 1});
    addSceneryNode(doc, "BayStructure", "SummitWing", std::move(structure));
    addSceneryNode(doc, "BayMetal", "SummitTitanium", std::move(metal));
    addSceneryNode(doc, "BayLED", "SummitPulse", std::move(led));
    addSceneryNode(doc, "BayProps", "SummitCeramic", std::move(props));
}

}  // namespace

// Base colours are all white, leaving the tint to the vertex colours. Nodes name their material by
// string, so a renamed material has to be renamed in the builders as well.
GlbDoc buildSummitModel() {
    GlbDoc doc;
    doc.vertexColors = true;
    doc.materials = {makeMaterial("SummitBotanic", {1, 1, 1, 1}, 0, 0.85f),
                     makeMaterial("SummitTerrace", {1, 1, 1, 1}, 0, 0.8f),
                     makeMaterial("SummitTitanium", {1, 1, 1, 1}, 0.85f, 0.32f),
                     makeMaterial("SummitCeramic", {1, 1, 1, 1}, 0, 0.35f),
                     makeMaterial("SummitPulse", {1, 1, 1, 1}, 0, 0.4f, {1, 1, 1}, 3.0f),
                     makeMaterial("SummitWing", {1, 1, 1, 1}, 0.1f, 0.55f),
                     makeMaterial("SummitApron", {1, 1, 1, 1}, 0.2f, 0.7f)};
    vectorPad(doc);
    helix(doc);
    summerPlants(doc);
    for (int i = 0; i < 10; ++i) addSceneryNode(doc, "Fan" + std::to_string(i), "SummitTerrace", crowdFigure(i, 1));
    raceProps(doc);
    bay(doc);
    return doc;
}
