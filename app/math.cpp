/*
 * Does the arithmetic behind the vector, quaternion and matrix types, plus float conversions that
 * stay defined at the ends of their range. Points go through a Mat4 that fromTRS builds from
 * translation, rotation and scale, and decompose takes such a matrix apart again with the help of
 * det and toQuat. Inversion and determinant share one cofactor expansion, and lookAt ends in that
 * inversion. Comparisons are often written negated so that NaN takes the fallback branch.
 */
#include "app/math.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "app/lanes.h"

float Vec3::length() const { return std::sqrt(x * x + y * y + z * z); }

Vec3 normalize(const Vec3& v) {
    float len = v.length();
    if (len > 1e-12f) return {v.x / len, v.y / len, v.z / len};
    return {0, 0, 0};
}

float wrapAngle(float angle) {
    // Neither loop below would end without this: infinity minus a turn is still infinity, and NaN
    // never satisfies the second condition.
    if (!std::isfinite(angle)) return 0.0f;
    // Whole turns first, so a huge angle does not loop for ages; the loops below then
    // settle the ends exactly as repeated subtraction would for ordinary angles.
    if (angle > 64.0f * kTwoPi || angle < -64.0f * kTwoPi) {
        // remainder takes off the nearest whole number of turns, so the result is already within
        // half a turn of zero.
        angle = static_cast<float>(std::remainder(static_cast<double>(angle), static_cast<double>(kTwoPi)));
    }
    while (angle > kPi) angle -= kTwoPi;
    while (!(angle >= -kPi)) angle += kTwoPi;
    return angle;
}

float toSingle(double d) {
    if (std::isnan(d)) return std::numeric_limits<float>::quiet_NaN();
    constexpr double kMax = std::numeric_limits<float>::max();
    // This is the midpoint between the largest float and 2^128. A tie rounds to even, which is the
    // infinity here, hence >= in the next test.
    constexpr double kHalfwayToInf = 0x1.ffffffp127;  // from here on, the nearest float is infinity
    if (d >= kHalfwayToInf) return std::numeric_limits<float>::infinity();
    if (d <= -kHalfwayToInf) return -std::numeric_limits<float>::infinity();
    // Between the largest float and that midpoint, rounding to nearest comes back down to the
    // largest float.
    if (d > kMax) return static_cast<float>(kMax);
    if (d < -kMax) return static_cast<float>(-kMax);
    return static_cast<float>(d);
}

int truncToInt(float f) {
    if (std::isnan(f)) return 0;
    // The two ends differ because INT_MAX has no exact float: 2^31 is the first value too large,
    // while -2^31 is exact and still fits an int.
    if (f >= 2147483648.0f) return INT_MAX;
    if (f < -2147483648.0f) return INT_MIN;
    return static_cast<int>(f);
}

// Uses the half angle because rotate applies the quaternion twice, once on each side. A quarter
// turn about (0, 0, 1) gives (0, 0, 0.7071, 0.7071). An axis that is not of unit length gives a
// quaternion that is not either.
Quat Quat::fromAxisAngle(const Vec3& axis, float angle) {
    float s = std::sin(angle * 0.5f);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}

namespace {
// Lane order is the member order x, y, z, w; the shuffle indices in mul count on it.
Lanes4 lanesOf(const Quat& q) {
    Lanes4 v;
    std::memcpy(&v, &q, sizeof v);
    return v;
}
}  // namespace

// The four components side by side, each the same three operations on the same products in
// the same order as written out one by one:
//   x = q.x r.w + q.w r.x + q.y r.z - q.z r.y
//   y = q.y r.w + q.w r.y + q.z r.x - q.x r.z
//   z = q.w r.z + q.z r.w + q.x r.y - q.y r.x
//   w = q.w r.w - q.x r.x - q.y r.y - q.z r.z
// (adding a negated product is subtracting it, bit for bit).
Quat Quat::mul(const Quat& r) const {
    static_assert(sizeof(Quat) == sizeof(Lanes4));
    const Lanes4 q = lanesOf(*this), b = lanesOf(r);
    // Only the w lane subtracts its second and third products; the fourth is subtracted in all
    // lanes, so it needs no sign.
    const Lanes4 signs{1, 1, 1, -1};
    const Lanes4 t1 = __builtin_shufflevector(q, q, 0, 1, 3, 3) * __builtin_shufflevector(b, b, 3, 3, 2, 3);
    const Lanes4 t2 = __builtin_shufflevector(q, q, 3, 3, 2, 0) * __builtin_shufflevector(b, b, 0, 1, 3, 0);
    const Lanes4 t3 = __builtin_shufflevector(q, q, 1, 2, 0, 1) * __builtin_shufflevector(b, b, 2, 0, 1, 1);
    const Lanes4 t4 = __builtin_shufflevector(q, q, 2, 0, 1, 2) * __builtin_shufflevector(b, b, 1, 2, 0, 2);
    const Lanes4 v = t1 + t2 * signs + t3 * signs - t4;
    return {v[0], v[1], v[2], v[3]};
}

