// Gloves and boots: the gauntlet over the sleeve, the back of the hand with its knuckle guard
// and fingers wrapped round the grip (the right index and middle along their joints over the
// lever); the boot's shaft up the calf with a shin plate, and the foot on the peg with its sole
// and toe slider. They follow the arm and leg paths, so they move with the limbs they cover.
#include <cmath>

#include "tools/assetgen/loft.h"
#include "tools/assetgen/rider_parts.h"

namespace {

// A finger swept through its points, each ring on the joint given for it.
void finger(Mesh& m, const std::vector<Vec3>& pts, const std::vector<Weights>& ws, float r0, float r1) {
    std::vector<float> radii;
    for (size_t k = 0; k < pts.size(); ++k)
        radii.push_back(k + 1 == pts.size() ? r1 * 0.5f : lerp(r0, r1, float(k) / float(pts.size() - 1)));
    Mesh t;
    addSweep(t, Mat4{}, pts, radii, 6, {1, 1, 1, 1}, true, false);
    // Ring vertices in path order, then the start cap's centre and ring.
    for (size_t k = 0; k < pts.size(); ++k)
        for (int i = 0; i < 6; ++i) {
            t.joints.push_back(ws[k].joint);
            t.weights.push_back(ws[k].weight);
        }
    weighAll(t, t.joints.size(), ws[0]);
    m.append(t);
}

}  // namespace

void gloveSkin(Skin& m, const Skeleton& k, const Skeleton::Side& S) {
    float wristS = 0;
    Limb arm = armLimb(k, S, wristS);
    // The gauntlet: a flared cuff over the sleeve's end, snug at the wrist.
    const std::vector<Girth> cuff = {
        {wristS - 0.32f, 0.044f, 0.043f, 0.042f, 0.042f}, {wristS - 0.28f, 0.047f, 0.046f, 0.045f, 0.045f},
        {wristS - 0.12f, 0.043f, 0.042f, 0.04f, 0.04f},   {wristS - 0.03f, 0.036f, 0.035f, 0.033f, 0.033f},
        {wristS + 0.02f, 0.033f, 0.032f, 0.03f, 0.03f},   {wristS + 0.06f, 0.026f, 0.025f, 0.024f, 0.024f}};
    skinTube(m.glove, arm, cuff, arm.stations(wristS - 0.32f, wristS + 0.06f, 0.03f, 4), 14);

    Vec3 g = S.grip, fwd = normalize(S.grip - S.elbow);
    Vec3 wrist = g - fwd.scale(0.068f), knuckle = g + Vec3{0, 0.026f, -0.018f};
    Limb hand = twoBoneLimb({wrist - fwd.scale(0.012f), wrist, Vec3::lerp(wrist, knuckle, 0.55f) + Vec3{0, 0.013f, 0},
                             knuckle, knuckle + Vec3{0, -0.007f, -0.016f}},
                            k.skin(S.fore), k.skin(S.hand), 0.6f, 0.5f, S.x < 0);
    const std::vector<Girth> back = {{0.0f, 0.032f, 0.032f, 0.027f, 0.027f},
                                     {1.0f, 0.041f, 0.041f, 0.026f, 0.022f},
                                     {2.0f, 0.05f, 0.05f, 0.024f, 0.018f},
                                     {3.0f, 0.049f, 0.049f, 0.017f, 0.013f, 3.0f},
                                     {4.0f, 0.022f, 0.022f, 0.007f, 0.007f, 2.5f}};
    skinTube(m.glove, hand, back, {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f}, 12);
    // The hard knuckle guard across the back of the hand.
    skinPad(m.dark, hand, back, 2.3f, 3.25f, kPi / 2 - 1.1f, kPi / 2 + 1.1f, 0.008f, 3, 4);

    Weights onHand = single(k.skin(S.hand));
    // A finger round the bar at offset dx along it (outward), through the angles from..to.
    auto round = [&](float dx, float from, float to, float r) {
        std::vector<Vec3> pts;
        for (int f = 0; f <= 4; ++f) {
            float a = lerp(from, to, float(f) / 4.0f), rr = 0.0185f + r;
            pts.push_back(g + Vec3{dx * S.x, rr * std::sin(a), rr * std::cos(a)});
        }
        finger(m.glove, pts, std::vector<Weights>(pts.size(), onHand), r, r * 0.88f);
    };
    if (S.index[0] >= 0) {
        for (const int* chain : {S.index, S.middle}) {
            Vec3 base = knuckle + Vec3{chain == S.index ? -0.013f : 0.015f, -0.002f, 0.004f};
            Vec3 j1 = k.pos(chain[0]), j2 = k.pos(chain[1]), j3 = k.pos(chain[2]);
            finger(m.glove, {base, Vec3::lerp(base, j1, 0.5f), j1, j2, j3, j3 + normalize(j3 - j2).scale(0.017f)},
                   {onHand, onHand, single(k.skin(chain[0])), single(k.skin(chain[1])), single(k.skin(chain[2])),
                    single(k.skin(chain[2]))},
                   0.0108f, 0.0094f);
        }
    } else {
        round(-0.013f, 1.45f, 4.35f, 0.0106f);
        round(0.013f, 1.45f, 4.4f, 0.0108f);
    }
    round(0.037f, 1.5f, 4.3f, 0.0102f);
    round(0.058f, 1.5f, 4.2f, 0.009f);
    // The thumb from the inside of the palm round under the bar.
    std::vector<Vec3> thumb;
    for (int f = 0; f <= 4; ++f) {
        float t = float(f) / 4.0f, a = lerp(0.3f, -1.7f, t), rr = 0.03f;
        thumb.push_back(
            g + Vec3{S.x * lerp(-0.047f, -0.03f, t), rr * std::sin(a), rr * std::cos(a) + (f == 0 ? 0.006f : 0.0f)});
    }
    finger(m.glove, thumb, std::vector<Weights>(thumb.size(), onHand), 0.012f, 0.0102f);
}

