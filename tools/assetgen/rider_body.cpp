// The suit over the skeleton: a torso broad at the shoulders and narrow at the waist, arms and
// legs that swell and taper as muscle does under leather, and the armour sewn onto them.
// Girths are half sizes in metres at chain positions along each part's path (rider_loft.h).
#include <cmath>

#include "tools/assetgen/rider_parts.h"

namespace {

// Ring spacing along the straight stretches, and rings round each bent joint.
constexpr float kStep = 0.04f;
constexpr int kPerBend = 6;

// The left limb's girths are the right one's: "out" is the side away from the body on both.
const std::vector<Girth> kArm = {{0.1f, 0.034f, 0.034f, 0.034f, 0.034f},  {0.35f, 0.056f, 0.055f, 0.056f, 0.058f},
                                 {0.7f, 0.064f, 0.061f, 0.062f, 0.066f},  {1.0f, 0.06f, 0.057f, 0.058f, 0.062f},
                                 {1.3f, 0.053f, 0.051f, 0.055f, 0.054f},  {1.55f, 0.05f, 0.048f, 0.056f, 0.05f},
                                 {1.8f, 0.046f, 0.045f, 0.047f, 0.046f},  {2.0f, 0.045f, 0.044f, 0.04f, 0.05f},
                                 {2.15f, 0.048f, 0.046f, 0.045f, 0.048f}, {2.35f, 0.047f, 0.045f, 0.045f, 0.045f},
                                 {2.6f, 0.039f, 0.037f, 0.037f, 0.036f}};

const std::vector<Girth> kLeg = {{0.05f, 0.05f, 0.05f, 0.05f, 0.05f},     {0.3f, 0.085f, 0.08f, 0.082f, 0.088f},
                                 {0.65f, 0.092f, 0.085f, 0.09f, 0.094f},  {1.0f, 0.09f, 0.082f, 0.09f, 0.088f},
                                 {1.3f, 0.084f, 0.077f, 0.087f, 0.08f},   {1.6f, 0.072f, 0.066f, 0.076f, 0.068f},
                                 {1.85f, 0.06f, 0.057f, 0.064f, 0.056f},  {2.0f, 0.056f, 0.054f, 0.06f, 0.05f},
                                 {2.15f, 0.054f, 0.052f, 0.054f, 0.056f}, {2.32f, 0.055f, 0.052f, 0.05f, 0.066f},
                                 {2.55f, 0.049f, 0.046f, 0.045f, 0.056f}, {2.8f, 0.041f, 0.039f, 0.039f, 0.042f},
                                 {3.0f, 0.028f, 0.028f, 0.028f, 0.028f}};

}  // namespace