// The conjugate undoes q only at unit length; otherwise the result is also scaled by |q| squared,
// so (0, 0, 0, 2) returns 4v. With the quarter turn about z, (1, 0, 0) becomes (0, 1, 0).
Vec3 Quat::rotate(const Vec3& v) const {
    Quat p{v.x, v.y, v.z, 0};
    Quat conj{-x, -y, -z, w};
    Quat r = mul(p).mul(conj);
    return {r.x, r.y, r.z};
}

// Column by column, the four rows side by side: each element is the sum from 0 of the four
// products in k order, as a row-by-row loop would add them.
Mat4 Mat4::mul(const Mat4& b) const {
    const Lanes4 a0 = load4(m), a1 = load4(m + 4), a2 = load4(m + 8), a3 = load4(m + 12);
    Mat4 r;
    for (int c = 0; c < 4; ++c) {
        const float* k = b.m + c * 4;
        // Starting from zero matters for the sign of zeros: 0 + (-0) is +0, whereas starting from
        // the first product could leave -0.
        Lanes4 s{};
        s = s + a0 * k[0];
        s = s + a1 * k[1];
        s = s + a2 * k[2];
        s = s + a3 * k[3];
        store4(r.m + c * 4, s);
    }
    return r;
}

namespace {
// Cofactor expansion shared by det and inverse: inv holds the adjugate (transposed cofactors).
void adjugate(const float* m, float* inv) {
    // Each entry is a signed 3x3 minor. The first four, inv[0], inv[4], inv[8] and inv[12], leave
    // out m[0..3], which is why det can pair them with that column. The output must not overlap m,
    // as later entries still read it.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
}
}  // namespace

float Mat4::det() const {
    float inv[16];
    adjugate(m, inv);
    // Expands along the first column. For a diagonal of 2, 3, 4, 1, inv[0] is 12 and the
    // determinant 24; inverse then gets 12 / 24 = 0.5 for its first element.
    return m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
}

Mat4 Mat4::inverse() const {
    float inv[16];
    adjugate(m, inv);
    float d = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // The limit is absolute, not relative to the size of the elements: a uniform scale of 1e-7 has
    // determinant 1e-21 and counts as singular.
    if (!(std::fabs(d) >= 1e-20f)) return Mat4{};
    float invDet = 1.0f / d;
    Mat4 r;
    for (int i = 0; i < 16; ++i) r.m[i] = inv[i] * invDet;
    return r;
}

Mat4 Mat4::fromTRS(const Vec3& t, const Quat& q, const Vec3& s) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    Mat4 r;
    // Each rotation column is multiplied by one scale factor, so scaling happens along the local
    // axes before the turn. The terms assume a unit q. For a quarter turn about z with s.x = 2,
    // the first column comes out as (0, 2, 0).
    r.m[0] = (1 - 2 * (y * y + z * z)) * s.x;
    r.m[1] = (2 * x * y + 2 * z * w) * s.x;
    r.m[2] = (2 * x * z - 2 * y * w) * s.x;
    r.m[3] = 0;
    r.m[4] = (2 * x * y - 2 * z * w) * s.y;
    r.m[5] = (1 - 2 * (x * x + z * z)) * s.y;
    r.m[6] = (2 * y * z + 2 * x * w) * s.y;
    r.m[7] = 0;
    r.m[8] = (2 * x * z + 2 * y * w) * s.z;
    r.m[9] = (2 * y * z - 2 * x * w) * s.z;
    r.m[10] = (1 - 2 * (x * x + y * y)) * s.z;
    r.m[11] = 0;
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    r.m[15] = 1;
    return r;
}

namespace {
float columnLength(const Mat4& a, int c) {
    return std::sqrt(a.m[c * 4] * a.m[c * 4] + a.m[c * 4 + 1] * a.m[c * 4 + 1] + a.m[c * 4 + 2] * a.m[c * 4 + 2]);
}
}  // namespace

