/*
 * Builds the winter trees and props as meshes in one GlbDoc. buildWinterModel sets up the
 * materials, runs species over the table of trees, then adds the props. For a tree, branches lays
 * out a list of root and tip points, and trunk, fronds, snow, icicles and baubles all hang their
 * geometry on that same list, so the parts line up although they end up in separate nodes. Two
 * detail levels have their own branch lists, and the farthest one is a plain solid without
 * branches. Random choices depend on fixed seeds and the species' position in the table.
 */
#include "tools/assetgen/winter_model.h"

#include "tools/assetgen/model_kit.h"
#include "tools/assetgen/noise.h"

#include <cmath>

namespace {

// One row of the tree table. Most measures of a tree are fractions of radius and height, so those
// two rescale trunk, branches and crown together.
struct Species {
    const char* name;
    float radius;  // crown radius, the placement's spacing radius
    float height;
    Vec4 bark, needle;
    int snowLevel;  // levels of snow on the needle cards (added to u in hundreds)
    bool decorated; // Deco parts
    bool lights;    // Lights parts
    // False skips the needle cards on both branch levels and makes the far level a birch crown
    // instead of two cones.
    bool fronds;
};

// A row's position seeds its branch jitter and bauble colours, so inserting or reordering rows
// reshapes the trees that move. The build loop counts to 8 and has to follow the table's size.
const Species kSpecies[8] = {
    {"XmasFir", 2.93f, 9.0f, {0.3f, 0.2f, 0.12f, 1}, {0.08f, 0.3f, 0.12f, 1}, 1, true, true, true},
    {"FrostSpire", 2.62f, 11.0f, {0.28f, 0.22f, 0.18f, 1}, {0.2f, 0.38f, 0.36f, 1}, 2, true, true, true},
    {"CandySpruce", 2.43f, 8.0f, {0.35f, 0.2f, 0.12f, 1}, {0.1f, 0.34f, 0.1f, 1}, 0, true, true, true},
    {"MoonCedar", 2.84f, 9.5f, {0.32f, 0.24f, 0.2f, 1}, {0.12f, 0.26f, 0.24f, 1}, 1, true, true, true},
    {"LanternBirch", 3.52f, 10.0f, {0.88f, 0.86f, 0.82f, 1}, {0.5f, 0.45f, 0.3f, 1}, 1, false, true, false},
    {"SnowPine", 3.05f, 12.0f, {0.3f, 0.22f, 0.15f, 1}, {0.07f, 0.22f, 0.1f, 1}, 2, false, false, true},
    {"RimeFir", 1.95f, 8.5f, {0.28f, 0.2f, 0.15f, 1}, {0.15f, 0.3f, 0.22f, 1}, 2, false, false, true},
    {"CragPine", 3.65f, 10.5f, {0.36f, 0.26f, 0.18f, 1}, {0.1f, 0.26f, 0.08f, 1}, 1, false, false, true},
};

// Centre line of one branch in the tree's own space; the root lies on the trunk axis and the tip
// hangs lower.
struct Branch {
    Vec3 root, tip;
};

std::vector<Branch> branches(const Species& s, int whorls, int perWhorl, uint32_t seed) {
    std::vector<Branch> out;
    for (int w = 0; w < whorls; ++w) {
        float f = float(w) / float(whorls);
        float y = s.height * (0.18f + 0.74f * f);
        float len = s.radius * (1.0f - 0.85f * f);
        for (int b = 0; b < perWhorl; ++b) {
            // Odd whorls turn by half a spacing, 22.5 degrees for 8 branches, so branches don't
            // sit straight above those of the next whorl down. The hash then adds jitter scaled by
            // 0.3 radians.
            float a = kTwoPi * (float(b) + 0.5f * float(w % 2)) / float(perWhorl) + 0.3f * hashUnit(uint32_t(w), uint32_t(b), seed);
            // The -0.25 makes each branch droop: once normalized, 0.97 of its length goes outwards
            // and 0.24 downwards.
            Vec3 dir{std::cos(a), -0.25f, std::sin(a)};
            out.push_back({{0, y, 0}, Vec3{0, y, 0} + normalize(dir).scale(len)});
        }
    }
    return out;
}

// Needle cards: two crossed cards per branch, u metres along the branch plus 100 per snow level,
// v from -1 to 1 across.
Mesh fronds(const Species& s, const std::vector<Branch>& bs) {
    Mesh m;
    // Two values share u. Branches are at most 3.65 m long, far below 100, so the hundreds hold
    // the snow level and the rest is metres along the branch: the lowest FrostSpire branch, at
    // level 2, runs from 200 to 202.62.
    float base = 100.0f * float(s.snowLevel);
    for (const Branch& b : bs) {
        Vec3 d = b.tip - b.root;
        float len = d.length();
        Vec3 dir = d.scale(1.0f / len);
        // Branches never point straight up or down, so this cross product can't vanish. up then
        // completes a right-angled frame around the branch.
        Vec3 side = normalize(cross(dir, {0, 1, 0}));
        Vec3 up = cross(side, dir);
        // Cards widen outwards, from 0.8 w at the root to 1.2 w at the tip. A 2.93 m branch has w
        // = 1.43, so its cards go from 1.14 to 1.71 m.
        float w = 0.55f + 0.3f * len;
        // The second card is tilted by 45 degrees, so the branch still shows some width when the
        // first is seen edge-on.
        for (const Vec3& across : {side, normalize(side + up)}) {
            Vec3 a = b.root - across.scale(w * 0.4f), bb = b.root + across.scale(w * 0.4f);
            Vec3 c = b.tip + across.scale(w * 0.6f), dd = b.tip - across.scale(w * 0.6f);
            addQuad(m, a, bb, c, dd, s.needle, {base, -1, base, 1, base + len, 1, base + len, -1}, true);
        }
    }
    return m;
}

// Serves both branch levels, with `sides` setting only the trunk's roundness. Branch cylinders are
// turned from the y axis onto the branch direction and then moved to the root, which is the order
// the matrix product needs.
Mesh trunk(const Species& s, const std::vector<Branch>& bs, int sides) {
    Mesh m;
    addCylinder(m, Mat4{}, s.radius * 0.09f, s.radius * 0.02f, s.height, sides, s.bark);
    for (const Branch& b : bs)
        addCylinder(m, translation(b.root).mul(alignY(b.tip - b.root)), s.radius * 0.025f, 0.005f, (b.tip - b.root).length(), 4,
                    s.bark, false);
    return m;
}

Mesh snow(const Species& s, const std::vector<Branch>& bs) {
    Mesh m;
    for (const Branch& b : bs) {
        // The cushion is centred a little past the middle and reaches 0.4 of the length either
        // way, so it covers the branch from 0.15 to 0.95.
        Vec3 mid = Vec3::lerp(b.root, b.tip, 0.55f) + Vec3{0, 0.08f, 0};
        float len = (b.tip - b.root).length();
        // rotationY carries +x to (cos, 0, -sin), hence the negated z. Only the heading is
        // followed, not the droop, so the cushions lie level. Their half-thickness grows with the
        // snow level from 0.07 to 0.13 m, and level 0 still gets snow.
        float yaw = std::atan2(-(b.tip.z - b.root.z), b.tip.x - b.root.x);
        addEllipsoid(m, translation(mid).mul(rotationY(yaw)), {len * 0.4f, 0.07f + 0.03f * float(s.snowLevel), 0.18f}, 6, 3,
                     {0.95f, 0.96f, 0.98f, 1});
    }
    return m;
}

Mesh icicles(const std::vector<Branch>& bs) {
    Mesh m;
    // Takes every second branch. The near level has 8 per whorl, an even number, so the same four
    // positions of every whorl carry one. The half turn about x points the cones down.
    for (size_t i = 0; i < bs.size(); i += 2)
        addCylinder(m, translation(bs[i].tip).mul(rotationX(kPi)), 0.03f, 0.0f, 0.35f, 5, {0.8f, 0.9f, 1.0f, 1}, false);
    return m;
}

Mesh baubles(const std::vector<Branch>& bs, uint32_t seed) {
    const Vec4 colours[4] = {{0.9f, 0.08f, 0.06f, 1}, {0.95f, 0.75f, 0.15f, 1}, {0.2f, 0.35f, 0.9f, 1}, {0.85f, 0.85f, 0.9f, 1}};
    Mesh m;
    // Baubles have a radius of 0.12 m and hang 0.15 m under the branch line, near the tip. Colour
    // comes from a hash of branch index and seed, so it stays the same between builds.
    for (size_t i = 0; i < bs.size(); ++i)
        addEllipsoid(m, translation(Vec3::lerp(bs[i].root, bs[i].tip, 0.85f) - Vec3{0, 0.15f, 0}), {0.12f, 0.12f, 0.12f}, 6, 4,
                     colours[hash32(uint32_t(i), seed) % 4]);
    return m;
}

// Bulbs on a spiral around the crown; each bulb an octahedron in its own colour.
Mesh lights(const Species& s, int count) {
    const Vec4 colours[5] = {{1, 0.85f, 0.4f, 1}, {1, 0.2f, 0.15f, 1}, {0.3f, 0.6f, 1, 1}, {0.3f, 1, 0.4f, 1}, {1, 0.5f, 0.9f, 1}};
    Mesh m;
    for (int i = 0; i < count; ++i) {
        float f = float(i) / float(count);
        float y = s.height * (0.15f + 0.75f * f);
        // Uses the same taper as branches, drawn in to 0.85 so that the bulbs sit within the
        // crown. With 60 bulbs on six turns there are 10 per turn, and since 10 is a multiple of
        // the five colours, bulbs above one another match.
        float r = s.radius * (1.0f - 0.85f * f) * 0.85f;
        float a = f * kTwoPi * 6;
        addEllipsoid(m, translation({r * std::cos(a), y, r * std::sin(a)}), {0.07f, 0.07f, 0.07f}, 4, 2, colours[i % 5]);
    }
    return m;
}

// The far level: a solid crown in two cones over a short trunk.
Mesh farTree(const Species& s) {
    // The trunk ends at 0.25 of the height, inside the lower cone that starts at 0.15. The cones
    // overlap between 0.55 and 0.65; the upper one starts wider (0.6 of the radius against about
    // 0.48) and so leaves a visible skirt.
    Mesh m;
    addCylinder(m, Mat4{}, s.radius * 0.09f, s.radius * 0.06f, s.height * 0.25f, 5, s.bark);
    addCylinder(m, translation({0, s.height * 0.15f, 0}), s.radius, s.radius * 0.35f, s.height * 0.5f, 7, s.needle);
    addCylinder(m, translation({0, s.height * 0.55f, 0}), s.radius * 0.6f, 0, s.height * 0.45f, 7, s.needle);
    return m;
}

Mesh birchCrown(const Species& s) {
    Mesh m;
    addCylinder(m, Mat4{}, s.radius * 0.07f, s.radius * 0.03f, s.height, 5, s.bark);
    addEllipsoid(m, translation({0, s.height * 0.62f, 0}), {s.radius, s.height * 0.35f, s.radius}, 7, 4, s.needle);
    return m;
}

// Emits one tree as a family of nodes named from the species: near parts on 88 branches, L1 parts
// on 36, and a single L2 mesh. Snow, ice and baubles exist on the near level only. Index times 31
// plus 1 or 2 gives every species and level its own seed.
void species(GlbDoc& doc, const Species& s, int index) {
    std::string n = s.name;
    std::vector<Branch> near = branches(s, 11, 8, uint32_t(index) * 31 + 1);
    std::vector<Branch> mid = branches(s, 6, 6, uint32_t(index) * 31 + 2);
    addSceneryNode(doc, n, "WinterBark", trunk(s, near, 8));
    if (s.fronds) addSceneryNode(doc, n + "Fronds", "WinterFrond", fronds(s, near));
    addSceneryNode(doc, n + "Snow", "WinterRime", snow(s, near));
    addSceneryNode(doc, n + "Ice", "WinterGlassIce", icicles(near));
    if (s.decorated) addSceneryNode(doc, n + "Deco", "WinterBauble", baubles(near, uint32_t(index)));
    if (s.lights) addSceneryNode(doc, n + "Lights", "WinterFilament", lights(s, 60));
    addSceneryNode(doc, n + "L1", "WinterBark", trunk(s, mid, 5));
    if (s.fronds) addSceneryNode(doc, n + "L1Fronds", "WinterFrond", fronds(s, mid));
    if (s.lights) addSceneryNode(doc, n + "L1Lights", "WinterFilament", lights(s, 24));
    if (s.fronds)
        addSceneryNode(doc, n + "L2", "WinterNeedle", farTree(s));
    else
        addSceneryNode(doc, n + "L2", "WinterBark", birchCrown(s));
}

// A lump for the snow shapes: an ellipsoid's upper half whose base ring lies exactly at y = 0.
Mesh lump(const Vec3& radii, uint32_t seed) {
    Mesh m;
    const int slices = 14, stacks = 5;
    uint32_t base = m.vertexCount();
    for (int j = 0; j <= stacks; ++j) {
        float t = (kPi / 2) * float(j) / float(stacks);
        for (int i = 0; i <= slices; ++i) {
            // Each ring has 15 vertices for 14 slices. The modulo gives the last one the same
            // angle, and so the same wobble, as the first; they coincide exactly and differ only
            // in u, which closes the seam.
            float a = kTwoPi * float(i % slices) / float(slices);
            float wob = 1 + 0.18f * valueNoise(std::cos(a) * 2 + 5, std::sin(a) * 2 + float(j) * 0.3f, seed);
            Vec3 p{radii.x * std::cos(t) * std::cos(a) * wob, radii.y * std::sin(t) * wob, -radii.z * std::cos(t) * std::sin(a) * wob};
            if (j == 0) p.y = 0;
            // This is the direction of the ellipsoid's normal, position divided by squared radii,
            // taken at the displaced point.
            Vec3 n = normalize({p.x / (radii.x * radii.x), p.y / (radii.y * radii.y), p.z / (radii.z * radii.z)});
            m.addVertex(p, n, float(i) / float(slices), float(j) / float(stacks), {0.95f, 0.96f, 0.98f, 1});
        }
    }
    for (int j = 0; j < stacks; ++j)
        for (int i = 0; i < slices; ++i) {
            // a and b are the same slice on neighbouring rings, one row of slices + 1 vertices
            // apart. Both triangles wind counter-clockwise seen from outside.
            uint32_t a = base + j * (slices + 1) + i, b = a + slices + 1;
            m.addTriangle(a, a + 1, b + 1);
            m.addTriangle(a, b + 1, b);
        }
    // Flat underside.
    uint32_t centre = m.addVertex({0, 0, 0}, {0, -1, 0}, 0.5f, 0.5f, {0.95f, 0.96f, 0.98f, 1});
    // The order is reversed against the sides so that the fan faces down.
    for (int i = 0; i < slices; ++i) m.addTriangle(centre, base + i + 1, base + i);
    return m;
}

// Shaft, half circle and hanging end form one polyline of 28 points. The second and third loops
// start at 1 because their point 0 would repeat the previous end and give the tube a segment
// without length. The arc has a radius of 0.85 around (0.85, 4.6), so it tops out at 5.45 and
// comes down at x = 1.7.
std::vector<Vec3> canePath() {
    std::vector<Vec3> p;
    for (int i = 0; i <= 8; ++i) p.push_back({0, 4.6f * float(i) / 8.0f, 0});
    for (int i = 1; i <= 16; ++i) {
        float th = kPi - kPi * float(i) / 16.0f;
        p.push_back({(std::cos(th) + 1) * 0.85f, std::sin(th) * 0.85f + 4.6f, 0});
    }
    for (int i = 1; i <= 3; ++i) p.push_back({1.7f, 4.6f - 0.55f * float(i) / 3.0f, 0});
    return p;
}

void props(GlbDoc& doc) {
    const Vec4 snowC{0.95f, 0.96f, 0.98f, 1};
    Mesh cane;
    addTube(cane, Mat4{}, canePath(), 0.27f, 10, {1, 1, 1, 1});
    addSceneryNode(doc, "CandyCane", "WinterCandy", std::move(cane));
    // A sprig of holly around the top of the shaft, leaves splayed out and tipped up.
    Mesh holly;
    for (int k = 0; k < 7; ++k) {
        float a = float(k) * kTwoPi / 7.0f + 0.3f;
        // Leaves are centred 0.38 m from the axis and reach inwards past the shaft's 0.27 m
        // radius, so they appear to grow from it. z is negated to match the heading that
        // rotationY(a) gives the leaf.
        Vec3 c{0.38f * std::cos(a), 4.3f + 0.08f * float(k % 2), -0.38f * std::sin(a)};
        Mat4 leaf = translation(c).mul(rotationY(a)).mul(rotationZ(0.45f));
        addEllipsoid(holly, leaf, {0.26f, 0.035f, 0.11f}, 8, 3, {0.04f, 0.32f, 0.07f, 1});
    }
    for (int k = 0; k < 4; ++k) {
        float a = float(k) * 1.1f - 1.9f;
        addEllipsoid(holly, translation({0.3f * std::cos(a), 4.42f + 0.05f * float(k % 2), -0.3f * std::sin(a)}), {0.07f, 0.07f, 0.07f}, 8, 5,
                     {0.85f, 0.04f, 0.04f, 1});
    }
    addSceneryNode(doc, "CandyCaneHolly", "WinterPaint", std::move(holly));
    Mesh caneSnow = lump({0.45f, 0.16f, 0.3f}, 71);
    // The cane's upper edge is at 5.45 + 0.27 = 5.72 m; starting the snow at 5.68 sinks its flat
    // base 0.04 m into the tube.
    for (Vec3& p : caneSnow.pos) p = p + Vec3{0.85f, 5.68f, 0};
    addSceneryNode(doc, "CandyCaneSnow", "WinterSnow", std::move(caneSnow));

    Mesh man, trim;
    // The three balls overlap, spanning -0.05 to 1.25, 1.07 to 2.03 and 1.91 to 2.59 m, so no gap
    // shows between them. The face looks towards -z.
    addEllipsoid(man, translation({0, 0.6f, 0}), {0.75f, 0.65f, 0.75f}, 12, 8, snowC);
    addEllipsoid(man, translation({0, 1.55f, 0}), {0.52f, 0.48f, 0.52f}, 12, 8, snowC);
    addEllipsoid(man, translation({0, 2.25f, 0}), {0.34f, 0.34f, 0.34f}, 10, 7, snowC);
    addCylinder(trim, translation({0, 2.5f, 0}), 0.36f, 0.36f, 0.04f, 12, {0.05f, 0.05f, 0.06f, 1});
    addCylinder(trim, translation({0, 2.54f, 0}), 0.23f, 0.23f, 0.4f, 12, {0.05f, 0.05f, 0.06f, 1});
    addCylinder(trim, translation({0, 2.22f, -0.3f}).mul(rotationX(-kPi / 2)), 0.05f, 0.0f, 0.3f, 8, {1.0f, 0.45f, 0.05f, 1});
    addTorus(trim, translation({0, 1.95f, 0}).mul(rotationX(kPi / 2)), 0.36f, 0.08f, 14, 6, {0.85f, 0.08f, 0.08f, 1});
    for (int k = 0; k < 3; ++k) addEllipsoid(trim, translation({0, 1.35f + 0.2f * float(k), -0.5f + 0.04f * float(k)}), {0.05f, 0.05f, 0.03f}, 6, 4, {0.05f, 0.05f, 0.06f, 1});
    for (int side = -1; side <= 1; side += 2) {
        addEllipsoid(trim, translation({0.12f * float(side), 2.33f, -0.31f}), {0.04f, 0.04f, 0.02f}, 6, 4, {0.05f, 0.05f, 0.06f, 1});
        addTube(trim, Mat4{}, {{0.45f * float(side), 1.6f, 0}, {0.9f * float(side), 1.9f, -0.05f}, {1.1f * float(side), 2.15f, -0.05f}}, 0.03f, 4,
                {0.3f, 0.2f, 0.1f, 1});
    }
    addSceneryNode(doc, "Snowman", "WinterSnow", std::move(man));
    addSceneryNode(doc, "SnowmanTrim", "WinterPaint", std::move(trim));

    const Vec4 papers[3] = {{0.8f, 0.08f, 0.08f, 1}, {0.1f, 0.45f, 0.2f, 1}, {0.15f, 0.3f, 0.85f, 1}};
    const Vec4 ribbons[3] = {{0.95f, 0.8f, 0.2f, 1}, {0.9f, 0.9f, 0.9f, 1}, {0.95f, 0.3f, 0.5f, 1}};
    for (int g = 0; g < 3; ++g) {
        Mesh gift;
        // Half-extents, also used as the centre height so that the box stands on y = 0. The
        // ribbons are 0.01 m larger where they wrap it, which keeps them in front of the paper.
        Vec3 h{0.35f + 0.1f * float(g), 0.3f + 0.12f * float(g), 0.35f + 0.05f * float(g)};
        addBox(gift, translation({0, h.y, 0}), h, papers[g]);
        addBox(gift, translation({0, h.y, 0}), {h.x + 0.01f, h.y + 0.01f, 0.06f}, ribbons[g]);
        addBox(gift, translation({0, h.y, 0}), {0.06f, h.y + 0.01f, h.z + 0.01f}, ribbons[g]);
        addTorus(gift, translation({0.12f, 2 * h.y + 0.08f, 0}), 0.09f, 0.03f, 10, 4, ribbons[g]);
        addTorus(gift, translation({-0.12f, 2 * h.y + 0.08f, 0}), 0.09f, 0.03f, 10, 4, ribbons[g]);
        addSceneryNode(doc, "Gift" + std::to_string(g), "WinterPaint", std::move(gift));
    }
    const Vec3 bankSizes[3] = {{2.2f, 0.7f, 1.1f}, {3.0f, 0.9f, 1.3f}, {1.6f, 0.55f, 0.9f}};
    for (int b = 0; b < 3; ++b) addSceneryNode(doc, "Snowbank" + std::to_string(b), "WinterSnow", lump(bankSizes[b], 80 + uint32_t(b)));

    Mesh ice;
    for (int k = 0; k < 7; ++k) {
        // Crystal 0 is the upright 1.6 m centre; the other six are shorter, stand 0.25 m off the
        // axis and lean by 0.35 radians.
        float a = float(k) * 0.9f, lean = k ? 0.35f : 0.0f;
        float h = k ? 0.8f + 0.5f * hashUnit(uint32_t(k), 9) : 1.6f;
        Mat4 xf = translation({0.25f * std::cos(a) * (k ? 1.0f : 0.0f), 0, 0.25f * std::sin(a) * (k ? 1.0f : 0.0f)})
                      .mul(rotationY(a)).mul(rotationZ(lean));
        addCylinder(ice, xf, 0.16f, 0.16f, h * 0.8f, 6, {0.75f, 0.9f, 1.0f, 1}, false);
        // The point takes the shaft's transform and then moves 0.8 h along its axis, so it stays
        // seated at any lean.
        addCylinder(ice, xf.mul(translation({0, h * 0.8f, 0})), 0.16f, 0.0f, h * 0.2f, 6, {0.85f, 0.95f, 1.0f, 1}, false);
    }
    addSceneryNode(doc, "IceCrystal", "WinterIce", std::move(ice));

    Mesh ginger, glow;
    const Vec4 biscuit{0.62f, 0.36f, 0.16f, 1};
    addEllipsoid(ginger, translation({0, 2.05f, 0}), {0.42f, 0.42f, 0.18f}, 12, 7, biscuit);
    addEllipsoid(ginger, translation({0, 1.25f, 0}), {0.5f, 0.6f, 0.2f}, 12, 7, biscuit);
    for (int side = -1; side <= 1; side += 2) {
        addTube(ginger, Mat4{}, {{0.35f * float(side), 1.5f, 0}, {0.9f * float(side), 1.75f, 0}}, 0.16f, 8, biscuit);
        addTube(ginger, Mat4{}, {{0.22f * float(side), 0.8f, 0}, {0.4f * float(side), 0.15f, 0}}, 0.18f, 8, biscuit);
        addEllipsoid(ginger, translation({0.4f * float(side), 0.12f, 0}), {0.2f, 0.12f, 0.2f}, 8, 4, biscuit);
        addEllipsoid(glow, translation({0.14f * float(side), 2.12f, -0.17f}), {0.05f, 0.05f, 0.02f}, 6, 4, {1, 1, 1, 1});
        addTube(glow, Mat4{}, {{0.75f * float(side), 1.62f, -0.15f}, {0.75f * float(side), 1.86f, -0.15f}}, 0.025f, 4, {1, 1, 1, 1});
    }
    for (int k = 0; k < 3; ++k) addEllipsoid(glow, translation({0, 1.05f + 0.22f * float(k), -0.2f}), {0.06f, 0.06f, 0.02f}, 6, 4, k == 1 ? Vec4{0.3f, 1, 0.4f, 1} : Vec4{1, 0.25f, 0.2f, 1});
    std::vector<Vec3> smile;
    for (int i = 0; i <= 8; ++i) {
        // Angles from 1.2 pi to 1.8 pi trace the lower part of a circle, so the mouth's ends turn
        // up: y is 1.85 in the middle and about 1.93 at the ends.
        float a = kPi * (1.2f + 0.6f * float(i) / 8.0f);
        smile.push_back({0.2f * std::cos(a), 2.0f + 0.2f * std::sin(a) + 0.05f, -0.17f});
    }
    addTube(glow, Mat4{}, smile, 0.02f, 4, {1, 1, 1, 1});
    addSceneryNode(doc, "Gingerbread", "WinterGinger", std::move(ginger));
    addSceneryNode(doc, "GingerbreadGlow", "WinterGlow", std::move(glow));

    // Wreath in the xy plane facing -z; its back stays within 0.05 m behind the origin.
    Mesh wreath, bulbs;
    // Scaling comes before the shift, so the ring flattens about its own centre: half-depth 0.12 x
    // 0.9 = 0.108, back at 0.048. Swapping the two would put the back at 0.054.
    addTorus(wreath, translation({0, 0, -0.06f}).mul(scaling({1, 1, 0.9f})), 0.42f, 0.12f, 20, 8, {0.08f, 0.3f, 0.1f, 1});
    addEllipsoid(wreath, translation({0, -0.45f, -0.2f}), {0.14f, 0.09f, 0.05f}, 8, 4, {0.85f, 0.06f, 0.06f, 1});
    const Vec4 bulbColours[4] = {{1, 0.85f, 0.4f, 1}, {1, 0.2f, 0.15f, 1}, {0.3f, 0.6f, 1, 1}, {0.3f, 1, 0.4f, 1}};
    for (int k = 0; k < 16; ++k) {
        float a = kTwoPi * float(k) / 16.0f;
        addEllipsoid(bulbs, translation({0.42f * std::cos(a), 0.42f * std::sin(a), -0.18f}), {0.035f, 0.035f, 0.035f}, 4, 2, bulbColours[k % 4]);
    }
    addSceneryNode(doc, "WreathLights", "WinterGlow", std::move(bulbs));
    addSceneryNode(doc, "Wreath", "WinterNeedle", std::move(wreath));
    for (int f = 0; f < 4; ++f) addSceneryNode(doc, "FanLow" + std::to_string(f), "WinterTerrace", crowdFigure(f * 3 + 1, 0));
}

}  // namespace

