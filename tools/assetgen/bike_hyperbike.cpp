// The 'G' bike, "Ridevu DU-D": a hyperbike under a full fairing. A pointed nose with slit LED
// eyes and a ram-air mouth, carbon winglets on its flanks, a double-bubble screen, side panels
// down to the belly pan, a sharp tail over twin under-seat outlets, clip-ons and a gold fork.
#include <algorithm>
#include <cmath>

#include "tools/assetgen/bike_parts.h"
#include "tools/assetgen/bike_variants.h"
#include "tools/assetgen/noise.h"

namespace {

// The nose shell: stations from the tip back to the tank, open underneath for the wheel.
Section noseSection(float z) {
    struct N {
        float z, cy, hw, ht, hb;
    };
    static const N st[] = {{-0.905f, 0.765f, 0.03f, 0.022f, 0.028f}, {-0.85f, 0.78f, 0.1f, 0.062f, 0.07f},   {-0.77f, 0.8f, 0.16f, 0.1f, 0.1f},
                           {-0.67f, 0.818f, 0.2f, 0.13f, 0.13f},     {-0.57f, 0.83f, 0.222f, 0.148f, 0.15f}, {-0.46f, 0.832f, 0.228f, 0.15f, 0.16f}};
    size_t k = 0;
    while (k + 2 < std::size(st) && z > st[k + 1].z) ++k;
    float t = clamp((z - st[k].z) / (st[k + 1].z - st[k].z), 0, 1);
    Section s;
    s.centre = {0, lerp(st[k].cy, st[k + 1].cy, t), z};
    s.halfWidth = lerp(st[k].hw, st[k + 1].hw, t);
    s.top = lerp(st[k].ht, st[k + 1].ht, t);
    s.bottom = lerp(st[k].hb, st[k + 1].hb, t);
    s.power = 2.4f;
    s.bottomWidth = 0.92f;
    return s;
}

// The side panel as a height field: its distance out from the centre plane at (y, z). Across
// its height it swells over the engine and tucks in under it towards the belly pan; its front
// flares out to meet the nose.
float sideX(float y, float z) {
    float u = clamp((y - 0.28f) / 0.56f, 0, 1);
    float flare = std::max(0.0f, (-z - 0.45f) * 0.3f);
    return 0.168f + 0.014f * u + 0.058f * std::pow(std::sin(kPi * u), 0.6f) + flare;
}
// The panel's front edge follows the front wheel; its rear edge slants back to clear the knee.
float sideFront(float y) {
    float d = 0.37f * 0.37f - (y - 0.31f) * (y - 0.31f);
    return std::max(-0.6f, d > 0 ? -0.715f + std::sqrt(d) + 0.01f : -0.6f);
}
float sideRear(float y) { return lerp(-0.3f, -0.02f, clamp((0.84f - y) / 0.56f, 0, 1)); }

// The point at (u, v) of the panel's curve (u from front to rear, v from top to bottom).
// Towards its rear edge the panel turns in round the engine.
Vec3 sidePoint(float u, float v, int side) {
    float y = lerp(0.84f, 0.28f, v);
    float z = lerp(sideFront(y), sideRear(y), u);
    float x = sideX(y, z);
    x -= (x - 0.15f) * 0.35f * smoothstep(0.7f, 1.0f, u);
    return {float(side) * x, y, z};
}

// The side panel's mesh: rows from front to rear, columns from top to bottom.
constexpr int kPanelRows = 6, kPanelCols = 6;

// The point at (u, v) of the side panel as its mesh has it (between its grid points the mesh is
// flat, not the curve), so that what lies on it follows its facets.
Vec3 onPanel(float u, float v, int side, float lift) {
    float fu = clamp(u, 0, 1) * kPanelRows, fv = clamp(v, 0, 1) * kPanelCols;
    int k = std::min(int(fu), kPanelRows - 1), i = std::min(int(fv), kPanelCols - 1);
    float a = fu - float(k), c = fv - float(i);
    auto grid = [&](int kk, int ii) { return sidePoint(float(kk) / kPanelRows, float(ii) / kPanelCols, side); };
    Vec3 p =
        Vec3::lerp(Vec3::lerp(grid(k, i), grid(k + 1, i), a), Vec3::lerp(grid(k, i + 1), grid(k + 1, i + 1), a), c);
    return p + Vec3{float(side) * lift, 0, 0};
}

// A patch on the side panel between (u0, v0) and (u1, v1), raised off it.
Mesh sidePatch(float u0, float u1, float v0, float v1, int side, float lift, float slant = 0, int across = 1) {
    std::vector<std::vector<Vec3>> rows;
    for (int k = 0; k <= 4; ++k) {
        float u = lerp(u0, u1, float(k) / 4.0f);
        std::vector<Vec3> row;
        for (int i = 0; i <= across; ++i) {
            float v = lerp(v0, v1, float(i) / float(across)) + slant * (u - u0);
            row.push_back(onPanel(u, v, side, lift));
        }
        rows.push_back(std::move(row));
    }
    Mesh m;
    addSheet(m, Mat4{}, rows, {float(side), 0, 0}, kWhite);
    return m;
}

void fairing(BikeBuilder& b) {
    Mesh nose, panels, belly;
    // Nose: rows along the bike, each an arc from low on the right over the top to the left.
    std::vector<std::vector<Vec3>> rows;
    for (int k = 0; k <= 5; ++k) {
        float z = lerp(-0.905f, -0.46f, float(k) / 5.0f);
        Section s = noseSection(z);
        std::vector<Vec3> row;
        for (int i = 0; i <= 12; ++i) row.push_back(sectionPoint(s, lerp(0.3f * kPi, 1.7f * kPi, float(i) / 12.0f)));
        rows.push_back(std::move(row));
    }
    addPanel(nose, Mat4{}, rows, {0, 1, 0}, 0.004f, kWhite);
    for (int side = -1; side <= 1; side += 2) {
        std::vector<std::vector<Vec3>> pr;
        for (int k = 0; k <= kPanelRows; ++k) {
            std::vector<Vec3> row;
            for (int i = 0; i <= kPanelCols; ++i)
                row.push_back(sidePoint(float(k) / kPanelRows, float(i) / kPanelCols, side));
            pr.push_back(std::move(row));
        }
        addPanel(panels, Mat4{}, pr, {float(side), 0, 0}, 0.004f, kWhite);
    }
    nose += panels;
    b.framePart("Fairing", "Paint", nose);
    // The belly pan closes the panels under the engine.
    std::vector<std::vector<Vec3>> br;
    for (int k = 0; k <= 4; ++k) {
        float z = lerp(-0.33f, 0.0f, float(k) / 4.0f);
        std::vector<Vec3> row;
        for (int i = 0; i <= 5; ++i) {
            float x = lerp(-0.17f, 0.17f, float(i) / 5.0f), q = x / 0.17f;
            row.push_back({x, 0.2f + 0.085f * q * q + 0.02f * float(k) / 4.0f, z});
        }
        br.push_back(std::move(row));
    }
    addPanel(belly, Mat4{}, br, {0, -1, 0}, 0.004f, kWhite);
    b.framePart("BellyPan", "PaintBlack", belly);
    // Vents, stripes and the race numbers on the panels.
    for (int side = -1; side <= 1; side += 2) {
        Mesh vent, stripe;
        for (int k = 0; k < 3; ++k)
            vent += sidePatch(0.18f + 0.12f * float(k), 0.26f + 0.12f * float(k), 0.42f, 0.62f, side, 0.004f, -0.2f, 2);
        stripe += sidePatch(0.0f, 0.95f, 0.2f, 0.24f, side, 0.003f, 0.25f);
        b.framePart(side > 0 ? "VentR" : "VentL", "Satin", vent);
        b.framePart(side > 0 ? "StripeR" : "StripeL", "PaintBlack", stripe);
        Mesh number = sidePatch(0.42f, 0.8f, 0.62f, 0.86f, side, 0.003f, 0, 3);
        b.framePart(side > 0 ? "NumberR" : "NumberL", "Decal", number);
    }
    // Slit LED eyes either side of the ram-air mouth.
    for (int side = -1; side <= 1; side += 2) {
        std::vector<std::vector<Vec3>> er;
        for (int k = 0; k <= 4; ++k) {
            float z = lerp(-0.86f, -0.74f, float(k) / 4.0f);
            Section s = noseSection(z);
            float a = kPi + float(side) * lerp(0.5f, 0.78f, float(k) / 4.0f);
            Vec3 p = sectionPoint(s, a), q = sectionPoint(s, a + float(side) * 0.09f);
            Vec3 out = normalize(p - s.centre).scale(0.003f);
            er.push_back({p + out, q + out});
        }
        Mesh eye;
        addSheet(eye, Mat4{}, er, {0, 0, -1}, kWhite);
        b.framePart(side > 0 ? "Headlight+1" : "Headlight-1", "Headlamp", eye);
    }
    Mesh mouth;
    addSweep(mouth, Mat4{}, {{0, 0.768f, -0.906f}, {0, 0.772f, -0.85f}}, {0.026f, 0.024f}, 10, kWhite, true, false);
    for (Vec3& p : mouth.pos) p.x *= 1.5f;
    b.framePart("RamAir", "Satin", mouth);
    // Carbon winglets: two stacked blades a side, each a cambered aerofoil swept back as it
    // reaches out of the nose, joined at their tips by an end plate.
    Mesh wings;
    for (int side = -1; side <= 1; side += 2) {
        float s = float(side);
        for (float y : {0.76f, 0.81f}) {
            std::vector<std::vector<Vec3>> blade;
            for (int k = 0; k <= 2; ++k) {
                float t = float(k) / 2.0f, chord = lerp(0.1f, 0.085f, t), thick = lerp(0.0055f, 0.0035f, t);
                Vec3 c{s * lerp(0.19f, 0.3f, t), y - 0.012f * t, -0.64f + 0.015f * t};
                std::vector<Vec3> ring;
                for (int i = 0; i < 8; ++i) {
                    // Round nose ahead, sharp trailing edge behind, a little camber.
                    float a = kTwoPi * float(i) / 8.0f, along = -std::cos(a), across = std::sin(a);
                    float z = chord * 0.5f * along,
                          h = thick * (1 - 0.55f * along) * across + 0.004f * (1 - along * along);
                    ring.push_back(c + Vec3{0, h - 0.06f * z, z});
                }
                blade.push_back(std::move(ring));
            }
            addRingLoft(wings, Mat4{}, blade, kWhite, true, true);
        }
        std::vector<std::vector<Vec3>> plate;
        for (int k = 0; k <= 2; ++k) {
            float z = lerp(-0.685f, -0.59f, float(k) / 2.0f);
            plate.push_back({{s * 0.302f, 0.748f - 0.01f * float(k), z},
                             {s * 0.304f, 0.79f, z},
                             {s * 0.302f, 0.83f - 0.008f * float(k), z}});
        }
        addPanel(wings, Mat4{}, plate, {s, 0, 0}, 0.003f, kWhite);
    }
    b.framePart("KitG_Winglets", "Carbon", wings);
    // The double-bubble screen rising off the nose.
    std::vector<std::vector<Vec3>> sr;
    for (int k = 0; k <= 5; ++k) {
        float t = float(k) / 5.0f;
        std::vector<Vec3> row;
        for (int i = 0; i <= 8; ++i) {
            float u = float(i) / 8.0f * 2 - 1;
            float w = lerp(0.15f, 0.1f, t);
            float bump = 0.03f * (1 - u * u) * std::sin(kPi * std::min(t * 1.2f, 1.0f));
            row.push_back({u * w, lerp(0.955f, 1.125f, t) + bump - 0.025f * u * u, lerp(-0.655f, -0.45f, t)});
        }
        sr.push_back(std::move(row));
    }
    Mesh screen;
    addSheet(screen, Mat4{}, sr, {0, 0.3f, -1}, kWhite);
    b.framePart("KitG_Screen", "Glass", screen);
    // Mirrors on the fairing's shoulders.
    for (int side = -1; side <= 1; side += 2) {
        float s = float(side);
        Mesh stalk, shell, glass;
        mirror(stalk, shell, glass, {s * 0.2f, 0.95f, -0.58f}, {s * 0.28f, 1.0f, -0.56f}, 0.12f, 0.055f);
        std::string tag = side > 0 ? "+1" : "-1";
        b.framePart("MirrorStalk" + tag, "Satin", stalk);
        b.framePart("Mirror" + tag, "Paint", shell);
        b.framePart("MirrorGlass" + tag, "Chrome", glass);
    }
}

void body(BikeBuilder& b) {
    Mesh tank = bodyLoft({{-0.48f, 0.99f, 0.86f, 0.1f},
                          {-0.4f, 1.02f, 0.8f, 0.16f},
                          {-0.28f, 1.03f, 0.78f, 0.185f},
                          {-0.16f, 1.0f, 0.78f, 0.165f},
                          {-0.04f, 0.95f, 0.79f, 0.13f},
                          {0.05f, 0.875f, 0.8f, 0.08f}},
                         3.0f, 0.6f, 0.6f, 16);
    b.framePart("KitG_Tank", "Paint", tank);
    const std::vector<Station> seatAt = {
        {0.03f, 0.85f, 0.8f, 0.08f}, {0.13f, 0.84f, 0.79f, 0.13f}, {0.26f, 0.836f, 0.79f, 0.14f}, {0.38f, 0.848f, 0.8f, 0.115f}, {0.44f, 0.862f, 0.81f, 0.08f}};
    b.framePart("KitG_Seat", Parts{{"Seat", bodyLoft(seatAt, 3.5f, 0.85f, 1.0f, 16)}, {"Satin", piping(bodySections(seatAt, 3.5f, 0.85f, 1.0f), 0.7f * kPi, 0.0035f)}});
    Mesh tail = bodyLoft({{0.02f, 0.8f, 0.64f, 0.09f},
                          {0.22f, 0.82f, 0.67f, 0.11f},
                          {0.42f, 0.875f, 0.72f, 0.14f},
                          {0.6f, 0.93f, 0.8f, 0.125f},
                          {0.76f, 0.955f, 0.88f, 0.09f},
                          {0.89f, 0.968f, 0.91f, 0.045f}},
                         3.2f, 0.75f, 0.85f, 14);
    b.framePart("KitG_Tail", "Paint", tail);
    // Under the tail the silencer box ends in the brake light, between the twin oval outlets;
    // a strip of light tops the tail's point. A pipe from the engine feeds the box.
    Mesh lamp, box, tips, link;
    addRoundedBox(lamp, translation({0, 0.86f, 0.786f}), {0.026f, 0.016f, 0.006f}, 0.8f, 8);
    addRoundedBox(lamp, translation({0, 0.94f, 0.895f}).mul(rotationX(-0.5f)), {0.035f, 0.007f, 0.01f}, 0.8f, 8);
    b.framePart("KitG_TailLight", "BrakeLight", lamp);
    box += bodyLoft({{0.44f, 0.87f, 0.79f, 0.08f}, {0.6f, 0.89f, 0.8f, 0.1f}, {0.74f, 0.9f, 0.82f, 0.1f}, {0.78f, 0.895f, 0.83f, 0.09f}}, 4, 1, 1, 14);
    for (int side = -1; side <= 1; side += 2) {
        Mat4 can = exhaustFrame({0.065f * float(side), 0.8614f, 0.8849f}, -0.14f, 0, 0.11f);
        tips += placed(silencer({{0.0f, 0.028f, 0.02f}, {0.09f, 0.032f, 0.022f}, {0.1f, 0.03f, 0.02f}}, 2.5f, 12), can);
    }
    link += pipe({{0.05f, 0.2f, -0.05f}, {0.07f, 0.24f, 0.1f}, {0.05f, 0.5f, 0.16f}, {0.03f, 0.7f, 0.3f}, {0.0f, 0.8f, 0.48f}}, 0.028f);
    b.framePart("KitG_Exhaust", Parts{{"Satin", box}, {"Metal", tips}, {"Metal", link}});
}

void chassis(BikeBuilder& b) {
    // Aluminium twin spars from the steering head round the engine to the pivot.
    Mesh spars, engine, covers;
    headTube(spars, b, 0.78f, 0.99f, 0.038f);
    for (int side = -1; side <= 1; side += 2) {
        float s = float(side);
        std::vector<Vec3> path = smoothPath({{s * 0.05f, 0.92f, -0.44f}, {s * 0.135f, 0.85f, -0.28f}, {s * 0.145f, 0.74f, -0.06f}, {s * 0.13f, 0.56f, 0.09f},
                                             {s * 0.13f, 0.43f, 0.13f}},
                                            2);
        std::vector<Section> secs;
        for (size_t k = 0; k < path.size(); ++k) {
            Vec3 d = normalize(path[std::min(k + 1, path.size() - 1)] - path[k ? k - 1 : 0]);
            Section q;
            q.centre = path[k];
            q.halfWidth = 0.02f;
            q.top = q.bottom = 0.045f;
            q.power = 5;
            q.up = normalize(cross({1, 0, 0}, d));
            if (q.up.y < 0) q.up = -q.up;
            secs.push_back(q);
        }
        addSectionLoft(spars, Mat4{}, secs, 8, kWhite, true, true);
    }
    b.framePart("KitG_Frame", "Metal", spars);
    // The in-line four under the fairing: the cases and covers show under the belly pan's edge.
    addRoundedBox(engine, translation({0, 0.3f, -0.1f}), {0.15f, 0.11f, 0.17f}, 0.8f, 8);
    addRevolveX(covers, translation({0.135f, 0.3f, -0.06f}),
                {{0.0f, 0.085f}, {0.022f, 0.08f}, {0.03f, 0.05f}, {0.03f, 0.0f}}, 16);
    b.framePart("KitG_Engine", Parts{{"Satin", engine}, {"Cast", covers}});
    ForkStyle f{.spread = 0.105f, .top = 0.985f, .bottomClamp = 0.82f, .sliderTop = 0.5f, .tubeR = 0.024f, .sliderR = 0.033f, .upsideDown = true,
                .tubeMaterial = "Gold", .sliderMaterial = "Satin", .clampMaterial = "Cast"};
    buildFork(b, "KitG_", f, kSharedFrame.axleF);
    // Clip-ons from the fork tops out to the grips; a small display in the fairing.
    Mesh bars = clipOns(b, 1.0f, f.spread);
    b.steerPart("KitG_Bars", "Satin", bars);
    Mesh dash, face;
    addRoundedBox(dash, translation({0, 0.985f, -0.56f}).mul(rotationX(-0.9f)), {0.07f, 0.045f, 0.015f}, 0.8f, 8);
    addQuad(face, {-0.06f, 0.955f, -0.541f}, {0.06f, 0.955f, -0.541f}, {0.06f, 1.012f, -0.573f}, {-0.06f, 1.012f, -0.573f}, kWhite);
    b.framePart("KitG_Dash", Parts{{"Satin", dash}, {"Display", face}});
}

}  // namespace

void buildHyperbike(BikeBuilder& b) {
    fairing(b);
    body(b);
    chassis(b);
}
