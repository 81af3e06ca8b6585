// Control points of the tracks and the closed centripetal Catmull-Rom spline through them.
// The spline parameter runs 0..1 once around the loop, each segment taking an equal share,
// so it is not arc length: anything that needs distances samples it densely first.
#pragma once
#include <vector>

// A position in the ground plane, metres (y is up and not stored).
struct GroundPoint {
    float x = 0, z = 0;
};

// The player's own layout (track kind 2): written by the track editor and loadCustomTrack.
extern std::vector<GroundPoint> customPoints;

// The built-in layouts: 13 points of the Frostbite Circuit, 18 of the city layout.
const std::vector<GroundPoint>& defaultCircuitPoints();
const std::vector<GroundPoint>& cityLayoutPoints();

// Kind 1: the city layout; kind 2: a copy of customPoints when it holds at least 4
// points; anything else: the default circuit. Never fewer than 4 points.
std::vector<GroundPoint> trackControlPoints(int kind);

// The closed spline through points (at least one) at parameter t; passes exactly through
// control point k whenever points.size() * t is the whole number k.
void catmullRomAt(const std::vector<GroundPoint>& points, float t, float& x, float& z);

// n + 1 samples at t = i * (1/n), i = 0..n; the last lands back on the first point.
void sampleTrackSpline(const std::vector<GroundPoint>& points, int n, std::vector<float>& xs,
                       std::vector<float>& zs);

// Cumulative chord lengths of a sampled polyline: out[0] = 0, out[j] = out[j - 1] +
// |sample j - sample j - 1|. The distance table that turns the spline parameter into metres.
void cumulativeChords(const std::vector<float>& xs, const std::vector<float>& zs, std::vector<float>& out);

// The editor's outline of customPoints: 901 points around the loop; below 3 points, the
// points themselves.
std::vector<GroundPoint> previewTrack();
