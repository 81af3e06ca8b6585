// The 'M' bike, "Mojave SM": a supermoto. A tall, narrow single on long-travel forks with fork
// guards, a beak-like fender high under the bottom clamp, a number plate for a headlight, big
// radiator shrouds, a long flat narrow seat running up onto the tank, number boards, a slim
// upswept silencer, a braced bar on tall risers with hand guards.
#include "tools/assetgen/bike_parts.h"
#include "tools/assetgen/bike_variants.h"

#include <cmath>

namespace {

// Builds the meshes of the 'M' kit and registers them with the BikeBuilder as named parts with
// their materials. buildSupermoto calls engine, frame, body and front, which keep their meshes to
// themselves and meet in the builder. The part call decides what a piece moves with: framePart for
// the chassis, steerPart for the steering, forkPart for the wheel's travel. Curved panels are made
// as grids of points, row by row, and then given a thickness by addPanel.
const BikeGeometry& kF = kSharedFrame;

void engine(BikeBuilder& b) {
    Mesh cases, barrel, head, covers, rads, cores;
    addRoundedBox(cases, translation({0, 0.29f, -0.06f}), {0.085f, 0.12f, 0.15f}, 0.8f, 8);
    addRoundedBox(cases, translation({0, 0.2f, -0.1f}), {0.07f, 0.05f, 0.1f}, 0.8f, 8);
    // One transform carries barrel, head and cover, so the cylinder's lean is changed here alone.
    // The offsets run along the leaned axis: the barrel reaches 0.18 and the head starts at 0.2 -
    // 0.035 = 0.165, so they overlap.
    Mat4 at = translation({0, 0.4f, -0.09f}).mul(rotationX(0.2f));
    addRoundedBox(barrel, at.mul(translation({0, 0.09f, 0})), {0.06f, 0.09f, 0.06f}, 0.6f, 8);
    addRoundedBox(head, at.mul(translation({0, 0.2f, 0})), {0.07f, 0.035f, 0.07f}, 0.6f, 8);
    addRoundedBox(covers, at.mul(translation({0, 0.245f, 0})), {0.055f, 0.014f, 0.06f}, 0.8f, 8);
    // The cover sits at x 0.085, exactly the half width of the cases, so it grows out of their
    // right face.
    addRevolveX(covers, translation({0.085f, 0.28f, 0.0f}), {{0.0f, 0.085f}, {0.026f, 0.075f}, {0.03f, 0.0f}}, 12);
    // A radiator each side of the frame's front, mostly behind the shrouds.
    for (int side = -1; side <= 1; side += 2) {
        // The tilt is applied first, then the turn, then the move. Mirroring across the bike's
        // centre reverses a turn about y but not a tilt about x, so just the turn takes the sign
        // of side.
        Mat4 r = translation({0.1f * float(side), 0.64f, -0.33f}).mul(rotationY(float(side) * 0.5f)).mul(rotationX(-0.2f));
        addRoundedBox(rads, r, {0.05f, 0.11f, 0.018f}, 0.5f, 8);
        addBox(cores, r.mul(translation({0, 0, -0.019f})), {0.042f, 0.1f, 0.002f}, kWhite);
    }
    b.framePart("KitM_Engine", Parts{{"Cast", cases}, {"Satin", barrel}, {"Cast", head}, {"Metal", covers}, {"Satin", rads}, {"Radiator", cores}});
    // The header loops out of the head's front, down the right and up to the slim silencer.
    const Vec3 tip{0.192f, 0.592f, 0.672f};
    Mat4 can = exhaustFrame(tip, -0.529f, 0.117f, 0.27f);
    // The header's last point hangs on the can's inlet and follows it if tip or the angles change;
    // the points before it are absolute and would need adjusting.
    Vec3 start = can.transformPoint({0, 0, 0});
    Mesh pipes, body, end, shield;
    pipes += pipe({{0.0f, 0.58f, -0.19f}, {0.03f, 0.58f, -0.27f}, {0.1f, 0.5f, -0.26f}, {0.13f, 0.36f, -0.14f}, {0.14f, 0.34f, 0.08f},
                   {0.15f, 0.4f, 0.28f}, start + Vec3{0, 0, 0.01f}},
                  0.02f);
    body += placed(silencer({{0.0f, 0.028f, 0.028f}, {0.03f, 0.04f, 0.04f}, {0.25f, 0.04f, 0.04f}, {0.27f, 0.03f, 0.03f}}, 2.2f, 12), can);
    end += placed(silencer({{0.265f, 0.022f, 0.022f}, {0.285f, 0.018f, 0.018f}}, 2, 8), can);
    // Placed in the can's own frame, the shield stays on its outer side. It reaches 0.03 + 0.018 =
    // 0.048 outward, past the can's half width of 0.04.
    addRoundedBox(shield, can.mul(translation({0.03f, 0.0f, 0.12f})), {0.018f, 0.03f, 0.09f}, 0.9f, 8);
    b.framePart("KitM_Exhaust", Parts{{"Metal", pipes}, {"Metal", body}, {"Satin", end}, {"Carbon", shield}});
}

void frame(BikeBuilder& b) {
    Mesh tubes, sub;
    Vec3 headTop = b.onSteerAxis(0.97f), headBottom = b.onSteerAxis(0.8f);
    headTube(tubes, b, 0.8f, 0.97f, 0.033f);
    // The single front tube ends at y 0.22, just above the point at y 0.2 where the two cradle
    // rails meet.
    tubes += rail({headBottom + Vec3{0, 0.02f, 0}, {0, 0.45f, -0.31f}, {0, 0.22f, -0.27f}}, 0.017f, 6);
    for (int side = -1; side <= 1; side += 2) {
        float s = float(side);
        // The last point has x 0 on both sides, which closes the left and right rails into one
        // cradle ahead of the engine.
        tubes += rail({headTop + Vec3{0.02f * s, -0.03f, 0.02f}, {0.1f * s, 0.84f, -0.22f}, {0.12f * s, 0.76f, 0.04f}, {0.12f * s, 0.46f, 0.12f},
                       {0.08f * s, 0.2f, 0.06f}, {0.05f * s, 0.15f, -0.12f}, {0, 0.2f, -0.27f}},
                      0.016f, 7);
        // Starts on the third point of the main rail above; move one and the other must follow, or
        // the seat rail comes loose.
        sub += rail({{0.12f * s, 0.76f, 0.04f}, {0.08f * s, 0.8f, 0.56f}}, 0.012f, 6);
        sub += rail({{0.12f * s, 0.56f, 0.12f}, {0.08f * s, 0.78f, 0.5f}}, 0.011f, 6);
    }
    b.framePart("KitM_Frame", Parts{{"Satin", tubes}, {"Cast", sub}});
    Mesh shockBody, spring;
    shock(shockBody, spring, {0, 0.74f, 0.14f}, {0, 0.4f, 0.3f}, 0.034f, false);
    b.framePart("KitM_Shock", Parts{{"Satin", shockBody}, {"Gold", spring}});
}

void body(BikeBuilder& b) {
    // The long flat seat, from up on the tank to the tail.
    const std::vector<Station> seatAt = {{-0.26f, 0.95f, 0.9f, 0.05f},   {-0.16f, 0.94f, 0.87f, 0.085f}, {-0.02f, 0.875f, 0.81f, 0.1f},
                                         {0.14f, 0.842f, 0.78f, 0.105f}, {0.34f, 0.842f, 0.78f, 0.1f},   {0.56f, 0.855f, 0.8f, 0.085f},
                                         {0.64f, 0.86f, 0.82f, 0.06f}};
    b.framePart("KitM_Seat", Parts{{"Seat", bodyLoft(seatAt, 4.0f, 0.9f, 1.0f, 14)}, {"Satin", piping(bodySections(seatAt, 4.0f, 0.9f, 1.0f), 0.72f * kPi, 0.0035f)}});
    Mesh tank = bodyLoft({{-0.42f, 0.95f, 0.83f, 0.08f}, {-0.32f, 0.97f, 0.78f, 0.12f}, {-0.14f, 0.93f, 0.78f, 0.12f}, {-0.02f, 0.86f, 0.8f, 0.08f}}, 2.8f, 0.75f,
                         0.8f, 16);
    // Radiator shrouds: tall wings from the tank's front down past the radiators.
    for (int side = -1; side <= 1; side += 2)
        tank += sidePanel(side, {0.1f, 0.98f, -0.45f}, {0.12f, 0.93f, -0.24f}, {0.17f, 0.55f, -0.47f},
                          {0.17f, 0.62f, -0.33f}, 0.045f, 0.4f, 4, 4);
    // This part holds the tank too, since the shrouds were appended to its mesh.
    b.framePart("KitM_Shrouds", "Paint", tank);
    // Number boards under the seat, moulded to bow out a little, and the long, thin rear
    // fender rising to a point.
    Mesh boards, fender;
    for (int side = -1; side <= 1; side += 2) {
        float s = float(side);
        std::vector<std::vector<Vec3>> rows;
        for (int k = 0; k <= 4; ++k) {
            float t = float(k) / 4.0f;
            Vec3 top{s * 0.11f, lerp(0.8f, 0.84f, t), lerp(0.2f, 0.62f, t)},
                low{s * 0.135f, lerp(0.6f, 0.74f, t), lerp(0.24f, 0.58f, t)};
            std::vector<Vec3> row;
            for (int i = 0; i <= 3; ++i) {
                float u = float(i) / 3.0f;
                // The bow fades to nothing at the top and bottom edges, where sin(kPi * u) is 0.
                // Halfway along, the inner columns stand out 0.012 * 0.866, about 0.010; at the
                // front and rear ends the second sine is 0.454, leaving about 0.005.
                row.push_back(Vec3::lerp(top, low, u) +
                              Vec3{s * 0.012f * std::sin(kPi * u) * std::sin(kPi * (0.15f + 0.7f * t)), 0, 0});
            }
            rows.push_back(std::move(row));
        }
        addPanel(boards, Mat4{}, rows, {s, 0, 0}, 0.004f, kWhite);
    }
    // The fender starts at z 0.55, under the seat's end at 0.64, so no gap opens between them.
    fender = bodyLoft({{0.55f, 0.835f, 0.8f, 0.1f}, {0.72f, 0.86f, 0.835f, 0.09f}, {0.88f, 0.89f, 0.87f, 0.07f}, {1.0f, 0.91f, 0.895f, 0.04f}}, 3.0f, 1.0f, 1.0f, 12);
    b.framePart("KitM_Sides", "Decal", boards);
    b.framePart("KitM_Tail", "Paint", fender);
    Mesh lamp;
    addRoundedBox(lamp, translation({0, 0.86f, 0.8f}).mul(rotationX(-0.3f)), {0.035f, 0.01f, 0.015f}, 0.8f, 8);
    b.framePart("KitM_TailLight", "BrakeLight", lamp);
}

void front(BikeBuilder& b) {
    ForkStyle f{.spread = 0.1f, .top = 0.955f, .bottomClamp = 0.885f, .sliderTop = 0.58f, .tubeR = 0.024f, .sliderR = 0.034f, .upsideDown = true,
                .tubeMaterial = "Gold", .sliderMaterial = "Satin", .clampMaterial = "Cast"};
    buildFork(b, "KitM_", f, kF.axleF);
    // Guards over the fronts of the exposed stanchions ride with the wheel.
    Mesh guards;
    for (float x : {-f.spread, f.spread}) {
        // The upper end at 0.57 stays just below the slider's top at 0.58; the two heights need to
        // change together.
        Vec3 low = kF.axleF + Vec3{x, 0.07f, 0}, high = b.onSteerAxis(0.57f) + Vec3{x, 0, -0.03f};
        Vec3 d = normalize(high - low);
        Vec3 forward = normalize(cross(d, {1, 0, 0}));
        // With d pointing up, the cross product is (0, d.z, -d.y), which already faces forward.
        // The test keeps it so if low and high are ever exchanged.
        if (forward.z > 0) forward = -forward;
        std::vector<std::vector<Vec3>> rows;
        for (int k = 0; k <= 3; ++k) {
            Vec3 c = Vec3::lerp(low, high, float(k) / 3.0f);
            std::vector<Vec3> row;
            for (int i = 0; i <= 2; ++i) {
                // Three columns wrap the leg's front: the middle one stands 0.034 ahead, the outer
                // two 0.039 to the sides and 0.009 ahead.
                float a = lerp(-1.3f, 1.3f, float(i) / 2.0f);
                row.push_back(c + forward.scale(0.034f * std::cos(a)) + Vec3{0.04f * std::sin(a), 0, 0});
            }
            rows.push_back(std::move(row));
        }
        addPanel(guards, Mat4{}, rows, forward, 0.003f, kWhite);
    }
    b.forkPart("KitM_ForkGuards", Parts{{"Satin", guards}});
    // The beak fender high under the bottom clamp, clear of the tyre's travel.
    Vec3 clamp = b.onSteerAxis(0.885f);
    std::vector<std::vector<Vec3>> rows;
    for (int k = 0; k <= 8; ++k) {
        float t = float(k) / 8.0f;
        float z = lerp(clamp.z - 0.44f, clamp.z + 0.14f, t);
        // t runs from the tip to the rear. The power of 0.8 shifts the arch's crest forward to
        // about t = 0.42, and the squared term pulls the tip down by 0.06: it ends 0.15 below the
        // clamp, the rear edge 0.09.
        float y = clamp.y - 0.09f + 0.05f * std::sin(kPi * std::pow(t, 0.8f)) - 0.06f * (1 - t) * (1 - t);
        // Widest near t = 0.36. The min holds the sine at 0 from t = 0.71 on, keeping the half
        // width at 0.05; without it the sine would turn negative and pinch the rear to about
        // 0.017.
        float w = lerp(0.05f, 0.085f, std::sin(kPi * std::min(t * 1.4f, 1.0f)));
        std::vector<Vec3> row;
        for (int i = 0; i <= 3; ++i) {
            float u = float(i) / 3.0f * 2 - 1;
            row.push_back({u * w, y - 0.03f * u * u, z});
        }
        rows.push_back(std::move(row));
    }
    Mesh fender;
    addPanel(fender, Mat4{}, rows, {0, 1, 0}, 0.004f, kWhite);
    b.steerPart("KitM_Fender", "Paint", fender);
    // The number plate in front of the fork with a small lamp low in it.
    Vec3 pc = b.onSteerAxis(0.88f) + Vec3{0, 0, -0.1f};
    std::vector<std::vector<Vec3>> pr;
    for (int k = 0; k <= 3; ++k) {
        float t = float(k) / 3.0f;
        std::vector<Vec3> row;
        for (int i = 0; i <= 4; ++i) {
            float u = float(i) / 4.0f * 2 - 1;
            float w = lerp(0.09f, 0.12f, t);
            // The plate bulges 0.03 forward along its middle and leans back towards the top: z is
            // -0.07 at the bottom centre and +0.05 at the top corners.
            row.push_back(pc + Vec3{u * w, lerp(-0.1f, 0.12f, t), -0.03f * (1 - u * u) + lerp(-0.04f, 0.05f, t)});
        }
        pr.push_back(std::move(row));
    }
    Mesh plate, lamp, lampBody;
    addPanel(plate, Mat4{}, pr, {0, 0, -1}, 0.004f, kWhite);
    addRoundedBox(lampBody, translation(pc + Vec3{0, -0.04f, -0.055f}), {0.045f, 0.025f, 0.02f}, 0.8f, 8);
    // The lens reaches 0.074 + 0.004 = 0.078 forward, 0.003 past its housing, so it is not buried
    // in it.
    addRoundedBox(lamp, translation(pc + Vec3{0, -0.04f, -0.074f}), {0.035f, 0.016f, 0.004f}, 0.8f, 8);
    b.steerPart("KitM_Plate", Parts{{"Paint", plate}, {"Satin", lampBody}});
    b.steerPart("KitM_Lamp", "Headlamp", lamp);
    // The braced bar on tall risers, and hand guards round the levers.
    Vec3 g = kF.gripR;
    Vec3 top = b.onSteerAxis(0.955f);
    Mesh bar, risers, guards2;
    bar += handlebar({{0.03f, 1.005f, top.z - 0.005f}, {0.12f, 1.005f, top.z}, {0.2f, 1.02f, -0.33f}, {g.x + 0.06f, g.y, g.z}}, 0.014f);
    // The thinner brace comes down at x 0.17, between the main bar's points at 0.12 and 0.2, close
    // enough for the two tubes to touch.
    bar += handlebar({{0.02f, 1.06f, top.z + 0.005f}, {0.13f, 1.06f, top.z + 0.01f}, {0.17f, 1.028f, -0.345f}}, 0.009f);
    // The height 0.955 is f.top again. The tilted riser climbs 0.055 * cos(0.44), about 0.05, to
    // the bar's 1.005.
    for (float x : {-0.05f, 0.05f}) addCylinder(risers, translation({x, 0.955f, top.z}).mul(rotationX(0.44f)), 0.016f, 0.016f, 0.055f, 10, kWhite);
    for (int side = -1; side <= 1; side += 2) {
        float s = float(side);
        std::vector<std::vector<Vec3>> hr;
        for (int k = 0; k <= 3; ++k) {
            float t = float(k) / 3.0f;
            float x = s * lerp(0.22f, 0.4f, t);
            // a swells from 0.2 at the guard's ends to about 0.89 at the inner rows. The lower
            // edge therefore stands 0.042 ahead of the grip at the ends and about 0.118 in the
            // middle, leaving room for the levers. Both sides use the right grip's height and z.
            float a = lerp(0.2f, 1.0f, std::sin(kPi * t));
            hr.push_back({{x, g.y - 0.02f, g.z - 0.02f - 0.11f * a}, {x, g.y + 0.06f * a, g.z - 0.03f - 0.06f * a}});
        }
        addPanel(guards2, Mat4{}, hr, {0, 0, -1}, 0.004f, kWhite);
    }
    b.steerPart("KitM_Bars", Parts{{"Satin", bar}, {"Cast", risers}});
    b.steerPart("KitM_Handguards", "Paint", guards2);
}

}  // namespace

// Supplies the kit without wheels, swing arm, grips or levers, which buildSharedChassis adds.
void buildSupermoto(BikeBuilder& b) {
    engine(b);
    frame(b);
    body(b);
    front(b);
}
