/*
 * Checks the closed curve laid through a track's control points: which points each kind of track
 * uses, that the curve passes through them, and that it ends where it began. The parameter runs
 * from 0 to 1 over the whole lap with an equal share for each segment, whatever the segment's
 * length. sampleTrackSpline and previewTrack step through that same parameter, so their results
 * can be compared with single points of the curve.
 */
#include "race/track_spline.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Puts the shared custom points back when a test ends, also after a failed ASSERT.
struct CustomPointsGuard {
    std::vector<GroundPoint> saved = customPoints;
    ~CustomPointsGuard() { customPoints = saved; }
};

// Compares exactly, without a tolerance, since the points should be handed on untouched.
bool samePoints(const std::vector<GroundPoint>& a, const std::vector<GroundPoint>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].z != b[i].z) return false;
    return true;
}

}  // namespace

TEST(TrackSpline, ControlPointsByKind) {
    CustomPointsGuard guard;
    ASSERT_EQ(defaultCircuitPoints().size(), 13u);
    ASSERT_EQ(cityLayoutPoints().size(), 18u);
    EXPECT_EQ(defaultCircuitPoints()[1].x, 420);
    EXPECT_EQ(defaultCircuitPoints()[1].z, -40);
    EXPECT_EQ(defaultCircuitPoints()[12].z, -160);
    EXPECT_EQ(cityLayoutPoints()[16].x, -470);

    EXPECT_TRUE(samePoints(trackControlPoints(1), cityLayoutPoints()));
    for (int kind : {0, 5, -1}) EXPECT_TRUE(samePoints(trackControlPoints(kind), defaultCircuitPoints())) << kind;

    customPoints = {{0, 0}, {100, 0}, {100, 100}};
    // Three points are too few to race on, so kind 2 falls back to the default circuit until a
    // fourth is added.
    EXPECT_TRUE(samePoints(trackControlPoints(2), defaultCircuitPoints()));
    customPoints.push_back({0, 100});
    EXPECT_TRUE(samePoints(trackControlPoints(2), customPoints));
}

TEST(TrackSpline, PassesExactlyThroughEveryControlPoint) {
    const auto& pts = defaultCircuitPoints();
    const int n = static_cast<int>(pts.size());
    // k runs up to and including n: at t = 1 the curve must be back at the first point, which k %
    // n picks.
    for (int k = 0; k <= n; ++k) {
        float x = -1, z = -1;
        // t = k / n lands on a whole number of segments.
        catmullRomAt(pts, static_cast<float>(k) / static_cast<float>(n), x, z);
        EXPECT_NEAR(x, pts[k % n].x, 1e-3f) << k;
        EXPECT_NEAR(z, pts[k % n].z, 1e-3f) << k;
    }
    float x, z;
    catmullRomAt(pts, 0.0f, x, z);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(z, 0.0f);
    // Negative parameters come round the loop from the other side.
    catmullRomAt(pts, -1.0f / 13.0f, x, z);
    // One segment back from the start is the last of the 13 points, index 12.
    EXPECT_NEAR(x, pts[12].x, 1e-3f);
    EXPECT_NEAR(z, pts[12].z, 1e-3f);
}

TEST(TrackSpline, RepeatedPointsStayFinite) {
    const std::vector<std::vector<GroundPoint>> layouts = {
        {{5, 5}, {5, 5}, {5, 5}, {5, 5}},
        {{0, 0}, {0, 0}, {100, 0}, {100, 100}, {100, 100}, {0, 100}},
        {{7, -3}},
    };
    for (const auto& pts : layouts) {
        std::vector<float> xs, zs;
        // Coinciding neighbours, down to a layout of one single point, must not lead to a division
        // by zero that would spread NaN or infinity through the samples.
        sampleTrackSpline(pts, 400, xs, zs);
        for (size_t i = 0; i < xs.size(); ++i) {
            ASSERT_TRUE(std::isfinite(xs[i]) && std::isfinite(zs[i])) << pts.size() << " points, sample " << i;
        }
    }
}

TEST(TrackSpline, SamplingClosesTheLoop) {
    std::vector<float> xs, zs;
    sampleTrackSpline(defaultCircuitPoints(), 4000, xs, zs);
    // 4000 steps have 4001 ends. The last sample repeats the first, so the loop closes without
    // special handling.
    ASSERT_EQ(xs.size(), 4001u);
    ASSERT_EQ(zs.size(), 4001u);
    EXPECT_EQ(xs[0], 0.0f);
    EXPECT_EQ(zs[0], 0.0f);
    EXPECT_NEAR(xs[4000], xs[0], 1e-3f);
    EXPECT_NEAR(zs[4000], zs[0], 1e-3f);
    // A quarter of the parameter is a quarter of the segments: 13 / 4 = 3.25 segments in.
    float x, z;
    catmullRomAt(defaultCircuitPoints(), 0.25f, x, z);
    // Sample 1000 of 4000 has exactly the parameter 0.25, so the two results must match to the
    // last bit.
    EXPECT_EQ(xs[1000], x);
    EXPECT_EQ(zs[1000], z);
}

TEST(TrackSpline, PreviewIsTheSplineFromThreePointsOnAndThePointsBelow) {
    CustomPointsGuard guard;
    customPoints = {{0, 0}, {100, 0}};
    std::vector<GroundPoint> two = previewTrack();
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1].x, 100.0f);
    customPoints = {{0, 0}, {100, 0}, {50, 80}};
    std::vector<GroundPoint> preview = previewTrack();
    // 900 steps plus the closing sample. Three points are enough for a preview, although racing
    // needs four.
    ASSERT_EQ(preview.size(), 901u);
    EXPECT_EQ(preview[0].x, 0.0f);
    EXPECT_EQ(preview[0].z, 0.0f);
    EXPECT_NEAR(preview[900].x, 0.0f, 0.05f);
    EXPECT_NEAR(preview[900].z, 0.0f, 0.05f);
    // With three segments, sample 300 of 900 is one third of the way round and lands on the second
    // control point.
    EXPECT_NEAR(preview[300].x, 100.0f, 0.05f);
}