void bootSkin(Skin& m, const Skeleton& k, const Skeleton::Side& S) {
    Limb leg = legLimb(k, S);
    // The shaft from mid-calf, flared at its top, down over the ankle.
    const std::vector<Girth> shaft = {{2.28f, 0.057f, 0.054f, 0.052f, 0.068f}, {2.35f, 0.061f, 0.058f, 0.057f, 0.071f},
                                      {2.55f, 0.054f, 0.051f, 0.051f, 0.06f},  {2.8f, 0.047f, 0.045f, 0.047f, 0.048f},
                                      {3.0f, 0.046f, 0.044f, 0.05f, 0.046f},   {3.06f, 0.044f, 0.042f, 0.046f, 0.044f}};
    skinTube(m.boot, leg, shaft, leg.stations(2.28f, 3.06f, 0.045f, 4), 14);
    skinPad(m.boot, leg, shaft, 2.36f, 2.95f, kPi / 2 - 0.7f, kPi / 2 + 0.7f, 0.012f, 4, 3);
    // The foot from the heel to the toe, boxy, on a sole that stands proud of it.
    Vec3 ankle = k.pos(S.foot), toe = k.pos(S.toe);
    Limb foot = twoBoneLimb({ankle + Vec3{0, -0.035f, 0.085f}, ankle + Vec3{0, -0.04f, 0.0f},
                             toe + Vec3{0, 0.002f, 0.0f}, toe + Vec3{0, -0.014f, -0.085f}},
                            k.skin(S.foot), k.skin(S.toe), 2.0f, 0.15f, S.x < 0);
    const std::vector<Girth> shape = {
        {0.0f, 0.025f, 0.025f, 0.02f, 0.02f, 3},    {0.1f, 0.04f, 0.04f, 0.05f, 0.035f, 3},
        {0.5f, 0.046f, 0.044f, 0.068f, 0.035f, 3},  {1.0f, 0.048f, 0.046f, 0.058f, 0.032f, 3.2f},
        {1.6f, 0.05f, 0.048f, 0.042f, 0.03f, 3.2f}, {2.0f, 0.05f, 0.047f, 0.034f, 0.028f, 3.2f},
        {2.5f, 0.044f, 0.04f, 0.028f, 0.024f, 3},   {2.85f, 0.03f, 0.028f, 0.02f, 0.018f, 3},
        {3.0f, 0.012f, 0.012f, 0.01f, 0.01f, 3}};
    skinTube(m.boot, foot, shape, foot.stations(0.0f, 3.0f, 0.032f, 4), 12);
    skinPad(m.boot, foot, shape, 0.08f, 2.9f, 1.5f * kPi - 1.2f, 1.5f * kPi + 1.2f, 0.009f, 6, 3);
    skinPad(m.white, foot, shape, 2.15f, 2.85f, -0.55f, 0.6f, 0.009f, 3, 3);
}
