// The running gear: wheels, brakes, forks, swing arms, chain, pegs, grips and levers, and the
// rig's named points. The G, N, M and C bikes share one set; the 'S' bike's own wheels, grips,
// levers and pegs sit on the same nodes as "KitS_" parts.
#include "tools/assetgen/bike_parts.h"
#include "tools/assetgen/bike_variants.h"

#include <cmath>

namespace {

Quat barAxisRotation(int side) {  // local y along the bar, outward
    return Quat::fromAxisAngle({0, 0, 1}, side > 0 ? -kPi / 2 : kPi / 2);
}

// The parts of one wheel about its node: tyre, hoop, spokes and hub, discs, sprocket.
struct WheelStyle {
    float r, width, rimWidth;
    int spokes;
    bool split;
    float twist;
    std::vector<float> discX;  // one rotor per offset
    float discR;
    float sprocketX = 0;       // 0: none
};

void wheel(BikeBuilder& b, int node, const std::string& tyreName, const std::string& rimName, const std::string& spokeName,
           const std::string& discName, const WheelStyle& w) {
    const float rim = 0.216f;
    b.part(tyreName, node, "Rubber", tyre(w.r, rim, w.width, 28));
    Mesh spokes = castSpokes(rim, w.spokes, w.split, w.twist, 0.026f);
    Mesh hoop = rimHoop(rim, w.rimWidth, 24);
    if (rimName == spokeName) {
        hoop += spokes;
        b.part(rimName, node, "PaintBlack", hoop);
    } else {
        b.part(rimName, node, "PaintBlack", hoop);
        b.part(spokeName, node, "PaintBlack", spokes);
    }
    Mesh rotors, carriers, hubMesh = hub(w.rimWidth * 0.9f);
    for (float x : w.discX) brakeDisc(rotors, carriers, w.discR, x, 5);
    if (w.sprocketX != 0) carriers += sprocket(0.1f, w.sprocketX, 16);
    b.part(discName, node, Parts{{"Metal", rotors}, {"Cast", carriers}, {"Satin", hubMesh}});
}

// A swing-arm leg as a tapering box section from the pivot to the axle.
Mesh swingLeg(const Vec3& pivot, const Vec3& axle, float h0, float h1, float w) {
    std::vector<Section> secs;
    Vec3 d = normalize(axle - pivot);
    Vec3 up = normalize(cross({1, 0, 0}, d));
    if (up.y < 0) up = -up;
    for (int k = 0; k <= 4; ++k) {
        float t = float(k) / 4.0f;
        Section s;
        s.centre = Vec3::lerp(pivot, axle, t);
        s.halfWidth = w;
        s.top = s.bottom = lerp(h0, h1, t);
        s.power = 5;
        s.up = up;
        secs.push_back(s);
    }
    // The sections' planes hold x and `up`, square to the arm.
    Mesh m;
    addSectionLoft(m, Mat4{}, secs, 10, kWhite, true, true);
    return m;
}

// A chain run between two points: a flat strip of links.
Mesh chainRun(const Vec3& a, const Vec3& b) {
    Mesh m;
    Vec3 d = b - a;
    Mat4 xf = translation(Vec3::lerp(a, b, 0.5f)).mul(alignY(d));
    addBox(m, xf, {0.009f, d.length() * 0.5f, 0.005f}, kWhite);
    return m;
}

void steeringControls(BikeBuilder& b, const BikeGeometry& g, const std::string& prefix) {
    bool s = !prefix.empty();
    for (int side = 1; side >= -1; side -= 2) {
        std::string sx = side > 0 ? "R" : "L";
        Vec3 grip{g.gripR.x * float(side), g.gripR.y, g.gripR.z};
        Quat along = barAxisRotation(side);
        b.part(s ? prefix + "Grip" + sx : "Grip" + sx, b.steer, "Rubber", gripMesh(0.125f, 0.0175f), b.inSteer(grip), b.rotInSteer(along));
        // The master cylinder or clutch perch by the grip, where the lever pivots.
        Vec3 perch = s ? Vec3{kRoadsterLeverR.x * float(side), kRoadsterLeverR.y, kRoadsterLeverR.z}
                       : grip + Vec3{-0.08f * float(side), 0.01f, -0.06f};
        Mesh body, cap;
        Vec3 barPoint = grip + Vec3{-0.085f * float(side), 0, 0};
        addRoundedBox(body, translation(barPoint + Vec3{0, 0.005f, -0.02f}), {0.022f, 0.024f, 0.032f}, 0.8f, 8);
        if (side > 0) {
            addRoundedBox(cap, translation(barPoint + Vec3{0, 0.052f, 0.005f}).mul(rotationX(-0.3f)), {0.02f, 0.02f, 0.018f}, 0.7f, 8);
        }
        addBox(body, translation(Vec3::lerp(barPoint, perch, 0.5f)), {0.008f, 0.008f, std::fabs(perch.z - barPoint.z) * 0.5f + 0.01f}, kWhite);
        b.steerPart(s ? prefix + "Perch" + sx : "Perch" + sx, Parts{{"Satin", body}, {"Glass", cap}});
    }
}

}  // namespace