// Material names must match the strings that species and props pass with their nodes. Most base
// colours are white so that vertex colours decide; the two ice materials carry a blue tint of
// their own.
GlbDoc buildWinterModel() {
    GlbDoc doc;
    doc.vertexColors = true;
    doc.materials = {makeMaterial("WinterBark", {1, 1, 1, 1}, 0, 0.9f),
                     makeMaterial("WinterRime", {1, 1, 1, 1}, 0, 0.7f),
                     makeMaterial("WinterFrond", {1, 1, 1, 1}, 0, 0.8f),
                     makeMaterial("WinterGlassIce", {0.85f, 0.93f, 1, 1}, 0, 0.08f),
                     makeMaterial("WinterBauble", {1, 1, 1, 1}, 0.6f, 0.2f),
                     makeMaterial("WinterFilament", {1, 1, 1, 1}, 0, 0.4f, {1, 1, 1}, 4.0f),
                     makeMaterial("WinterNeedle", {1, 1, 1, 1}, 0, 0.85f),
                     makeMaterial("WinterCandy", {1, 1, 1, 1}, 0, 0.3f),
                     makeMaterial("WinterPaint", {1, 1, 1, 1}, 0, 0.5f),
                     makeMaterial("WinterSnow", {1, 1, 1, 1}, 0, 0.75f),
                     makeMaterial("WinterIce", {0.8f, 0.92f, 1, 1}, 0, 0.05f),
                     makeMaterial("WinterGinger", {1, 1, 1, 1}, 0, 0.6f),
                     makeMaterial("WinterGlow", {1, 1, 1, 1}, 0, 0.4f, {1, 1, 1}, 4.0f),
                     makeMaterial("WinterTerrace", {1, 1, 1, 1}, 0, 0.8f)};
    for (int i = 0; i < 8; ++i) species(doc, kSpecies[i], i);
    props(doc);
    return doc;
}
