// The 'N' bike, "Ravir 1290": a naked streetfighter. The black trellis and the liquid-cooled V-twin
// stand in the open behind a radiator flanked by the tank's shrouds; a round LED pod in the
// accent colour sits high on the fork, a wide flat bar on risers, a short kicked-up tail and a
// stubby silencer over the swing arm.
#include "tools/assetgen/bike_parts.h"
#include "tools/assetgen/bike_variants.h"

#include <cmath>

namespace {

// Builds the meshes of the 'N' kit and hands them to the BikeBuilder as named parts, each mesh
// paired with a material. buildStreetfighter runs engine, frame, body and front in turn; their
// meshes are local, so the builder is what links them. Pieces fixed to the chassis go in through
// framePart, pieces that turn with the bars through steerPart. Negative z is forward, y is up and
// positive x is the right side.
const BikeGeometry& kF = kSharedFrame;

// Both cylinders lean atan(0.609 / 0.793), about 37.5 degrees, from upright, which makes a
// 75-degree V. Cases, cylinders, covers and pipe starts are placed from crank and move with it;
// the radiator and the silencer have absolute positions and do not.
void engine(BikeBuilder& b) {
    Vec3 crank{0, 0.33f, -0.08f};
    Vec3 front = normalize({0, 0.793f, -0.609f}), back = normalize({0, 0.793f, 0.609f});
    Mesh cases, barrels, heads, covers;
    addRoundedBox(cases, translation(crank + Vec3{0, -0.03f, 0.02f}), {0.12f, 0.12f, 0.17f}, 0.8f, 8);
    addRoundedBox(cases, translation(crank + Vec3{0, -0.15f, -0.02f}), {0.1f, 0.04f, 0.12f}, 0.8f, 8);
    for (const Vec3& axis : {front, back}) {
        // Local y becomes the cylinder's axis, so the offsets below are distances along it. The
        // barrel ends at 0.08 + 0.085 = 0.165 and the head begins at 0.19 - 0.045 = 0.145, an
        // overlap that hides the joint.
        Mat4 at = translation(crank + axis.scale(0.1f)).mul(alignY(axis));
        addRoundedBox(barrels, at.mul(translation({0, 0.08f, 0})), {0.062f, 0.085f, 0.062f}, 0.6f, 8);
        addRoundedBox(heads, at.mul(translation({0, 0.19f, 0})), {0.075f, 0.045f, 0.075f}, 0.6f, 8);
        addRoundedBox(covers, at.mul(translation({0.0f, 0.245f, 0})), {0.06f, 0.016f, 0.07f}, 0.8f, 8);
    }
    addRevolveX(covers, translation(crank + Vec3{0.12f, -0.02f, 0.05f}), {{0.0f, 0.095f}, {0.03f, 0.085f}, {0.036f, 0.0f}}, 14);
    addRevolveX(covers, translation(crank + Vec3{-0.12f, -0.01f, -0.05f}), {{0.0f, 0.08f}, {-0.028f, 0.075f}, {-0.036f, 0.0f}}, 12);
    b.framePart("KitN_Engine", Parts{{"Cast", cases}, {"Satin", barrels}, {"Cast", heads}, {"Metal", covers}});
    // The radiator in front of the front cylinder, leaning back.
    Mesh core, shell;
    Mat4 rad = translation({0, 0.55f, -0.37f}).mul(rotationX(-0.25f));
    addRoundedBox(shell, rad, {0.17f, 0.15f, 0.028f}, 0.5f, 8);
    // The offset of 0.029 exceeds the shell's half depth of 0.028, so the core stands just proud
    // of the shell instead of flickering in the same plane.
    addBox(core, rad.mul(translation({0, 0, -0.029f})), {0.155f, 0.135f, 0.002f}, kWhite);
    b.framePart("KitN_Radiator", Parts{{"Satin", shell}, {"Radiator", core}});
    // Headers from both heads to the stubby silencer over the swing arm.
    const Vec3 tip{0.192f, 0.592f, 0.672f};
    Mat4 can = exhaustFrame(tip, -0.529f, 0.117f, 0.24f);
    // The can's local origin is its inlet. Ending both pipes relative to it keeps them joined when
    // tip or the angles change.
    Vec3 start = can.transformPoint({0, 0, 0});
    // At 0.3 along each axis the pipes start inside the heads, whose centres are at 0.1 + 0.19 =
    // 0.29, so the open ends stay hidden.
    Vec3 fp = crank + front.scale(0.3f) + Vec3{0.02f, -0.03f, -0.03f}, rp = crank + back.scale(0.3f) + Vec3{0.04f, -0.03f, 0.04f};
    Mesh pipes, body, cap;
    pipes += pipe({fp, fp + Vec3{0.03f, -0.12f, -0.04f}, {0.1f, 0.2f, -0.3f}, {0.14f, 0.15f, -0.05f}, {0.15f, 0.25f, 0.2f}, start + Vec3{-0.005f, 0, 0.01f}},
                  0.022f);
    pipes += pipe({rp, rp + Vec3{0.05f, -0.05f, 0.05f}, {0.14f, 0.32f, 0.24f}, start + Vec3{-0.005f, 0.01f, 0.03f}}, 0.022f);
    body += placed(silencer({{0.0f, 0.04f, 0.05f}, {0.025f, 0.06f, 0.07f}, {0.2f, 0.062f, 0.072f}, {0.24f, 0.055f, 0.063f}}, 3.0f, 12), can);
    // The cap starts at 0.235, before the body ends at 0.24, so no slit shows between the two
    // materials.
    cap += placed(silencer({{0.235f, 0.05f, 0.058f}, {0.25f, 0.045f, 0.05f}}, 3.0f, 12), can);
    b.framePart("KitN_Exhaust", Parts{{"Metal", pipes}, {"Metal", body}, {"Carbon", cap}});
}

void frame(BikeBuilder& b) {
    Mesh tubes;
    Vec3 headTop = b.onSteerAxis(0.99f), headBottom = b.onSteerAxis(0.79f);
    headTube(tubes, b, 0.79f, 0.99f, 0.036f);
    // Shared by the trellis's top rail and the seat struts below, so both meet at one point when
    // it is moved.
    Vec3 t2{0.12f, 0.79f, 0.04f};
    // Called once, outside the side loop, because trellis mirrors the right side's points itself;
    // the struts have to be mirrored by hand with s.
    trellis(tubes, headTop + Vec3{0.03f, -0.02f, 0.03f}, headBottom + Vec3{0.035f, 0.03f, 0.02f}, {0.11f, 0.87f, -0.18f}, t2, {0.12f, 0.62f, -0.26f},
            {0.125f, 0.58f, -0.04f}, {0.125f, 0.48f, 0.1f}, 0.015f);
    for (int side = -1; side <= 1; side += 2) {
        float s = float(side);
        Vec3 s1{0.08f * s, 0.82f, 0.48f}, u0{0.12f * s, 0.58f, 0.15f};
        strut(tubes, {t2.x * s, t2.y, t2.z}, s1, 0.012f, 6);
        strut(tubes, u0, s1, 0.011f, 6);
    }
    b.framePart("KitN_Frame", "Satin", tubes);
    Mesh shockBody, spring;
    shock(shockBody, spring, {0.05f, 0.72f, 0.2f}, {0.06f, 0.41f, 0.36f}, 0.032f);
    b.framePart("KitN_Shock", Parts{{"Satin", shockBody}, {"Gold", spring}});
}

void body(BikeBuilder& b) {
    Mesh tank = bodyLoft({{-0.47f, 0.98f, 0.86f, 0.09f},
                          {-0.4f, 1.02f, 0.8f, 0.15f},
                          {-0.28f, 1.035f, 0.78f, 0.175f},
                          {-0.15f, 1.0f, 0.78f, 0.16f},
                          {-0.03f, 0.94f, 0.79f, 0.125f},
                          {0.05f, 0.87f, 0.8f, 0.07f}},
                         3.2f, 0.62f, 0.62f, 16);
    // The shrouds: pods off the tank's front flanks, down past the radiator's sides.
    for (int side = -1; side <= 1; side += 2) {
        std::vector<Section> pod;
        // The four tables are read in step, one entry per section from front to rear, so a new
        // section needs an entry in each and a higher loop bound.
        const float z[] = {-0.52f, -0.47f, -0.38f, -0.28f, -0.2f};
        const float top[] = {0.86f, 0.95f, 0.98f, 0.96f, 0.92f};
        const float bot[] = {0.64f, 0.6f, 0.62f, 0.7f, 0.8f};
        const float half[] = {0.012f, 0.03f, 0.034f, 0.03f, 0.012f};
        for (int k = 0; k < 5; ++k) {
            Section q;
            q.centre = {float(side) * lerp(0.175f, 0.16f, float(k) / 4.0f), (top[k] + bot[k]) * 0.5f, z[k]};
            // Half the height both ways from the midpoint gives back the table's edges: for k = 1
            // the centre is 0.775 and the reach 0.175, so 0.6 to 0.95.
            q.top = q.bottom = (top[k] - bot[k]) * 0.5f;
            q.halfWidth = half[k];
            q.power = 3;
            q.topWidth = 0.6f;
            pod.push_back(q);
        }
        addSectionLoft(tank, Mat4{}, pod, 10, kWhite, true, true);
    }
    b.framePart("KitN_Tank", "Paint", tank);
    // The seat and its piping must be given the same stations and the same 3.5, 0.85 and 1.0, or
    // the seam leaves the seat's surface.
    const std::vector<Station> seatAt = {{0.03f, 0.85f, 0.8f, 0.08f}, {0.13f, 0.84f, 0.79f, 0.13f}, {0.26f, 0.835f, 0.79f, 0.145f}, {0.34f, 0.84f, 0.8f, 0.13f}};
    Mesh seat = bodyLoft(seatAt, 3.5f, 0.85f, 1.0f, 16);
    Mesh seam = piping(bodySections(seatAt, 3.5f, 0.85f, 1.0f), 0.7f * kPi, 0.0035f);
    // The passenger's pad is a separate loft beginning at z 0.36, behind the rider's pad that ends
    // at 0.34; the piping does not cover it.
    seat += bodyLoft({{0.36f, 0.89f, 0.82f, 0.1f}, {0.46f, 0.9f, 0.83f, 0.1f}, {0.56f, 0.905f, 0.85f, 0.07f}}, 3.5f, 0.85f, 1.0f, 14);
    b.framePart("KitN_Seat", Parts{{"Seat", seat}, {"Satin", seam}});
    Mesh tail = bodyLoft({{0.34f, 0.86f, 0.76f, 0.15f}, {0.48f, 0.885f, 0.79f, 0.125f}, {0.62f, 0.91f, 0.83f, 0.08f}, {0.76f, 0.925f, 0.87f, 0.035f}},
                         3.0f, 0.7f, 1.0f, 14);
    b.framePart("KitN_Tail", "Paint", tail);
    Mesh lamp;
    addRoundedBox(lamp, translation({0, 0.89f, 0.765f}).mul(rotationX(-0.4f)), {0.03f, 0.01f, 0.012f}, 0.8f, 8);
    b.framePart("KitN_TailLight", "BrakeLight", lamp);
    Mesh skid;
    addRoundedBox(skid, translation({0, 0.16f, -0.1f}).mul(rotationX(0.12f)), {0.11f, 0.01f, 0.16f}, 0.9f, 8);
    b.framePart("KitN_Skid", "Metal", skid);
}

void front(BikeBuilder& b) {
    // Designated initializers must keep the order in which ForkStyle declares its fields, or this
    // does not compile.
    ForkStyle f{.spread = 0.105f, .top = 0.975f, .bottomClamp = 0.83f, .sliderTop = 0.52f, .tubeR = 0.024f, .sliderR = 0.034f, .upsideDown = true,
                .tubeMaterial = "Chrome", .sliderMaterial = "Gold", .clampMaterial = "Satin"};
    buildFork(b, "KitN_", f, kF.axleF);
    // Wide flat bar on risers.
    Vec3 g = kF.gripR;
    Mesh bar, risers;
    // Repeats f.top, so a change to the top clamp's height has to be made here and in the risers
    // as well.
    Vec3 clamp = b.onSteerAxis(0.975f);
    bar += handlebar({{0.03f, 1.02f, clamp.z + 0.005f}, {0.16f, 1.02f, clamp.z + 0.02f}, {0.26f, 1.028f, -0.33f}, {g.x + 0.06f, g.y, g.z}}, 0.014f);
    // A riser 0.05 long tilted by 0.44 climbs 0.05 * cos(0.44), about 0.045, from 0.975 to the
    // bar's 1.02.
    for (float x : {-0.05f, 0.05f}) addCylinder(risers, translation({x, 0.975f, clamp.z}).mul(rotationX(0.44f)), 0.017f, 0.017f, 0.05f, 10, kWhite);
    b.steerPart("KitN_Bars", Parts{{"Satin", bar}, {"Cast", risers}});
    // The round LED pod: its shell in the accent colour, a ring of light round the lens.
    Vec3 c{0, 0.87f, -0.63f};
    Mesh shell, lens, ring, mount, visor;
    roundLamp(shell, lens, 0.082f, 0.085f);
    addTorus(ring, translation({0, 0, -0.012f}), 0.062f, 0.007f, 20, 4, kWhite);
    shell = placed(shell, translation(c));
    lens = placed(lens, translation(c));
    ring = placed(ring, translation(c));
    std::vector<std::vector<Vec3>> vr;
    for (int k = 0; k <= 3; ++k) {
        float t = float(k) / 3.0f;
        std::vector<Vec3> row;
        for (int i = 0; i <= 6; ++i) {
            float a = lerp(0.25f * kPi, 0.75f * kPi, float(i) / 6.0f);
            // The visor's arc spans 45 to 135 degrees, over the top of the pod. Its radius starts
            // at 0.088, clear of the shell's 0.082, and grows to 0.098 at the front edge.
            float r = 0.088f + 0.01f * t;
            row.push_back(c + Vec3{r * std::cos(a), r * std::sin(a) + 0.015f * t, -0.02f - 0.035f * t + 0.02f * t * t});
        }
        vr.push_back(std::move(row));
    }
    addSheet(visor, Mat4{}, vr, {0, 1, 0}, kWhite);
    // The visor's points already include c, so it joins the shell after the shell was moved;
    // merged earlier, it would be shifted twice.
    shell += visor;
    for (int side = -1; side <= 1; side += 2) {
        // The 0.105 is the fork's spread again: the struts leave the legs only while the two
        // agree.
        Vec3 fork = b.onSteerAxis(0.87f) + Vec3{0.105f * float(side), 0, -0.03f};
        strut(mount, fork, c + Vec3{0.06f * float(side), 0, 0.05f}, 0.01f, 6);
    }
    b.steerPart("KitN_Pod", Parts{{"PaintBlack", shell}, {"Satin", mount}});
    b.steerPart("KitN_PodLens", Parts{{"Headlamp", ring}, {"LampGlass", lens}});
    // Mirrors off the perches; a small display behind the pod.
    Mesh stalks, shells, glass;
    for (int side = -1; side <= 1; side += 2) {
        float s = float(side);
        mirror(stalks, shells, glass, {0.25f * s, 1.04f, -0.37f}, {0.33f * s, 1.16f, -0.38f}, 0.12f, 0.05f);
    }
    b.steerPart("KitN_Mirrors", Parts{{"Satin", stalks}, {"Satin", shells}, {"Chrome", glass}});
    Mesh dash, face;
    Mat4 at = translation(b.onSteerAxis(1.01f) + Vec3{0, 0.02f, -0.03f}).mul(rotationX(-0.7f));
    addRoundedBox(dash, at, {0.06f, 0.04f, 0.012f}, 0.8f, 8);
    addBox(face, at.mul(translation({0, 0, 0.013f})), {0.05f, 0.03f, 0.001f}, kWhite);
    b.steerPart("KitN_Dash", Parts{{"Satin", dash}, {"Display", face}});
}

}  // namespace

// Adds the kit alone; wheels, swing arm, grips and levers come from buildSharedChassis.
void buildStreetfighter(BikeBuilder& b) {
    engine(b);
    frame(b);
    body(b);
    front(b);
}