void buildFork(BikeBuilder& b, const std::string& prefix, const ForkStyle& s, const Vec3& axle) {
    // Heights along the steering axis, in the steering frame (fork legs just ahead of it).
    Vec3 ax = b.inSteer(axle);
    auto ly = [&](float y) { return b.inSteer(b.onSteerAxis(y)).y; };
    float top = ly(s.top), bottom = ly(s.bottomClamp), join = ly(s.sliderTop), foot = ax.y + 0.045f;
    Mesh upper, lower, clamps, guards;
    for (float x : {-s.spread, s.spread}) {
        if (s.upsideDown) {
            upper += forkTube(x, join, top + 0.012f, s.sliderR);
            upper += forkTube(x, join - 0.025f, join, s.sliderR * 1.08f);
            lower += forkTube(x, foot, join - 0.005f, s.tubeR);
            lower += forkSlider(x, foot + 0.03f, foot, s.tubeR * 1.3f, ax.y, ax.z);
        } else {
            upper += forkTube(x, join - 0.02f, top + 0.012f, s.tubeR);
            lower += forkSlider(x, join, foot, s.sliderR, ax.y, ax.z);
        }
    }
    clamps += tripleClamp(top, s.spread, s.upsideDown ? s.sliderR : s.tubeR, 0.075f, 0.026f);
    clamps += tripleClamp(bottom, s.spread, s.upsideDown ? s.sliderR : s.tubeR, 0.07f, 0.034f);
    // Axle nut on the right.
    addCylinder(lower, translation({s.spread + s.sliderR * 0.9f, ax.y, ax.z}).mul(rotationZ(-kPi / 2)), 0.016f, 0.016f, 0.012f, 8, kWhite);
    auto local = [&](Mesh m) {  // steering frame to bike space, for the builder's helpers
        Mat4 toBike = Mat4::fromTRS(b.steerPos, b.steerRot, {1, 1, 1});
        for (Vec3& p : m.pos) p = toBike.transformPoint(p);
        for (Vec3& n : m.nrm) n = normalize(toBike.transformDir(n));
        return m;
    };
    b.steerPart(prefix + "ForkTubes", s.upsideDown ? s.sliderMaterial : s.tubeMaterial, local(upper));
    b.steerPart(prefix + "ForkClamp", s.clampMaterial, local(clamps));
    b.forkPart(prefix + "ForkLegs", Parts{{s.upsideDown ? s.tubeMaterial : s.sliderMaterial, local(lower)}});
}

void headTube(Mesh& m, const BikeBuilder& b, float y0, float y1, float r) {
    Vec3 a = b.onSteerAxis(y0), c = b.onSteerAxis(y1);
    addCylinder(m, translation(a).mul(alignY(c - a)), r, r, (c - a).length(), 12, kWhite);
}

void trellis(Mesh& m, const Vec3& head0, const Vec3& head1, const Vec3& t1, const Vec3& t2, const Vec3& l1, const Vec3& l2, const Vec3& pivot,
             float r) {
    for (int side = -1; side <= 1; side += 2) {
        auto at = [&](const Vec3& p) { return Vec3{p.x * float(side), p.y, p.z}; };
        const Vec3 pts[7] = {at(head0), at(head1), at(t1), at(t2), at(l1), at(l2), at(pivot)};
        // Index pairs: the rails, then the braces between them.
        const int seg[10][2] = {{0, 2}, {2, 3}, {1, 4}, {4, 5}, {0, 4}, {2, 4}, {2, 5}, {3, 5}, {5, 6}, {3, 6}};
        for (const auto& s : seg) strut(m, pts[s[0]], pts[s[1]], r, 7);
    }
}

