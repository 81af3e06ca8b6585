/*
 * Assembles the common parts of the models from the mesh builders: materials, single-mesh nodes,
 * spectators and raised lettering. A spectator depends only on its variant and detail numbers,
 * with remainders of the variant picking colours, build, pose and extras, so the same arguments
 * give the same mesh. Lettering turns each stroke segment into one box, placed in the text's own
 * plane and then moved by the caller's transform.
 */
#include "tools/assetgen/model_kit.h"

#include "tools/assetgen/noise.h"
#include "tools/assetgen/stroke_font.h"

#include <cmath>
#include <cstring>

GlbMaterial makeMaterial(const std::string& name, const Vec4& base, float metallic, float roughness,
                         const Vec3& emissive, float emissiveStrength) {
    GlbMaterial m;
    m.name = name;
    m.baseColor = base;
    m.metallic = metallic;
    m.roughness = roughness;
    m.emissive = emissive;
    m.emissiveStrength = emissiveStrength;
    return m;
}

int addSceneryNode(GlbDoc& doc, const std::string& name, const std::string& material, Mesh mesh) {
    int node = doc.addNode(name, -1);
    GlbPrimitive p;
    p.mesh = std::move(mesh);
    p.material = doc.material(material);
    doc.setMesh(node, {std::move(p)});
    return node;
}

Mesh crowdFigure(int variant, int detail) {
    Mesh m;
    const Vec4 shirts[10] = {{0.8f, 0.1f, 0.08f, 1}, {0.1f, 0.3f, 0.8f, 1}, {0.8f, 1.0f, 0.2f, 1}, {0.95f, 0.6f, 0.1f, 1},
                             {0.2f, 0.6f, 0.3f, 1},  {0.6f, 0.2f, 0.7f, 1}, {0.9f, 0.9f, 0.9f, 1}, {0.1f, 0.1f, 0.12f, 1},
                             {0.9f, 0.3f, 0.5f, 1},  {0.2f, 0.7f, 0.8f, 1}};
    const Vec4 skins[4] = {{0.9f, 0.7f, 0.55f, 1}, {0.6f, 0.42f, 0.3f, 1}, {0.8f, 0.6f, 0.45f, 1}, {0.4f, 0.28f, 0.2f, 1}};
    // The variant must not be negative, as the remainder would then index before the tables. Shirt
    // and skin together repeat after 20 variants.
    Vec4 shirt = shirts[variant % 10], skin = skins[variant % 4];
    Vec4 legs = variant % 3 == 0 ? Vec4{0.15f, 0.2f, 0.35f, 1} : Vec4{0.2f, 0.18f, 0.16f, 1};
    int sides = detail ? 8 : 5;
    // Gives 1, 1.12 or 1.24: variant 2 makes 14 % 3 = 2, hence 1.24.
    float girth = 1.0f + 0.12f * float((variant * 7) % 3);
    // Legs, torso, head.
    for (float x : {-0.1f, 0.1f}) addCylinder(m, translation({x * girth, 0, 0}), 0.075f, 0.085f, 0.85f, sides, legs);
    // Starts 0.03 below the tops of the legs, so the overlap leaves no gap at the hips.
    addCylinder(m, translation({0, 0.82f, 0}), 0.19f * girth, 0.22f * girth, 0.58f, sides, shirt);
    addEllipsoid(m, translation({0, 1.55f, 0}), {0.11f, 0.13f, 0.12f}, sides + 2, detail ? 6 : 4, skin);
    // Arms: waving above the head on even variants, at the sides or clapping otherwise.
    bool waves = variant % 2 == 0;
    for (int side = -1; side <= 1; side += 2) {
        Vec3 shoulder{0.23f * float(side) * girth, 1.35f, 0};
        // Variants 1, 5 and 9 clap in front of the chest, while 3 and 7 let their arms hang.
        Vec3 hand = waves ? Vec3{0.36f * float(side), 1.95f, -0.05f}
                          : (variant % 4 == 1 ? Vec3{0.05f * float(side), 1.15f, -0.28f} : Vec3{0.3f * float(side), 0.85f, 0});
        // The middle point is pushed 0.04 outwards to bend the arm at the elbow.
        addTube(m, Mat4{}, {shoulder, Vec3::lerp(shoulder, hand, 0.5f) + Vec3{0.04f * float(side), 0, 0}, hand}, 0.05f,
                sides - 1, shirt);
        addEllipsoid(m, translation(hand), {0.05f, 0.05f, 0.05f}, 5, 3, skin);
    }
    if (detail) {
        // Hats, scarves and flags tell the variants apart at a glance.
        if (variant % 3 == 1) addCylinder(m, translation({0, 1.64f, 0}), 0.13f, 0.08f, 0.14f, 8, shirts[(variant + 3) % 10]);
        if (variant % 3 == 2) addTorus(m, translation({0, 1.4f, 0}).mul(rotationX(kPi / 2)), 0.13f, 0.04f, 10, 5, shirts[(variant + 5) % 10]);
        // Both variants are even and so wave. The pole runs through the raised hand at x = 0.36,
        // which works because the hand's position, unlike the shoulder's, ignores girth.
        if (variant == 4 || variant == 8) {
            addCylinder(m, translation({0.36f, 1.9f, -0.05f}), 0.01f, 0.01f, 0.6f, 4, {0.5f, 0.5f, 0.5f, 1});
            addQuad(m, {0.36f, 2.5f, -0.05f}, {0.36f, 2.2f, -0.05f}, {0.8f, 2.2f, -0.05f}, {0.8f, 2.5f, -0.05f}, shirts[(variant + 2) % 10],
                    {0, 0, 1, 0, 1, 1, 0, 1}, true);
        }
        // A face mark on the front so the figure reads as facing the road.
        addBox(m, translation({0, 1.57f, -0.115f}), {0.06f, 0.012f, 0.008f}, {0.15f, 0.1f, 0.08f, 1});
    }
    return m;
}

void addStrokeTextMesh(Mesh& m, const Mat4& xf, const char* text, float capHeight, float stroke, float depth,
                       const Vec4& colour) {
    float advance = capHeight * 0.8f;
    // Drops a fifth of an advance after the last letter. For cap height 1 and three letters the
    // total is 2.24, so letters start at -1.12, -0.32 and 0.48.
    float total = advance * float(std::strlen(text)) - advance * 0.2f;
    for (size_t i = 0; i < std::strlen(text); ++i) {
        float left = -total * 0.5f + float(i) * advance;
        for (const Stroke& s : glyphStrokes(text[i]))
            for (size_t k = 0; k + 1 < s.size(); ++k) {
                Vec3 a{left + s[k][0] * capHeight, (s[k][1] - 0.5f) * capHeight, 0};
                Vec3 b{left + s[k + 1][0] * capHeight, (s[k + 1][1] - 0.5f) * capHeight, 0};
                Vec3 d = b - a;
                float len = d.length();
                float ang = std::atan2(d.y, d.x);
                // Applied right to left: the box is turned along the segment, moved to its
                // midpoint, then placed by xf.
                Mat4 seg = xf.mul(translation((a + b).scale(0.5f))).mul(rotationZ(ang));
                // These are half extents. The extra half stroke at each end makes boxes that share
                // a point overlap, filling the corner between them.
                addBox(m, seg, {len * 0.5f + stroke * 0.5f, stroke * 0.5f, depth * 0.5f}, colour);
            }
    }
}
