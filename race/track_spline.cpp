/*
 * Holds the control points of the circuits and turns a closed list of them into a smooth curve.
 * trackControlPoints picks the list, and catmullRomAt evaluates the curve at a parameter where 0
 * to 1 is one whole lap. sampleTrackSpline and previewTrack call it at even parameter steps, which
 * are not even distances; cumulativeChords measures the distances between such samples.
 */
#include "race/track_spline.h"

#include <cmath>

std::vector<GroundPoint> customPoints;

const std::vector<GroundPoint>& defaultCircuitPoints() {
    static const std::vector<GroundPoint> points = {
        {0, 0},       {420, -40},  {760, 80},   {880, 380},  {700, 640},
        {420, 600},   {260, 820},  {-80, 860},  {-380, 700}, {-420, 420},
        {-260, 240},  {-480, 40},  {-300, -160},
    };
    return points;
}

const std::vector<GroundPoint>& cityLayoutPoints() {
    static const std::vector<GroundPoint> points = {
        {0, 0},       {560, 0},     {640, -40},   {680, -120},  {680, -520},  {640, -600},
        {560, -640},  {200, -640},  {120, -600},  {80, -520},   {80, -380},   {40, -300},
        {-40, -260},  {-360, -260}, {-440, -220}, {-480, -140}, {-470, -40},  {-400, 0},
    };
    return points;
}

std::vector<GroundPoint> trackControlPoints(int kind) {
    if (kind == 1) return cityLayoutPoints();
    // A custom list of three points or fewer gives the default circuit.
    if (kind == 2 && customPoints.size() >= 4) return customPoints;
    return defaultCircuitPoints();
}

namespace {

// Square root of the chord length: the centripetal knot interval.
float knotInterval(const GroundPoint& a, const GroundPoint& b) {
    float dx = b.x - a.x, dz = b.z - a.z;
    // The fourth root of the squared length is the square root of the length: a 100 m chord gives
    // 10.
    return std::pow(dx * dx + dz * dz, 0.25f);
}

float hermite(float p0, float p1, float p2, float p3, float d0, float d1, float d2, float s) {
    // m1 and m2 are the tangents at p1 and p2, scaled by d1 to a segment running from 0 to 1. The
    // cubic gives p1 at s = 0 and p2 at s = 1, and neighbouring segments share the tangent
    // direction at their common point.
    float m1 = d1 * ((p1 - p0) / d0 - (p2 - p0) / (d0 + d1) + (p2 - p1) / d1);
    float m2 = d1 * ((p2 - p1) / d1 - (p3 - p1) / (d1 + d2) + (p3 - p2) / d2);
    return (((2 * p1 - 2 * p2 + m1 + m2) * s + (3 * p2 - 3 * p1 - 2 * m1 - m2)) * s + m1) * s + p1;
}

}  // namespace

// Needs at least one point, because the indices are taken modulo n. With 13 points, t = 0.5 gives
// u = 6.5: halfway between points 6 and 7, shaped by points 5 and 8. Indices wrap both ways, so a
// negative t works too.
void catmullRomAt(const std::vector<GroundPoint>& points, float t, float& x, float& z) {
    const int n = static_cast<int>(points.size());
    float u = static_cast<float>(n) * t;
    float segF = std::floor(u);
    // Only a finite parameter within reach of an int names a segment; anything else gives
    // the start of the loop instead of an overflowing conversion.
    if (!(segF >= -1e9f && segF <= 1e9f)) u = segF = 0;
    int seg = static_cast<int>(segF);
    float s = u - segF;
    int i1 = ((seg % n) + n) % n;
    int i0 = (i1 - 1 + n) % n;
    int i2 = (i1 + 1) % n;
    int i3 = (i1 + 2) % n;
    const GroundPoint& a = points[i0];
    const GroundPoint& b = points[i1];
    const GroundPoint& c = points[i2];
    const GroundPoint& d = points[i3];
    float d0 = knotInterval(b, a);
    float d1 = knotInterval(c, b);
    float d2 = knotInterval(d, c);
    // Repeated points would divide by zero; the replacements keep every divisor positive.
    if (!(d1 >= 1e-4f)) d1 = 1.0f;
    // d1 is made valid first because d0 and d2 borrow it. The negated comparison also catches NaN.
    if (!(d0 >= 1e-4f)) d0 = d1;
    if (!(d2 >= 1e-4f)) d2 = d1;
    x = hermite(a.x, b.x, c.x, d.x, d0, d1, d2, s);
    z = hermite(a.z, b.z, c.z, d.z, d0, d1, d2, s);
}

void sampleTrackSpline(const std::vector<GroundPoint>& points, int n, std::vector<float>& xs,
                       std::vector<float>& zs) {
    // One sample more than n: the last, at t = 1, comes back to the first, so the closing stretch
    // is measured as well.
    xs.resize(static_cast<size_t>(n) + 1);
    zs.resize(static_cast<size_t>(n) + 1);
    const float step = 1.0f / static_cast<float>(n);
    for (int i = 0; i <= n; ++i) catmullRomAt(points, static_cast<float>(i) * step, xs[i], zs[i]);
}

// out[j] is the length from the first sample to sample j, so the last entry is the total. zs must
// be as long as xs.
void cumulativeChords(const std::vector<float>& xs, const std::vector<float>& zs, std::vector<float>& out) {
    out.resize(xs.size());
    if (xs.empty()) return;
    out[0] = 0;
    for (size_t j = 1; j < xs.size(); ++j) {
        float dx = xs[j] - xs[j - 1], dz = zs[j] - zs[j - 1];
        out[j] = out[j - 1] + std::sqrt(dx * dx + dz * dz);
    }
}

std::vector<GroundPoint> previewTrack() {
    // Fewer than three points make no loop to draw, so they are returned as they are. Otherwise
    // 901 points are made, the last closing the loop.
    if (customPoints.size() < 3) return customPoints;
    std::vector<GroundPoint> out(901);
    for (int i = 0; i <= 900; ++i)
        catmullRomAt(customPoints, static_cast<float>(i) * 0.0011111111f, out[i].x, out[i].z);
    return out;
}
