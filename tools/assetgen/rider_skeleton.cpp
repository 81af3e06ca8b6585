// The rider's skeleton, sized as an adult in leathers: hips to the helmet's crown about 0.9 m,
// upper arm 0.31 m and forearm to the grip 0.32 m, thigh and shin about 0.44 m. Every joint
// keeps the bike's axes at rest (x right, y up, z back), so the rotations the riding code
// applies about local axes read as the body's own.
#include <algorithm>
#include <cmath>

#include "tools/assetgen/rider_parts.h"

int Skeleton::skin(int n) const {
    for (size_t i = 0; i < joints.size(); ++i)
        if (joints[i] == n) return int(i);
    return 0;
}

int Skeleton::joint(const std::string& name, int parent, const Vec3& at) {
    int n = b.node(name, parent, at - (parent == rider ? Vec3{0, 0, 0} : pos(parent)));
    joints.push_back(n);
    return n;
}

namespace {

// Elbow on the bend plane through shoulder and hand that contains `hint`.
Vec3 elbowFor(const Vec3& s, const Vec3& h, float l1, float l2, const Vec3& hint) {
    Vec3 d = h - s;
    float len = d.length();
    Vec3 u = d.scale(1 / len);
    float a = (l1 * l1 - l2 * l2 + len * len) / (2 * len);
    float r = std::sqrt(std::max(l1 * l1 - a * a, 0.0f));
    Vec3 perp = normalize(hint - u.scale(dot(hint, u)));
    return s + u.scale(a) + perp.scale(r);
}

}  // namespace

void buildSkeleton(Skeleton& k, const Vec3& gripR, const Vec3& gripL) {
    // The spine leans over the tank from the seat and curves up again through the neck, so the
    // head looks ahead.
    k.hips = k.joint("Hips", k.rider, {0, 0.93f, 0.22f});
    k.spine = k.joint("Spine", k.hips, {0, 1.055f, 0.19f});
    k.spine1 = k.joint("Spine1", k.spine, {0, 1.2f, 0.135f});
    k.spine2 = k.joint("Spine2", k.spine1, {0, 1.34f, 0.065f});
    k.neck = k.joint("Neck", k.spine2, {0, 1.467f, 0.005f});
    k.head = k.joint("Head", k.neck, {0, 1.57f, -0.025f});
    for (int i = 0; i < 2; ++i) {
        Skeleton::Side& S = k.sides[i];
        S.x = i == 0 ? 1.0f : -1.0f;
        std::string sx = i == 0 ? "R" : "L";
        S.grip = i == 0 ? gripR : gripL;
        S.shoulder = k.joint("Shoulder" + sx, k.spine2, {0.065f * S.x, 1.427f, 0.04f});
        Vec3 sp{0.175f * S.x, 1.412f, 0.05f};
        S.upper = k.joint("UpperArm" + sx, S.shoulder, sp);
        // Elbows out and down, as a rider holds them over the tank.
        S.elbow = elbowFor(sp, S.grip, 0.31f, 0.32f, {0.6f * S.x, -0.75f, 0.25f});
        S.fore = k.joint("Forearm" + sx, S.upper, S.elbow);
        S.hand = k.joint("Hand" + sx, S.fore, S.grip);
        if (i == 0) {
            // Index and middle fingers of the right hand reach over the brake lever.
            int idx = S.hand, mid = S.hand;
            const Vec3 step[3] = {{0.0f, 0.015f, -0.06f}, {0.0f, 0.0f, -0.035f}, {0.0f, -0.02f, -0.02f}};
            for (int f = 0; f < 3; ++f) {
                idx = k.joint("Index" + std::to_string(f + 1) + ".R", idx,
                              k.pos(idx) + step[f] + Vec3{f ? 0.0f : -0.01f, 0, 0});
                mid = k.joint("Middle" + std::to_string(f + 1) + ".R", mid,
                              k.pos(mid) + step[f] + Vec3{f ? 0.0f : 0.015f, 0, 0});
                S.index[f] = idx;
                S.middle[f] = mid;
            }
        }
        S.thigh = k.joint("Thigh" + sx, k.hips, {0.095f * S.x, 0.905f, 0.22f});
        S.shin = k.joint("Shin" + sx, S.thigh, {0.21f * S.x, 0.72f, -0.16f});
        S.foot = k.joint("Foot" + sx, S.shin, {0.18f * S.x, 0.37f, 0.12f});
        S.toe = k.joint("Toe" + sx, S.foot, {0.18f * S.x, 0.33f, -0.03f});
    }
}
