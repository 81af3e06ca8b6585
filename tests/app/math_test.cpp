/*
 * Checks the vector, quaternion and matrix helpers against hand-worked values, and against results
 * that must agree by two routes, such as a matrix times its inverse. Rounded results are compared
 * within a tolerance, while the fallbacks are compared exactly. The tests share expectMatNear but
 * no state, so they can run in any order.
 */
#include "app/math.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// An eps of 0 asks for exact equality, and a NaN element fails at any eps because comparisons with
// NaN are false.
void expectMatNear(const Mat4& a, const Mat4& b, float eps = 1e-5f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], eps) << "element " << i;
}

// Squared, 1e-13 is 1e-26 and 2e-12 is 4e-24, so the cutoff below which a zero vector comes back
// lies between them.
TEST(Math, NormalizeThreshold) {
    Vec3 tiny{1e-13f, 0, 0};
    EXPECT_EQ(normalize(tiny).lengthSq(), 0.0f);
    Vec3 small{2e-12f, 0, 0};
    EXPECT_NEAR(normalize(small).x, 1.0f, 1e-6f);
}

TEST(Math, ClampHandlesNaNAndInvertedRange) {
    EXPECT_EQ(clamp(std::nanf(""), 0, 1), 0.0f);
    EXPECT_EQ(clamp(5, 2, 1), 1.0f);
    EXPECT_EQ(clamp(-1, 0, 1), 0.0f);
    EXPECT_EQ(clamp(0.5f, 0, 1), 0.5f);
}

// Both ends of the range stay as they are: pi and -pi do not turn into each other. Just outside
// it, -3.5 gains one full turn and becomes about 2.783.
TEST(Math, WrapAngle) {
    EXPECT_EQ(wrapAngle(kPi), kPi);
    EXPECT_EQ(wrapAngle(-kPi), -kPi);
    EXPECT_NEAR(wrapAngle(3 * kPi), kPi, 1e-5f);
    EXPECT_NEAR(wrapAngle(-3.5f), -3.5f + kTwoPi, 1e-6f);
    // Huge and non-finite angles come back in range without looping for ever.
    for (float a : {1e30f, -1e30f, 3e9f, INFINITY, -INFINITY, NAN}) {
        float w = wrapAngle(a);
        EXPECT_TRUE(w >= -kPi && w <= kPi) << a;
    }
}

TEST(Math, InverseFallbacksAndTranslation) {
    Mat4 singular;
    singular.m[0] = 1e-7f;
    singular.m[5] = 1e-7f;
    singular.m[10] = 1e-7f;  // det 1e-21
    expectMatNear(singular.inverse(), Mat4::identity(), 0);
    Mat4 t = Mat4::fromTRS({1, 2, 3}, Quat{}, {1, 1, 1});
    Mat4 inv = t.inverse();
    EXPECT_FLOAT_EQ(inv.m[12], -1);
    EXPECT_FLOAT_EQ(inv.m[13], -2);
    EXPECT_FLOAT_EQ(inv.m[14], -3);
    Mat4 nan;
    nan.m[0] = NAN;
    expectMatNear(nan.inverse(), Mat4::identity(), 0);
}

TEST(Math, InverseOfGeneralMatrix) {
    Quat q = Quat::fromAxisAngle(normalize({1, 2, 3}), 0.7f);
    Mat4 m = Mat4::fromTRS({4, -5, 6}, q, {2, 0.5f, 3});
    expectMatNear(m.mul(m.inverse()), Mat4::identity(), 1e-5f);
}

TEST(Math, DecomposeMirroredMatrix) {
    Quat q = Quat::fromAxisAngle(normalize({0.3f, -1, 0.2f}), 1.1f);
    // The scale product is -24, so the matrix mirrors. The sign is expected back on x, with y and
    // z positive.
    Mat4 m = Mat4::fromTRS({1, 2, 3}, q, {-2, 3, 4});
    Vec3 t, s;
    Quat r;
    decompose(m, t, r, s);
    EXPECT_NEAR(s.x, -2, 1e-5f);
    EXPECT_NEAR(s.y, 3, 1e-5f);
    EXPECT_NEAR(s.z, 4, 1e-5f);
    // A quaternion and its negative are the same rotation, so the recovered one is flipped to q's
    // side before its parts are compared.
    float sign = (r.w * q.w + r.x * q.x + r.y * q.y + r.z * q.z) < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(r.x * sign, q.x, 1e-5f);
    EXPECT_NEAR(r.y * sign, q.y, 1e-5f);
    EXPECT_NEAR(r.z * sign, q.z, 1e-5f);
    EXPECT_NEAR(r.w * sign, q.w, 1e-5f);
    expectMatNear(Mat4::fromTRS(t, r, s), m, 1e-5f);
}

TEST(Math, ToQuatCoversEveryBranch) {
    // Rotations of pi about each axis reach the three non-trace branches.
    for (Vec3 axis : {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}, normalize({1, 1, 0})}) {
        Quat q = Quat::fromAxisAngle(axis, kPi);
        Quat r = Mat4::fromTRS({}, q, {1, 1, 1}).toQuat();
        float d = std::fabs(r.x * q.x + r.y * q.y + r.z * q.z + r.w * q.w);
        EXPECT_NEAR(d, 1.0f, 1e-5f);
    }
}

TEST(Math, QuatRotateAndMul) {
    Quat q = Quat::fromAxisAngle({0, 1, 0}, kPi / 2);
    Vec3 v = q.rotate({1, 0, 0});
    EXPECT_NEAR(v.x, 0, 1e-6f);
    EXPECT_NEAR(v.z, -1, 1e-6f);
    Quat qq = q.mul(q);  // half a turn
    Vec3 w = qq.rotate({1, 0, 0});
    EXPECT_NEAR(w.x, -1, 1e-6f);
    // Matches the matrix built from the same quaternion.
    Vec3 mv = Mat4::fromTRS({}, q, {1, 1, 1}).transformDir({1, 0, 0});
    EXPECT_NEAR(mv.z, v.z, 1e-6f);
}

TEST(Math, LookAt) {
    Mat4 v = lookAt({0, 0, 5}, {0, 0, 0}, {0, 1, 0});
    Vec3 p = v.transformPoint({0, 0, 0});
    EXPECT_NEAR(p.z, -5, 1e-6f);  // the target lies ahead, along -z
    // Up parallel to the view direction: X falls back to (1, 0, 0).
    Mat4 d = lookAt({0, 5, 0}, {0, 0, 0}, {0, 1, 0});
    // The inverse of a view matrix is the camera's own placement, whose first column is its X
    // axis.
    Mat4 cam = d.inverse();
    EXPECT_NEAR(cam.m[0], 1, 1e-6f);
    // Eye on the target gives the identity.
    expectMatNear(lookAt({1, 1, 1}, {1, 1, 1}, {0, 1, 0}), Mat4::identity(), 0);
}

}  // namespace
