// Small value types and free functions for geometry. 32-bit floats throughout; every
// degenerate input has a defined fallback so callers need no checks of their own.
#pragma once

namespace kv_math_constants {
inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kTwoPi = 6.28318530717958647692f;
}  // namespace kv_math_constants
using kv_math_constants::kPi;
using kv_math_constants::kTwoPi;

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    static constexpr Vec3 zero() { return {0, 0, 0}; }
    float length() const;
    float lengthSq() const { return x * x + y * y + z * z; }
    Vec3 add(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 sub(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 scale(float s) const { return {x * s, y * s, z * s}; }
    static Vec3 lerp(const Vec3& a, const Vec3& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
};

inline Vec3 operator+(const Vec3& a, const Vec3& b) { return a.add(b); }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return a.sub(b); }
inline Vec3 operator*(const Vec3& a, float s) { return a.scale(s); }
inline Vec3 operator*(float s, const Vec3& a) { return a.scale(s); }
inline Vec3 operator-(const Vec3& a) { return {-a.x, -a.y, -a.z}; }

inline float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// v / |v|, or the zero vector when |v| <= 1e-12.
Vec3 normalize(const Vec3& v);

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;  // also a linear RGBA colour
    constexpr Vec4() = default;
    constexpr Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};

// lo when v is not >= lo (so NaN gives lo); otherwise v when v < hi, else hi.
inline float clamp(float v, float lo, float hi) {
    if (!(v >= lo)) return lo;
    return v < hi ? v : hi;
}
inline float lerp(float a, float b, float t) { return a + (b - a) * t; }
// Moves an angle by whole turns into [-pi, pi]. Non-finite angles give 0.
float wrapAngle(float angle);
// d rounded to single precision as the hardware does: a value that rounds past float's range
// gives an infinity (a plain conversion of such a double is undefined).
float toSingle(double d);
// f truncated toward zero; NaN gives 0 and values beyond the int range its nearest end.
int truncToInt(float f);

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;  // w is the scalar part
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static Quat fromAxisAngle(const Vec3& axis, float angle);  // axis is not normalised
    Quat mul(const Quat& r) const;                             // Hamilton product this * r
    Vec3 rotate(const Vec3& v) const;                          // vector part of q (v,0) q*
};
inline Quat conjugate(const Quat& q) { return {-q.x, -q.y, -q.z, q.w}; }
// q / |q|, or the identity when |q| is 0 (or not a number).
Quat normalizeOrIdentity(const Quat& q);

// Column-major: m[c * 4 + r]; translation in m[12..14]; points map as M * p.
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    static Mat4 identity() { return Mat4{}; }
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }
    Mat4 mul(const Mat4& b) const;  // this * b: b applies first
    float det() const;
    Mat4 inverse() const;  // identity when |det| < 1e-20 or det is NaN
    static Mat4 fromTRS(const Vec3& t, const Quat& q, const Vec3& s);  // T * R(q) * S
    Quat toQuat() const;  // rotation part; a mirrored matrix flips the first axis
    Vec3 transformPoint(const Vec3& p) const;
    Vec3 transformDir(const Vec3& v) const;
};

// Splits m into translation, rotation and per-axis scale; the x scale is negative for a
// mirrored matrix, so fromTRS of the parts gives m back.
void decompose(const Mat4& m, Vec3& translation, Quat& rotation, Vec3& scale);
// Right-handed view matrix; the camera looks along its -Z axis.
Mat4 lookAt(const Vec3& eye, const Vec3& target, const Vec3& up);