Mesh clipOns(const BikeBuilder& b, float y, float spread) {
    Mesh m;
    for (int side = -1; side <= 1; side += 2) {
        float s = float(side);
        Vec3 tube = b.onSteerAxis(y) + Vec3{s * spread, 0, -0.03f};
        Vec3 grip{s * kSharedFrame.gripR.x, kSharedFrame.gripR.y, kSharedFrame.gripR.z};
        addCylinder(m, translation(tube - b.steerAxis().scale(0.021f)).mul(alignY(b.steerAxis())), 0.03f, 0.03f, 0.042f, 10, kWhite);
        addSweep(m, Mat4{}, {tube + Vec3{s * 0.015f, 0, 0.004f}, grip - Vec3{s * 0.05f, 0, 0}}, {0.013f, 0.012f}, 8, kWhite);
    }
    return m;
}

void buildSharedChassis(BikeBuilder& b) {
    const BikeGeometry& g = kSharedFrame;
    const BikeGeometry& sg = kRoadsterFrame;
    // Grip points, grips, levers and perches of both bar layouts.
    for (int side = 1; side >= -1; side -= 2) {
        std::string sx = side > 0 ? "R" : "L";
        Vec3 grip{g.gripR.x * float(side), g.gripR.y, g.gripR.z};
        b.node("Grip" + sx + "_pt", b.steer, b.inSteer(grip), b.rotInSteer(barAxisRotation(side)));
        Vec3 perch = grip + Vec3{-0.08f * float(side), 0.01f, -0.06f};
        int lever = b.node("Lever" + sx, b.steer, b.inSteer(perch), b.rotInSteer({}));
        b.part("Lever" + sx + "Blade", lever, "Cast", leverBlade(side, 0.15f, 0.03f));
        b.part("KitS_Lever" + sx + "Blade", lever, "Cast", leverBlade(side, 0.13f, 0.05f));
    }
    steeringControls(b, g, "");
    steeringControls(b, sg, "KitS_");

    // Front wheel on its axle below the steering head; world axes stay the bike's.
    b.wheelF = b.node("WheelF", b.steer, b.inSteer(g.axleF), b.rotInSteer({}));
    WheelStyle front{g.tyreF, 0.12f, 0.085f, 5, true, 0.5f, {-0.072f, 0.072f}, 0.16f};
    wheel(b, b.wheelF, "WheelF_Tyre", "WheelF_RimLip", "WheelF_Spoke", "WheelF_Disc", front);
    WheelStyle sFront{sg.tyreF, 0.12f, 0.085f, 3, true, 0.25f, {-0.07f, 0.07f}, 0.16f};
    wheel(b, b.wheelF, "KitS_TyreF", "KitS_RimF", "KitS_RimF", "KitS_DiscF", sFront);
    for (int side = -1; side <= 1; side += 2) {
        // Radial calipers behind the fork legs, on the fork pivot.
        Mat4 at = translation(g.axleF);
        Mesh c = caliper(0.16f, 0.5f, 0.072f * float(side), 0.11f);
        for (Vec3& p : c.pos) p = at.transformPoint(p);
        b.steerPart(side > 0 ? "CaliperFR" : "CaliperFL", "Gold", c);
    }
    Mesh sCal;
    for (int side = -1; side <= 1; side += 2) sCal += caliper(0.16f, 0.5f, 0.07f * float(side), 0.11f);
    for (Vec3& p : sCal.pos) p = p + sg.axleF;
    b.forkPart("KitS_CaliperF", Parts{{"Gold", sCal}});
    // The low front fender of the G, N and C bikes rides with the wheel.
    b.steerPart("FenderF", "Paint", wheelFender(g.axleF, g.tyreF + 0.026f, 0.3f, 2.05f, 0.07f, 0.02f, 8));

    // Rear wheel, swing arm and chain run from the pivot behind the engine.
    b.wheelR = b.node("WheelR", b.bike, g.axleR);
    WheelStyle rear{g.tyreR, 0.19f, 0.14f, 5, true, 0.5f, {0.085f}, 0.11f, -0.085f};
    wheel(b, b.wheelR, "WheelR_Tyre", "WheelR_RimLip", "WheelR_Spoke", "WheelR_Disc", rear);
    WheelStyle sRear{sg.tyreR, 0.19f, 0.14f, 3, true, 0.25f, {-0.085f}, 0.12f, -0.1f};
    wheel(b, b.wheelR, "KitS_TyreR", "KitS_RimR", "KitS_RimR", "KitS_DiscR", sRear);
    Mesh rearCal = caliper(0.11f, kPi + 0.45f, 0.085f, 0.08f);
    for (Vec3& p : rearCal.pos) p = p + g.axleR;
    b.framePart("CaliperR", "Gold", rearCal);
    for (int side = -1; side <= 1; side += 2) {
        Vec3 pivot{0.125f * float(side), kSwingPivot.y, kSwingPivot.z}, axle{0.125f * float(side), g.axleR.y, g.axleR.z};
        Mesh leg = swingLeg(pivot, axle, 0.042f, 0.026f, 0.02f);
        addCylinder(leg, translation(axle + Vec3{0.022f * float(side), 0, 0}).mul(rotationZ(-float(side) * kPi / 2)), 0.022f, 0.022f, 0.012f, 10,
                    kWhite);
        b.framePart(side > 0 ? "SwingarmR" : "SwingarmL", "Cast", leg);
    }
    {
        Mesh brace, hugger, stripes[2];
        addCylinder(brace, translation({-0.125f, kSwingPivot.y, kSwingPivot.z}).mul(rotationZ(-kPi / 2)), 0.03f, 0.03f, 0.25f, 12, kWhite);
        addRoundedBox(brace, translation({0, 0.41f, 0.27f}), {0.11f, 0.025f, 0.03f}, 0.7f, 8);
        b.swingPart("SwingBrace", Parts{{"Cast", brace}});
        // The hugger over the tyre, in the accent colour, and the arm's accent stripes.
        hugger = wheelFender(g.axleR, g.tyreR + 0.03f, 1.75f, 2.65f, 0.1f, 0.02f, 6);
        b.swingPart("TailUnderHugger", Parts{{"PaintBlack", hugger}});
        for (int side = -1; side <= 1; side += 2) {
            Vec3 a{0.147f * float(side), kSwingPivot.y - 0.005f, kSwingPivot.z + 0.08f}, c{0.147f * float(side), g.axleR.y + 0.004f, g.axleR.z - 0.1f};
            Vec3 d = c - a;
            addBox(stripes[side > 0], translation(Vec3::lerp(a, c, 0.5f)).mul(alignY(d)), {0.0015f, d.length() * 0.5f, 0.009f}, kWhite);
        }
        b.swingPart("StripeLArm", Parts{{"PaintBlack", stripes[0]}});
        b.swingPart("StripeRArm", Parts{{"PaintBlack", stripes[1]}});
    }
    Vec3 sprocketF{-0.085f, 0.41f, 0.06f};
    Vec3 top0 = sprocketF + Vec3{0, 0.045f, 0}, top1 = g.axleR + Vec3{-0.085f, 0.1f, 0};
    Vec3 bot0 = sprocketF + Vec3{0, -0.045f, 0}, bot1 = g.axleR + Vec3{-0.085f, -0.1f, 0};
    b.framePart("Chain0.29", "Satin", chainRun(top0, top1));
    b.framePart("Chain0.39", "Satin", chainRun(bot0, bot1));
    {
        Mesh sp = sprocket(0.045f, 0, 14);
        for (Vec3& p : sp.pos) p = p + sprocketF;
        b.framePart("SprocketF", "Metal", sp);
    }
    // Rear-sets: pegs under the balls of the rider's feet, hangers up to the frame.
    for (int side = -1; side <= 1; side += 2) {
        float s = float(side);
        Mesh peg, hanger, sPeg, sHanger;
        footpeg(peg, hanger, side, {0.12f * s, 0.29f, 0.04f}, {0.11f * s, 0.42f, 0.12f});
        footpeg(sPeg, sHanger, side, {0.125f * s, 0.226f, 0.04f}, {0.105f * s, 0.37f, 0.11f});
        std::string sx = side > 0 ? "R" : "L";
        b.framePart("Peg" + sx, Parts{{"Metal", peg}, {"Cast", hanger}});
        b.framePart("KitS_Peg" + sx, Parts{{"Metal", sPeg}, {"Satin", sHanger}});
    }
    b.node("BrakeLight_pt", b.bike, {0, 0.86f, 0.8f});
    b.node("Headlight_pt", b.bike, {0, 0.8f, -0.67f});
}
