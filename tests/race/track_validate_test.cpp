/*
 * Runs closed layouts of control points through validateTrack and checks both the verdict and the
 * exact message for each. The table covers every message once or more, along with layouts that
 * must pass. A second test measures some of the same layouts with roadLength, so a changed spline
 * can be told apart from a changed limit. The last two feed in lengths that cannot be measured,
 * and use the overload without a point list, which judges the global customPoints.
 */
#include "race/track_validate.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The road bulges past the corners, so it is longer than the four sides: a side of 200 m gives
// about 841 m, not 800.
std::vector<GroundPoint> square(float side) { return {{0, 0}, {side, 0}, {side, side}, {0, side}}; }

// The last point stops one step short of the first, because the layout closes by itself. A radius
// of 1900 m gives a circumference of about 11938 m, close under the 12 km limit.
std::vector<GroundPoint> circle(float radius, int count) {
    std::vector<GroundPoint> pts;
    for (int i = 0; i < count; ++i) {
        float a = static_cast<float>(i) * 6.2831853f / static_cast<float>(count);
        pts.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    return pts;
}

// Adds up 4000 straight chords, so sampleTrackSpline has to fill the indexes 0 to 4000, one more
// than the number of pieces.
float roadLength(const std::vector<GroundPoint>& pts) {
    std::vector<float> xs, zs;
    sampleTrackSpline(pts, 4000, xs, zs);
    float total = 0;
    for (int j = 1; j <= 4000; ++j) total += std::hypot(xs[j] - xs[j - 1], zs[j] - zs[j - 1]);
    return total;
}

std::vector<GroundPoint> defaultWithTightCorner() {
    std::vector<GroundPoint> pts = defaultCircuitPoints();
    // The new point lies only about 22 m from its neighbour (10 m in x, 20 m in z), which bends
    // the road sharply there.
    pts.insert(pts.begin() + 4, GroundPoint{870, 400});  // right after (880, 380)
    return pts;
}

const char* kFewPoints = "Place at least 4 points";
const char* kShort = "Too short: make it at least 900 m";
const char* kLong = "Too long: keep it under 12 km";
const char* kTight = "A corner is too tight: spread the points out";
const char* kCrosses = "The road crosses or touches itself";

}  // namespace

TEST(TrackValidate, FixtureTable) {
    struct Case {
        const char* name;
        std::vector<GroundPoint> points;
        const char* message;  // empty: valid
    };
    // The square of 2975 m has sides of 11900 m in total, under the limit; only the curved road
    // between the points takes it past 12 km.
    const std::vector<Case> cases = {
        {"no points", {}, kFewPoints},
        {"three points far apart", {{0, 0}, {2000, 0}, {1000, 1500}}, kFewPoints},
        {"square of 200 m", square(200), kShort},
        {"square of 300 m", square(300), ""},
        {"square of about 12.5 km", square(2975), kLong},
        {"circle just under 12 km", circle(1900, 24), ""},
        {"default circuit", defaultCircuitPoints(), ""},
        {"city layout", cityLayoutPoints(), ""},
        {"default circuit with (870, 400) added", defaultWithTightCorner(), kTight},
        {"figure eight",
         {{0, 0}, {300, 300}, {600, 0}, {300, -300}, {0, 0.1f}, {-300, 300}, {-600, 0}, {-300, -300}},
         kCrosses},
        // Tight and crossing at once: the corners are judged before any crossing.
        {"folded back on itself", {{0, 0}, {600, 0}, {600, 20}, {0, 20}}, kTight},
    };
    for (const Case& c : cases) {
        // Starts with text in it, so a valid layout passes only if validateTrack clears the
        // message.
        std::string message = "stale";
        bool ok = validateTrack(c.points, message);
        EXPECT_EQ(ok, *c.message == '\0') << c.name;
        EXPECT_EQ(message, c.message) << c.name;
    }
}

TEST(TrackValidate, LengthsOfTheFixtures) {
    EXPECT_NEAR(roadLength(square(200)), 841, 2);
    EXPECT_NEAR(roadLength(square(300)), 1261, 2);
    EXPECT_NEAR(roadLength(defaultCircuitPoints()), 4183, 1);
    EXPECT_GT(roadLength(square(2975)), 12400);
    float nearLimit = roadLength(circle(1900, 24));
    EXPECT_GT(nearLimit, 11800);
    EXPECT_LT(nearLimit, 12000);
}

TEST(TrackValidate, UnmeasurableLengthIsRejected) {
    // Coordinates this large overflow the squared distances: the length cannot be measured
    // and such a layout must not pass as raceable.
    std::string message;
    // 3e38 still fits in a float, but its square does not and becomes infinity.
    EXPECT_FALSE(validateTrack({{0, 0}, {3e38f, 0}, {3e38f, 3e38f}, {0, 3e38f}}, message));
    EXPECT_EQ(message, kLong);
    // A NaN length makes every ordinary comparison false, so a bare "longer than the limit" check
    // would let it through.
    EXPECT_FALSE(validateTrack({{0, 0}, {NAN, 0}, {100, 100}, {0, 100}}, message));
    EXPECT_EQ(message, kLong);
}

TEST(TrackValidate, ChecksCustomPoints) {
    // customPoints is shared by the whole program, so it is put back at the end. The checks
    // between are EXPECTs, which carry on after a failure and so still reach that line.
    std::vector<GroundPoint> saved = customPoints;
    std::string message;
    customPoints = square(300);
    EXPECT_TRUE(validateTrack(message));
    EXPECT_TRUE(message.empty());
    customPoints = square(200);
    EXPECT_FALSE(validateTrack(message));
    EXPECT_EQ(message, kShort);
    customPoints = saved;
}