Quat Mat4::toQuat() const {
    float lens[3] = {columnLength(*this, 0), columnLength(*this, 1), columnLength(*this, 2)};
    // Negating one column turns a mirrored basis into a proper rotation, which a quaternion can
    // hold. It must be the same axis that decompose negates.
    if (!(det() >= 0)) lens[0] = -lens[0];
    float R[3][3];  // R[row][col]
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) R[r][c] = m[c * 4 + r] / lens[c];
    Quat q;
    float trace = R[0][0] + R[1][1] + R[2][2];
    // Each branch solves first for a component that is safely away from zero, since the others are
    // divided by it. A positive trace means w is above 0.5.
    if (trace > 0) {
        float s = 0.5f / std::sqrt(trace + 1.0f);
        q.w = 0.25f / s;
        q.x = (R[2][1] - R[1][2]) * s;
        q.y = (R[0][2] - R[2][0]) * s;
        q.z = (R[1][0] - R[0][1]) * s;
    } else if (R[0][0] > R[1][1] && R[0][0] > R[2][2]) {
        // A half turn about x has diagonal 1, -1, -1 and trace -1, so it lands here: k = 2, x = 1
        // and the rest 0.
        float k = std::sqrt(1.0f + R[0][0] - R[1][1] - R[2][2]);
        float c = 0.5f / k;
        q.x = 0.5f * k;
        q.y = (R[1][0] + R[0][1]) * c;
        q.z = (R[2][0] + R[0][2]) * c;
        q.w = (R[2][1] - R[1][2]) * c;
    } else if (R[1][1] > R[2][2]) {
        float k = std::sqrt(1.0f + R[1][1] - R[0][0] - R[2][2]);
        float c = 0.5f / k;
        q.y = 0.5f * k;
        q.x = (R[1][0] + R[0][1]) * c;
        q.z = (R[2][1] + R[1][2]) * c;
        q.w = (R[0][2] - R[2][0]) * c;
    } else {
        float k = std::sqrt(1.0f + R[2][2] - R[0][0] - R[1][1]);
        float c = 0.5f / k;
        q.z = 0.5f * k;
        q.x = (R[2][0] + R[0][2]) * c;
        q.y = (R[2][1] + R[1][2]) * c;
        q.w = (R[1][0] - R[0][1]) * c;
    }
    float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A zero-length column makes 0 / 0 above, and the NaN reaches len through whichever branch
    // runs, so such a matrix gives the identity.
    if (!(len > 0)) return Quat{};
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

// The bottom row is not read and nothing is divided by w, so this suits affine matrices, not
// projections.
Vec3 Mat4::transformPoint(const Vec3& p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// Translation is left out, but scale still applies, so a unit direction may come back with another
// length.
Vec3 Mat4::transformDir(const Vec3& v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

void decompose(const Mat4& m, Vec3& translation, Quat& rotation, Vec3& scale) {
    translation = {m.m[12], m.m[13], m.m[14]};
    scale = {columnLength(m, 0), columnLength(m, 1), columnLength(m, 2)};
    // A diagonal of -2, 3, 4 has a negative determinant: the scale becomes (-2, 3, 4) and the
    // rotation the identity. Shear has no place in the three parts and is lost.
    if (!(m.det() >= 0)) scale.x = -scale.x;
    rotation = m.toQuat();
}

Mat4 lookAt(const Vec3& eye, const Vec3& target, const Vec3& up) {
    // Points from the target back to the eye, because the view looks along -Z.
    Vec3 Z = normalize(eye - target);
    Vec3 X = normalize(cross(up, Z));
    // up parallel to the view direction has a zero cross product, so a fixed side axis steps in.
    if (X.lengthSq() < 1e-8f) X = {1, 0, 0};
    Vec3 Y = cross(Z, X);
    Mat4 cam;
    cam.m[0] = X.x, cam.m[1] = X.y, cam.m[2] = X.z, cam.m[3] = 0;
    cam.m[4] = Y.x, cam.m[5] = Y.y, cam.m[6] = Y.z, cam.m[7] = 0;
    cam.m[8] = Z.x, cam.m[9] = Z.y, cam.m[10] = Z.z, cam.m[11] = 0;
    cam.m[12] = eye.x, cam.m[13] = eye.y, cam.m[14] = eye.z, cam.m[15] = 1;
    // cam places the camera in the world; its inverse brings the world to the camera. With the eye
    // at (0, 0, 5) looking at the origin, the origin maps to (0, 0, -5). When eye equals target, Z
    // and Y are zero and inverse falls back to the identity.
    return cam.inverse();
}

Quat normalizeOrIdentity(const Quat& q) {
    float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (!(len > 0)) return Quat{};
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}
