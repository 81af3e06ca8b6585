// The 'C' bike, "Ton-Up 900": a cafe racer. A chrome headlamp bucket and twin clocks on a
// conventional fork, clip-ons clamped below the top yoke, a long teardrop tank with knee pads,
// a flat brown seat ending in a humped cowl with roundels, an air-cooled parallel twin with
// polished covers, carburettor bell mouths, and chrome pipes into a reverse-cone megaphone.
#include "tools/assetgen/bike_parts.h"
#include "tools/assetgen/bike_variants.h"

#include <cmath>

namespace {

const BikeGeometry& kF = kSharedFrame;

void engine(BikeBuilder& b) {
    Mesh cases, block, head, covers, carbs, bells;
    addRoundedBox(cases, translation({0, 0.3f, -0.1f}), {0.15f, 0.12f, 0.16f}, 0.85f, 8);
    addRoundedBox(cases, translation({0, 0.3f, 0.07f}), {0.1f, 0.1f, 0.07f}, 0.85f, 8);
    Mat4 at = translation({0, 0.41f, -0.15f}).mul(rotationX(-0.17f));
    block += placed(finnedBarrel(0.14f, 0.14f, 4, 6, 0.55f), at);
    head += placed(finnedBarrel(0.145f, 0.05f, 1, 6, 0.6f), at.mul(translation({0, 0.14f, 0})));
    addRoundedBox(covers, at.mul(translation({0, 0.225f, 0})), {0.12f, 0.022f, 0.06f}, 0.8f, 8);
    addRevolveX(covers, translation({0.15f, 0.3f, -0.06f}), {{0.0f, 0.1f}, {0.026f, 0.09f}, {0.033f, 0.0f}}, 14);
    addRevolveX(covers, translation({-0.15f, 0.31f, -0.14f}), {{0.0f, 0.085f}, {-0.024f, 0.08f}, {-0.032f, 0.0f}}, 14);
    // Twin carburettors behind the head with polished bell mouths.
    for (int side = -1; side <= 1; side += 2) {
        float x = 0.065f * float(side);
        Mat4 c = translation({x, 0.57f, -0.03f}).mul(rotationX(kPi / 2 - 0.25f));
        addCylinder(carbs, c, 0.026f, 0.026f, 0.08f, 8, kWhite, false);
        addRevolveX(bells, c.mul(translation({0, 0.08f, 0})).mul(rotationZ(kPi / 2)),
                    {{0.0f, 0.024f}, {-0.025f, 0.028f}, {-0.045f, 0.042f}}, 10);
    }
    b.framePart("KitC_Engine", Parts{{"Cast", cases}, {"Metal", block}, {"Metal", head}, {"Chrome", covers}, {"Satin", carbs}, {"Chrome", bells}});
    // Both headers drop in front of the cases, meet under them and run up the right side to
    // the megaphone.
    const Vec3 tip{0.192f, 0.592f, 0.672f};
    Mat4 can = exhaustFrame(tip, -0.529f, 0.117f, 0.26f);
    Vec3 start = can.transformPoint({0, 0, 0});
    Mesh pipes, mega;
    for (int side = -1; side <= 1; side += 2) {
        float x = 0.065f * float(side);
        Vec3 port{x, 0.54f, -0.25f};
        pipes += pipe({port, {x * 1.2f, 0.42f, -0.33f}, {x * 0.8f + 0.03f, 0.2f, -0.3f}, {0.09f, 0.15f, -0.08f}, {0.14f, 0.22f, 0.15f},
                       {0.15f, 0.33f, 0.3f}, start + Vec3{0, 0, 0.005f}},
                      0.02f);
    }
    mega += placed(silencer({{0.0f, 0.03f, 0.03f}, {0.05f, 0.034f, 0.034f}, {0.22f, 0.052f, 0.052f}, {0.26f, 0.056f, 0.056f}}, 2, 14), can);
    b.framePart("KitC_Exhaust", Parts{{"Chrome", pipes}, {"Chrome", mega}});
}

void frame(BikeBuilder& b) {
    Mesh tubes;
    Vec3 headTop = b.onSteerAxis(1.02f), headBottom = b.onSteerAxis(0.8f);
    headTube(tubes, b, 0.8f, 1.02f, 0.034f);
    tubes += rail({headTop + Vec3{0, -0.02f, 0.02f}, {0, 0.92f, -0.12f}}, 0.02f, 6);
    for (int side = -1; side <= 1; side += 2) {
        float s = float(side);
        // The cradle: down in front of the engine, under it, up behind it to the seat rails.
        tubes += rail({headBottom + Vec3{0.03f * s, 0.02f, 0.0f}, {0.08f * s, 0.5f, -0.38f}, {0.09f * s, 0.17f, -0.3f}, {0.09f * s, 0.14f, 0.0f},
                       {0.11f * s, 0.26f, 0.13f}, {0.11f * s, 0.55f, 0.12f}, {0.09f * s, 0.84f, 0.08f}},
                      0.015f, 7);
        tubes += rail({{0, 0.92f, -0.12f}, {0.09f * s, 0.84f, 0.08f}, {0.1f * s, 0.81f, 0.62f}, {0.06f * s, 0.84f, 0.74f}, {0, 0.845f, 0.75f}}, 0.014f, 6);
        strut(tubes, {0.11f * s, 0.55f, 0.12f}, {0.1f * s, 0.81f, 0.45f}, 0.011f, 6);
    }
    b.framePart("KitC_Frame", "Satin", tubes);
    // Twin shocks from the swing arm to the seat rails.
    Mesh bodies, springs;
    for (int side = -1; side <= 1; side += 2) shock(bodies, springs, {0.125f * float(side), 0.8f, 0.47f}, {0.15f * float(side), 0.36f, 0.6f}, 0.028f);
    b.framePart("KitC_Shocks", Parts{{"Chrome", bodies}, {"Chrome", springs}});
}

void body(BikeBuilder& b) {
    Mesh tank = bodyLoft({{-0.48f, 0.99f, 0.87f, 0.07f},
                          {-0.41f, 1.03f, 0.81f, 0.13f},
                          {-0.28f, 1.05f, 0.79f, 0.16f},
                          {-0.14f, 1.04f, 0.79f, 0.155f},
                          {-0.02f, 0.99f, 0.8f, 0.125f},
                          {0.05f, 0.93f, 0.83f, 0.07f}},
                         2.3f, 0.72f, 0.72f, 16);
    Mesh cap, pads;
    addRevolveX(cap, translation({0, 1.05f, -0.3f}).mul(rotationZ(kPi / 2)), {{-0.012f, 0.0f}, {-0.012f, 0.036f}, {0.0f, 0.04f}, {0.004f, 0.0f}}, 14);
    for (int side = -1; side <= 1; side += 2) {
        Mat4 at = translation({0.147f * float(side), 0.885f, -0.13f}).mul(rotationZ(float(side) * 0.3f));
        addRoundedBox(pads, at, {0.006f, 0.04f, 0.06f}, 0.9f, 8);
    }
    b.framePart("KitC_Tank", Parts{{"Paint", tank}, {"Chrome", cap}});
    b.framePart("KitC_KneePads", "Rubber", pads);
    // The flat seat with a piped edge, then the cowl's hump.
    const std::vector<Station> seatAt = {{0.03f, 0.85f, 0.8f, 0.09f}, {0.12f, 0.84f, 0.79f, 0.125f}, {0.26f, 0.836f, 0.79f, 0.13f}, {0.42f, 0.84f, 0.8f, 0.12f}};
    b.framePart("KitC_Seat", Parts{{"SeatTan", bodyLoft(seatAt, 4.5f, 0.9f, 1.0f, 16)}, {"Satin", piping(bodySections(seatAt, 4.5f, 0.9f, 1.0f), 0.7f * kPi, 0.004f)}});
    const std::vector<Station> cowlAt = {{0.4f, 0.86f, 0.8f, 0.125f},
                                         {0.48f, 0.93f, 0.8f, 0.13f},
                                         {0.58f, 0.965f, 0.81f, 0.125f},
                                         {0.68f, 0.955f, 0.82f, 0.11f},
                                         {0.74f, 0.93f, 0.83f, 0.09f}};
    const std::vector<Section> cowlSecs = bodySections(cowlAt, 2.6f, 0.8f, 1.0f);
    b.framePart("KitC_Cowl", "Paint", bodyLoft(cowlAt, 2.6f, 0.8f, 1.0f, 16));
    // The cowl's flank at height y and station z, from its sections (between them the loft
    // runs straight).
    auto cowlX = [&](float y, float z) {
        size_t k = 0;
        while (k + 2 < cowlSecs.size() && z > cowlSecs[k + 1].centre.z) ++k;
        const Section &p = cowlSecs[k], &q = cowlSecs[k + 1];
        float t = clamp((z - p.centre.z) / (q.centre.z - p.centre.z), 0, 1);
        auto at = [&](const Section& c) {
            float up = (y - c.centre.y) / (y > c.centre.y ? c.top : c.bottom);
            float a = std::fabs(clamp(up, -1, 1));
            float wf = lerp(1, up > 0 ? c.topWidth : c.bottomWidth, a);
            return c.halfWidth * wf * std::pow(1 - std::pow(a, c.power), 1 / c.power);
        };
        return lerp(at(p), at(q), t);
    };
    // The white roundels lie on the cowl's flanks, following their curve.
    Mesh roundels;
    for (int side = -1; side <= 1; side += 2) {
        float s = float(side);
        std::vector<std::vector<Vec3>> rings;
        for (float r : {0.0f, 0.026f, 0.05f}) {
            std::vector<Vec3> ring;
            for (int i = 0; i <= 12; ++i) {
                float a = kTwoPi * float(i) / 12.0f, y = 0.885f + r * std::cos(a), z = 0.6f + r * std::sin(a);
                ring.push_back({s * (cowlX(y, z) + 0.002f), y, z});
            }
            rings.push_back(std::move(ring));
        }
        addSheet(roundels, Mat4{}, rings, {s, 0, 0}, kWhite);
    }
    b.framePart("KitC_Roundels", "Decal", roundels);
    Mesh lamp, bracket;
    addRevolveX(lamp, translation({0, 0.86f, 0.785f}).mul(rotationY(-kPi / 2)), {{-0.02f, 0.0f}, {-0.02f, 0.03f}, {0.0f, 0.032f}, {0.006f, 0.0f}}, 12);
    strut(bracket, {0, 0.84f, 0.72f}, {0, 0.86f, 0.77f}, 0.008f, 6);
    b.framePart("KitC_TailLight", Parts{{"BrakeLight", lamp}, {"Satin", bracket}});
}

void front(BikeBuilder& b) {
    ForkStyle f{.spread = 0.1f, .top = 1.07f, .bottomClamp = 0.86f, .sliderTop = 0.6f, .tubeR = 0.021f, .sliderR = 0.031f, .upsideDown = false,
                .tubeMaterial = "Chrome", .sliderMaterial = "Metal", .clampMaterial = "Cast"};
    buildFork(b, "KitC_", f, kF.axleF);
    // Clip-ons clamped round the fork tubes under the top yoke.
    Mesh clips = clipOns(b, 1.035f, f.spread);
    b.steerPart("KitC_ClipOnBars", "Satin", clips);
    // The chrome bucket, its ring and lens, on ears off the fork tubes.
    Vec3 c{0, 0.87f, -0.63f};
    Mesh bucket, lens, ears, clocks, faces;
    roundLamp(bucket, lens, 0.088f, 0.11f);
    bucket = placed(bucket, translation(c));
    lens = placed(lens, translation(c));
    addTorus(bucket, translation(c + Vec3{0, 0, -0.012f}), 0.084f, 0.008f, 18, 4, kWhite);
    for (int side = -1; side <= 1; side += 2) {
        Vec3 tube = b.onSteerAxis(0.9f) + Vec3{0.1f * float(side), 0, -0.03f};
        strut(ears, tube, c + Vec3{0.085f * float(side), 0, 0.04f}, 0.012f, 6);
    }
    b.steerPart("KitC_Bucket", Parts{{"Chrome", bucket}, {"Satin", ears}});
    b.steerPart("KitC_Lens", "Headlamp", lens);
    // Twin round clocks on the top yoke, facing the rider.
    for (int side = -1; side <= 1; side += 2) {
        Mat4 at = translation(b.onSteerAxis(1.1f) + Vec3{0.06f * float(side), 0, 0.0f}).mul(rotationX(-0.9f));
        addRevolveX(clocks, at.mul(rotationY(kPi / 2)), {{-0.03f, 0.0f}, {-0.03f, 0.03f}, {0.0f, 0.045f}, {0.01f, 0.045f}}, 12);
        Section fsec;
        fsec.halfWidth = fsec.top = fsec.bottom = 0.04f;
        fsec.up = {0, 0, 1};
        fsec.centre = {0, 0.008f, 0};
        Section dot = fsec;
        dot.halfWidth = dot.top = dot.bottom = 0.001f;
        dot.centre = {0, 0.009f, 0};
        addSectionLoft(faces, at.mul(rotationX(-kPi / 2)), {fsec, dot}, 14, kWhite);
    }
    b.steerPart("KitC_Clocks", Parts{{"Chrome", clocks}, {"Decal", faces}});
    // Round mirrors on the bar ends.
    Mesh stalks, shells, glass;
    for (int side = -1; side <= 1; side += 2) {
        float s = float(side);
        Vec3 end{s * (kF.gripR.x + 0.09f), kF.gripR.y, kF.gripR.z};
        mirror(stalks, shells, glass, end, end + Vec3{s * 0.07f, 0.035f, 0.005f}, 0.075f, 0.075f);
    }
    b.steerPart("KitC_Mirrors", Parts{{"Satin", stalks}, {"Chrome", shells}, {"Chrome", glass}});
}

}  // namespace

void buildCafeRacer(BikeBuilder& b) {
    engine(b);
    frame(b);
    body(b);
    front(b);
}
