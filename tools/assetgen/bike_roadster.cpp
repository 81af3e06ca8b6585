// The 'S' bike, "DAZO 960 S": a V-twin roadster on its own parts. A trellis frame in the accent
// colour over an air-cooled L-twin, the bulging tank, a single-sided swing arm that leaves the
// rear wheel bare on the right, a stubby silencer low on the right, flat bars on risers and the
// twin projectors in a small nacelle that turns with the bars.
#include "tools/assetgen/bike_parts.h"
#include "tools/assetgen/bike_variants.h"

#include <cmath>

namespace {

const BikeGeometry& kS = kRoadsterFrame;

// The twin's two cylinders: the front one 15 degrees above level, the rear one 90 degrees on.
struct TwinLayout {
    Vec3 crank{0, 0.34f, -0.09f};
    Vec3 front = normalize({0, 0.342f, -0.94f});
    Vec3 rear = normalize({0, 0.94f, 0.342f});
};

// A cylinder of the twin along `axis` from the crankcase: finned barrel, head with its fins.
void cylinder(Mesh& barrels, Mesh& heads, const Vec3& base, const Vec3& axis) {
    Mat4 at = translation(base).mul(alignY(axis));
    barrels += placed(finnedBarrel(0.082f, 0.16f, 4, 3), at);
    heads += placed(finnedBarrel(0.09f, 0.055f, 1, 3), at.mul(translation({0, 0.16f, 0})));
    addRoundedBox(heads, at.mul(translation({0, 0.245f, 0})), {0.075f, 0.03f, 0.07f}, 0.8f, 8);
}

void engine(BikeBuilder& b) {
    TwinLayout L;
    Mesh cases, barrels, heads, covers, belts;
    // Crankcase and sump, the clutch cover on the right, the alternator cover on the left.
    addRoundedBox(cases, translation(L.crank + Vec3{0, -0.02f, 0.03f}), {0.125f, 0.13f, 0.17f}, 0.8f, 8);
    addRoundedBox(cases, translation(L.crank + Vec3{0, -0.14f, -0.02f}), {0.095f, 0.04f, 0.13f}, 0.8f, 8);
    addRevolveX(covers, translation(L.crank + Vec3{0.125f, -0.01f, 0.07f}), {{0.0f, 0.105f}, {0.03f, 0.095f}, {0.038f, 0.0f}}, 12);
    addRevolveX(covers, translation(L.crank + Vec3{-0.125f, 0.0f, -0.04f}), {{0.0f, 0.09f}, {-0.03f, 0.085f}, {-0.042f, 0.0f}}, 12);
    cylinder(barrels, heads, L.crank + L.front.scale(0.1f), L.front);
    cylinder(barrels, heads, L.crank + L.rear.scale(0.1f), L.rear);
    // Cam-belt covers up the right of both cylinders, in the accent colour.
    for (const Vec3& axis : {L.front, L.rear}) {
        Mat4 at = translation(L.crank + axis.scale(0.21f) + Vec3{0.095f, 0, 0}).mul(alignY(axis));
        addRoundedBox(belts, at.mul(translation({0, 0, 0.025f})), {0.016f, 0.13f, 0.04f}, 0.9f, 8);
    }
    b.framePart("KitS_Engine", Parts{{"Cast", cases}, {"Satin", barrels}, {"Metal", heads}, {"Chrome", covers}});
    b.framePart("KitS_AccentBelts", "PaintBlack", belts);
    // Headers from both heads under the engine to the stubby silencer low on the right.
    const Vec3 tip{0.2165f, 0.422f, 0.661f};
    const float pitch = -0.493f, len = 0.27f;
    Mat4 can = exhaustFrame(tip, pitch, 0, len);
    Vec3 start = can.transformPoint({0, 0, 0});
    Mesh pipes, body, end;
    Vec3 frontPort = L.crank + L.front.scale(0.3f) + Vec3{0.02f, -0.06f, 0};
    Vec3 rearPort = L.crank + L.rear.scale(0.3f) + Vec3{0.04f, 0, 0.07f};
    pipes += pipe({frontPort, frontPort + Vec3{0.02f, -0.16f, 0.03f}, {0.06f, 0.13f, -0.2f}, {0.1f, 0.14f, 0.05f}, {0.16f, 0.2f, 0.25f},
                   start + Vec3{0, 0, 0.01f}},
                  0.021f);
    pipes += pipe({rearPort, rearPort + Vec3{0.05f, -0.02f, 0.08f}, {0.14f, 0.45f, 0.2f}, {0.17f, 0.3f, 0.3f}, start + Vec3{0, 0.02f, 0.03f}},
                  0.021f);
    body += placed(silencer({{0.0f, 0.035f, 0.04f}, {0.03f, 0.052f, 0.062f}, {0.22f, 0.056f, 0.066f}, {0.255f, 0.05f, 0.058f}, {len, 0.04f, 0.045f}},
                            3.0f, 14),
                   can);
    end += placed(silencer({{len - 0.005f, 0.032f, 0.032f}, {len + 0.012f, 0.03f, 0.03f}}, 2, 10), can);
    b.framePart("KitS_Exhaust", Parts{{"Chrome", pipes}, {"Satin", body}, {"Metal", end}});
}

void frame(BikeBuilder& b) {
    // The trellis: straight tubes welded into triangles from the steering head to the
    // swing-arm plates, with the seat's subframe behind.
    Mesh tubes, plates;
    Vec3 headTop = b.onSteerAxis(1.0f), headBottom = b.onSteerAxis(0.8f);
    headTube(tubes, b, 0.8f, 1.0f, 0.034f);
    Vec3 t2{0.115f, 0.8f, 0.02f};
    trellis(tubes, headTop + Vec3{0.03f, -0.01f, 0.02f}, headBottom + Vec3{0.035f, 0.02f, 0.01f}, {0.1f, 0.9f, -0.2f}, t2, {0.11f, 0.66f, -0.28f},
            {0.12f, 0.6f, -0.05f}, {0.115f, 0.5f, 0.1f}, 0.013f);
    for (int side = -1; side <= 1; side += 2) {
        float s = float(side);
        // Subframe under the seat.
        Vec3 s0{t2.x * s, t2.y, t2.z}, s1{0.085f * s, 0.78f, 0.5f}, s2{0.06f * s, 0.8f, 0.72f}, u0{0.11f * s, 0.55f, 0.15f};
        for (const auto& seg : {std::pair{s0, s1}, {s1, s2}, {u0, s1}}) strut(tubes, seg.first, seg.second, 0.011f, 6);
        addRoundedBox(plates, translation({0.118f * s, 0.47f, 0.12f}), {0.012f, 0.08f, 0.06f}, 0.9f, 8);
    }
    b.framePart("KitS_AccentFrame", "PaintBlack", tubes);
    b.framePart("KitS_FramePlates", "Cast", plates);
}

void bodywork(BikeBuilder& b) {
    // The tank: high and round at the front, sloping into the seat, recessed for the knees.
    std::vector<Section> tank;
    const float z[] = {-0.47f, -0.42f, -0.33f, -0.22f, -0.1f, 0.0f, 0.07f};
    const float top[] = {0.99f, 1.035f, 1.055f, 1.04f, 0.98f, 0.9f, 0.82f};
    const float bot[] = {0.86f, 0.8f, 0.77f, 0.76f, 0.755f, 0.75f, 0.76f};
    const float half[] = {0.06f, 0.125f, 0.165f, 0.17f, 0.15f, 0.115f, 0.07f};
    for (int k = 0; k < 7; ++k) {
        Section s;
        s.centre = {0, (top[k] + bot[k]) * 0.5f + 0.02f, z[k]};
        s.top = top[k] - s.centre.y;
        s.bottom = s.centre.y - bot[k];
        s.halfWidth = half[k];
        s.topWidth = 0.55f;
        s.bottomWidth = 0.62f;
        s.power = 2.3f;
        tank.push_back(s);
    }
    Mesh tankMesh, cap;
    addSectionLoft(tankMesh, Mat4{}, tank, 18, kWhite, true, true);
    addCylinder(cap, translation({0, 1.05f, -0.31f}).mul(rotationX(0.1f)), 0.035f, 0.035f, 0.012f, 12, kWhite);
    b.framePart("KitS_Tank", Parts{{"Paint", tankMesh}, {"Metal", cap}});

    // The seat, dished for the rider, with a seam round its edge; the pillion pad behind.
    std::vector<Section> seat;
    const float sz[] = {0.04f, 0.1f, 0.2f, 0.32f, 0.44f, 0.52f};
    const float sTop[] = {0.8f, 0.78f, kS.seat, kS.seat + 0.01f, 0.815f, 0.83f};
    const float sHalf[] = {0.07f, 0.12f, 0.15f, 0.14f, 0.11f, 0.08f};
    for (int k = 0; k < 6; ++k) {
        Section s;
        s.centre = {0, sTop[k] - 0.035f, sz[k]};
        s.top = 0.035f;
        s.bottom = 0.045f;
        s.halfWidth = sHalf[k];
        s.power = 3.5f;
        s.topWidth = 0.85f;
        seat.push_back(s);
    }
    Mesh seatMesh;
    addSectionLoft(seatMesh, Mat4{}, seat, 14, kWhite, true, true);
    b.framePart("KitS_Seat", Parts{{"Seat", seatMesh}, {"Satin", piping(seat, kPi * 0.66f, 0.004f)}});

    // The tail: a short wedge rising to a point over the tail light.
    std::vector<Section> tail;
    const float tz[] = {0.42f, 0.55f, 0.68f, 0.78f, 0.83f};
    const float tTop[] = {0.83f, 0.86f, 0.88f, 0.89f, 0.888f};
    const float tBot[] = {0.74f, 0.76f, 0.79f, 0.82f, 0.84f};
    const float tHalf[] = {0.12f, 0.105f, 0.085f, 0.06f, 0.045f};
    for (int k = 0; k < 5; ++k) {
        Section s;
        s.centre = {0, (tTop[k] + tBot[k]) * 0.5f, tz[k]};
        s.top = tTop[k] - s.centre.y;
        s.bottom = s.centre.y - tBot[k];
        s.halfWidth = tHalf[k];
        s.power = 3.0f;
        s.topWidth = 0.8f;
        tail.push_back(s);
    }
    Mesh tailMesh;
    addSectionLoft(tailMesh, Mat4{}, tail, 16, kWhite, true, true);
    b.framePart("KitS_Tail", "Paint", tailMesh);
    Mesh lamp, plate;
    // The light's back face stands just ahead of the rig's brake-light point, so its glow shows.
    addRoundedBox(lamp, translation({0, 0.859f, 0.826f}), {0.045f, 0.016f, 0.008f}, 0.8f, 8);
    addRoundedBox(plate, translation({0, 0.66f, 0.86f}).mul(rotationX(-0.35f)), {0.085f, 0.06f, 0.004f}, 0.5f, 8);
    addBox(plate, translation({0, 0.76f, 0.8f}).mul(rotationX(0.6f)), {0.02f, 0.08f, 0.004f}, kWhite);
    b.framePart("KitS_TailLight", "BrakeLight", lamp);
    b.framePart("KitS_Plate", "Satin", plate);
    for (int side = -1; side <= 1; side += 2) {
        Mesh sig;
        Vec3 at{0.1f * float(side), 0.8f, 0.8f};
        addCylinder(sig, translation(at - Vec3{0.04f * float(side), 0, 0}).mul(rotationZ(-float(side) * kPi / 2)), 0.006f, 0.006f, 0.04f, 6, kWhite);
        addEllipsoid(sig, translation(at), {0.014f, 0.012f, 0.018f}, 8, 5, kWhite);
        b.framePart(side < 0 ? "KitS_SignalL" : "KitS_SignalR", side < 0 ? "SignalL" : "SignalR", sig);
    }
    // A short fly screen over the lamps, and the shock under the seat.
    Mesh shockBody, spring;
    shock(shockBody, spring, {0, 0.7f, 0.18f}, {0, 0.42f, 0.3f}, 0.03f, false);
    b.framePart("KitS_Shock", Parts{{"Satin", shockBody}, {"Gold", spring}});
}

void front(BikeBuilder& b) {
    ForkStyle f{.spread = 0.1f, .top = 1.0f, .bottomClamp = 0.83f, .sliderTop = 0.56f, .tubeR = 0.025f, .sliderR = 0.032f, .upsideDown = true,
                .tubeMaterial = "Chrome", .sliderMaterial = "Satin", .clampMaterial = "Cast"};
    buildFork(b, "KitS_", f, kS.axleF);
    // Flat bar on risers above the top clamp.
    Vec3 g = kS.gripR;
    Mesh bar, risers;
    bar += handlebar({{0.03f, 1.045f, -0.392f}, {0.17f, 1.04f, -0.385f}, {0.26f, 1.02f, -0.37f}, {g.x + 0.06f, g.y, g.z}}, 0.0125f);
    for (float x : {-0.055f, 0.055f}) addCylinder(risers, translation({x, 1.01f, -0.392f}).mul(rotationX(0.44f)), 0.016f, 0.016f, 0.04f, 10, kWhite);
    b.steerPart("KitS_Bar", Parts{{"Satin", bar}, {"Cast", risers}});
    // The twin projectors in their nacelle, with a small fly screen.
    Mesh shell, lenses, rings, screen;
    Vec3 c{0, 0.804f, -0.66f};
    std::vector<Section> nac;
    const float nz[] = {-0.03f, -0.005f, 0.05f, 0.1f};
    const float nh[] = {0.1f, 0.11f, 0.1f, 0.07f};
    const float nv[] = {0.05f, 0.058f, 0.055f, 0.04f};
    for (int k = 0; k < 4; ++k) {
        Section s;
        s.centre = c + Vec3{0, 0, nz[k]};
        s.halfWidth = nh[k];
        s.top = nv[k];
        s.bottom = nv[k] * 0.9f;
        s.power = 3;
        s.bottomWidth = 0.8f;
        nac.push_back(s);
    }
    addSectionLoft(shell, Mat4{}, nac, 12, kWhite, true, true);
    for (float x : {-0.046f, 0.046f}) {
        Mesh housing, lens;
        roundLamp(housing, lens, 0.036f, 0.02f, 10);
        rings += placed(housing, translation(c + Vec3{x, 0, -0.034f}));
        lenses += placed(lens, translation(c + Vec3{x, 0, -0.034f}));
    }
    std::vector<std::vector<Vec3>> rows;
    for (int k = 0; k <= 3; ++k) {
        float t = float(k) / 3.0f;
        std::vector<Vec3> row;
        for (int i = 0; i <= 4; ++i) {
            float u = float(i) / 4.0f * 2 - 1;
            row.push_back(c + Vec3{u * (0.075f - 0.02f * t), 0.045f + 0.045f * t - 0.01f * u * u, -0.01f + 0.06f * t});
        }
        rows.push_back(row);
    }
    addSheet(screen, Mat4{}, rows, {0, 0.4f, -1}, kWhite);
    b.steerPart("KitS_Lamp", Parts{{"Satin", shell}, {"Chrome", rings}, {"Headlamp", lenses}, {"Satin", screen}});
    // Mirrors on stalks from the perches.
    Mesh stalks, shells, glass;
    for (int side = -1; side <= 1; side += 2) {
        float s = float(side);
        mirror(stalks, shells, glass, {0.23f * s, 1.03f, -0.39f}, {0.31f * s, 1.14f, -0.42f}, 0.1f, 0.05f);
    }
    b.steerPart("KitS_Mirrors", Parts{{"Satin", stalks}, {"Satin", shells}, {"Chrome", glass}});
    // The fender hugs the tyre and rides with it.
    Mesh fender = wheelFender(kS.axleF, kS.tyreF + 0.02f, 0.35f, 2.05f, 0.065f, 0.018f);
    b.forkPart("KitS_Fender", Parts{{"Paint", fender}});
}

void rear(BikeBuilder& b) {
    // The single-sided arm on the left: a deep cast beam from the pivot to the axle's hub.
    Vec3 pivot{-0.12f, kSwingPivot.y, kSwingPivot.z}, axle{-0.13f, kS.axleR.y, kS.axleR.z};
    std::vector<Section> arm;
    for (int k = 0; k <= 5; ++k) {
        float t = float(k) / 5.0f;
        Section s;
        s.centre = Vec3::lerp(pivot, axle, t) + Vec3{0, 0.03f * std::sin(kPi * t), 0};
        s.halfWidth = 0.022f;
        s.top = s.bottom = lerp(0.055f, 0.045f, t);
        s.power = 4;
        Vec3 d = normalize(axle - pivot);
        s.up = normalize(cross({1, 0, 0}, d));
        if (s.up.y < 0) s.up = -s.up;
        arm.push_back(s);
    }
    Mesh beam, hubMesh, chain, tubeAcross;
    addSectionLoft(beam, Mat4{}, arm, 12, kWhite, true, true);
    addRevolveX(hubMesh, translation(axle), {{-0.03f, 0.0f}, {-0.03f, 0.06f}, {0.0f, 0.075f}, {0.03f, 0.075f}, {0.03f, 0.03f}}, 18);
    addCylinder(tubeAcross, translation({-0.14f, kSwingPivot.y, kSwingPivot.z}).mul(rotationZ(-kPi / 2)), 0.03f, 0.03f, 0.26f, 12, kWhite);
    Vec3 sprocketF{-0.1f, 0.405f, 0.06f};
    for (float dy : {0.045f, -0.045f}) {
        Vec3 a = sprocketF + Vec3{0, dy, 0}, c = kS.axleR + Vec3{-0.1f, dy > 0 ? 0.12f : -0.12f, 0};
        Vec3 d = c - a;
        addBox(chain, translation(Vec3::lerp(a, c, 0.5f)).mul(alignY(d)), {0.009f, d.length() * 0.5f, 0.005f}, kWhite);
    }
    b.swingPart("KitS_Swingarm", Parts{{"Cast", beam}, {"Metal", hubMesh}, {"Cast", tubeAcross}, {"Satin", chain}});
    // The rear wheel's centre nut, bare on the right.
    Mesh nut;
    addRevolveX(nut, Mat4{}, {{0.06f, 0.05f}, {0.075f, 0.045f}, {0.085f, 0.03f}, {0.095f, 0.018f}, {0.1f, 0.0f}}, 12);
    b.part("KitS_HubNutR", b.wheelR, "Chrome", nut);
}

}  // namespace

void buildRoadster(BikeBuilder& b) {
    frame(b);
    engine(b);
    bodywork(b);
    front(b);
    rear(b);
}