void torsoSkin(Skin& m, const Skeleton& k) {
    Limb torso;
    Vec3 hp = k.pos(k.hips), sp = k.pos(k.spine), head = k.pos(k.head);
    torso.points = {hp + (hp - sp).scale(0.9f),    hp, sp, k.pos(k.spine1), k.pos(k.spine2), k.pos(k.neck), head,
                    head + Vec3{0, 0.075f, -0.01f}};
    torso.bends = {0, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0};
    torso.bones = {k.skin(k.hips), k.skin(k.spine), k.skin(k.spine1), k.skin(k.spine2), k.skin(k.neck), k.skin(k.head)};
    torso.boundaries = {2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
    torso.widths = {0.3f, 0.3f, 0.3f, 0.25f, 0.2f};
    torso.axis = {-1, 0, 0};  // so that "front" faces the way the rider looks
    torso.prepare();
    // Seat of the suit, pelvis, waist, ribs, a deep chest, square shoulders, the neck.
    const std::vector<Girth> g = {
        {0.25f, 0.05f, 0.05f, 0.045f, 0.045f},       {0.45f, 0.125f, 0.125f, 0.09f, 0.095f},
        {0.75f, 0.16f, 0.16f, 0.115f, 0.125f, 2.6f}, {1.05f, 0.168f, 0.168f, 0.12f, 0.13f, 2.6f},
        {1.5f, 0.16f, 0.16f, 0.118f, 0.112f, 2.5f},  {2.0f, 0.152f, 0.152f, 0.118f, 0.1f, 2.4f},
        {2.5f, 0.158f, 0.158f, 0.128f, 0.1f, 2.4f},  {3.0f, 0.17f, 0.17f, 0.14f, 0.105f, 2.5f},
        {3.5f, 0.178f, 0.178f, 0.148f, 0.11f, 2.6f}, {4.0f, 0.185f, 0.185f, 0.142f, 0.115f, 2.8f},
        {4.35f, 0.19f, 0.19f, 0.125f, 0.112f, 3.2f}, {4.65f, 0.16f, 0.16f, 0.1f, 0.1f, 3.0f},
        {4.95f, 0.08f, 0.08f, 0.072f, 0.068f, 2.4f}, {5.4f, 0.062f, 0.062f, 0.062f, 0.058f},
        {6.0f, 0.06f, 0.06f, 0.062f, 0.06f},         {6.5f, 0.045f, 0.045f, 0.045f, 0.045f},
        {6.9f, 0.012f, 0.012f, 0.012f, 0.012f}};
    skinTube(m.suit, torso, g, torso.stations(0.25f, 6.9f, kStep, 2), 24);
    // The aero hump rising behind the neck to meet the helmet, panels down the flanks, a
    // stripe down the chest.
    skinPad(m.suit, torso, g, 3.7f, 5.35f, 1.5f * kPi - 0.75f, 1.5f * kPi + 0.75f, 0.05f, 6, 6);
    for (float a : {0.0f, kPi}) skinPad(m.dark, torso, g, 1.2f, 3.4f, a - 0.4f, a + 0.4f, 0.005f, 5, 2);
    skinPad(m.white, torso, g, 2.4f, 4.1f, kPi / 2 - 0.13f, kPi / 2 + 0.13f, 0.004f, 4, 1);
}

Limb armLimb(const Skeleton& k, const Skeleton::Side& S, float& wristS) {
    Limb arm;
    Vec3 shoulder = k.pos(S.upper);
    Vec3 upperDir = normalize(S.elbow - shoulder), foreDir = normalize(S.grip - S.elbow);
    // From the collarbone's joint inside the shoulder out to the arm's, rounding over the top
    // of the shoulder into the upper arm, so the shoulder is one cap and no tube end shows.
    arm.points = {k.pos(S.shoulder), shoulder, S.elbow, S.grip, S.grip + foreDir.scale(0.06f)};
    arm.bends = {0, 0.07f, 0.05f, 0, 0};
    arm.bones = {k.skin(S.shoulder), k.skin(S.upper), k.skin(S.fore), k.skin(S.hand)};
    wristS = 3.0f - 0.065f / (S.grip - S.elbow).length();
    arm.boundaries = {1.0f, 2.0f, wristS};
    arm.widths = {0.35f, 0.2f, 0.06f};
    arm.axis = normalize(cross(upperDir, foreDir));
    arm.mirrored = S.x < 0;
    arm.prepare();
    return arm;
}

void armSkin(Skin& m, const Skeleton& k, const Skeleton::Side& S) {
    float wristS = 0;
    Limb arm = armLimb(k, S, wristS);
    std::vector<Girth> g = kArm;
    g.push_back({wristS - 0.04f, 0.032f, 0.031f, 0.029f, 0.029f});
    g.push_back({wristS + 0.03f, 0.028f, 0.027f, 0.026f, 0.026f});
    g.push_back({wristS + 0.08f, 0.014f, 0.014f, 0.014f, 0.014f});
    skinTube(m.suit, arm, g, arm.stations(0.1f, wristS + 0.08f, kStep, kPerBend), 14);
    // Shoulder cap over the deltoid, elbow cup over the point of the elbow, and a stripe.
    skinPad(m.dark, arm, g, 0.5f, 1.35f, -1.25f, 1.1f, 0.014f, 5, 5);
    skinPad(m.dark, arm, g, 1.82f, 2.24f, 1.5f * kPi - 1.0f, 1.5f * kPi + 1.0f, 0.014f, 4, 4);
    skinPad(m.white, arm, g, 1.1f, 1.8f, -0.2f, 0.2f, 0.004f, 3, 1);
}

Limb legLimb(const Skeleton& k, const Skeleton::Side& S) {
    Limb leg;
    Vec3 th = k.pos(S.thigh), thighDir = normalize(k.pos(S.shin) - th);
    // From behind the hip joint (the seat of the suit) to the ankle, then along the foot.
    leg.points = {th - thighDir.scale(0.1f),
                  th,
                  k.pos(S.shin),
                  k.pos(S.foot),
                  k.pos(S.toe),
                  k.pos(S.toe) + Vec3{0, -0.01f, -0.08f}};
    leg.bends = {0, 0, 0.055f, 0, 0, 0};
    leg.bones = {k.skin(k.hips), k.skin(S.thigh), k.skin(S.shin), k.skin(S.foot), k.skin(S.toe)};
    leg.boundaries = {1.0f, 2.0f, 3.0f, 4.0f};
    leg.widths = {0.4f, 0.2f, 0.1f, 0.12f};
    leg.axis = {1, 0, 0};
    leg.mirrored = S.x < 0;
    leg.prepare();
    return leg;
}

void legSkin(Skin& m, const Skeleton& k, const Skeleton::Side& S) {
    Limb leg = legLimb(k, S);
    skinTube(m.suit, leg, kLeg, leg.stations(0.05f, 2.97f, kStep, kPerBend), 16);
    // Knee armour over the front of the knee, the slider on its outside, a stripe up the thigh.
    skinPad(m.dark, leg, kLeg, 1.8f, 2.24f, kPi / 2 - 1.05f, kPi / 2 + 1.05f, 0.017f, 4, 5);
    skinPad(m.white, leg, kLeg, 1.9f, 2.14f, -0.42f, 0.38f, 0.018f, 3, 4);
    skinPad(m.white, leg, kLeg, 1.05f, 1.75f, -0.13f, 0.13f, 0.004f, 3, 1);
}
