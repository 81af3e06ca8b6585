#include "ui/minimap.h"

#include <gtest/gtest.h>

#include "race/track.h"

TEST(Minimap, EverySixteenthSampleInTheUnitBox) {
    Track saved = track;
    for (int i = 0; i < kTrackSamples; ++i) {
        track.x[i] = 100.0f + float(i);  // 3199 m wide
        track.z[i] = -50.0f + float(i % 100);
    }
    buildMinimap();
    ASSERT_EQ(minimapOutline.size(), 200u);
    EXPECT_FLOAT_EQ(minimapOutline[0].x, 0);
    EXPECT_FLOAT_EQ(minimapOutline[1].x, 16.0f / 3199.0f);
    EXPECT_FLOAT_EQ(minimapOutline[1].z, 16.0f / 3199.0f);
    EXPECT_FLOAT_EQ(minimapOutline[199].x, 3184.0f / 3199.0f);
    // A degenerate track (every sample at one point) gives no division by zero.
    for (int i = 0; i < kTrackSamples; ++i) track.x[i] = track.z[i] = 7;
    buildMinimap();
    EXPECT_FLOAT_EQ(minimapOutline[5].x, 0);
    track = saved;
}

#include <cmath>

#include "race/track_query.h"
#include "race_screen_fixture.h"

namespace {
constexpr float kCx = 500, kCy = 500, kR = 140;  // u = 1 on the 1080-high window

struct MinimapDraw : RaceScreenTest {
    // The centre and alpha of the rider's coloured dot, or false when it has none.
    bool dotOf(const Rider& r, float& x, float& y, float& alpha) {
        Vec4 c = rgba(uint32_t(r.paint), 1);
        for (const UiVertex& v : g().uiVerts) {
            if (std::fabs(v.r - c.x) > 1e-6f || std::fabs(v.g - c.y) > 1e-6f || std::fabs(v.b - c.z) > 1e-6f) continue;
            x = v.x;  // the first corner of every piece of a disc is its centre
            y = v.y;
            alpha = v.a;
            return true;
        }
        return false;
    }
    void drawMap() {
        screen->frame(0, 0, false, false);
        drawMinimap(kCx, kCy, kR);
    }
    // A race distance where the road runs nearly straight for the next 150 m (it bends at most
    // 5 m sideways over 100 m: under 2 pixels on the map).
    static float straightStretch() {
        for (float s = 100; s < track.lapLength - 200; s += 10) {
            bool straight = true;
            for (float k = 0; k <= 150 && straight; k += 5)
                straight = std::fabs(trackAt(raceToCentre(s + k)).curvature) < 1.2e-3f;
            if (straight) return s;
        }
        return -1;
    }
};
}  // namespace

TEST_F(MinimapDraw, RiderDotsSitWhereTheRidersAreAroundTheHeadingUpPlayer) {
    startRacing(RaceSetup{});
    float s0 = straightStretch();
    ASSERT_GT(s0, 0) << "no straight on the test circuit";
    Rider& p = *race.player;
    p.s = s0;
    p.d = 0;
    p.yaw = 0;
    Rider& ahead = *race.riders[0];
    Rider& beside = *race.riders[1];
    Rider& far = *race.riders[2];
    Rider& out = *race.riders[3];
    ahead.s = s0 + 100;
    ahead.d = 0;
    beside.s = s0;
    beside.d = 5;  // positive offsets lie on the rider's right
    beside.crashed = true;  // a crashed rider keeps its dot
    far.s = s0 + 0.5f * track.lapLength;
    out.eliminated = true;
    drawMap();

    float scale = kR / 430, x = 0, y = 0, a = 0;
    ASSERT_TRUE(dotOf(ahead, x, y, a));
    EXPECT_NEAR(x, kCx, 2);
    EXPECT_NEAR(y, kCy - 100 * scale, 2);
    EXPECT_FLOAT_EQ(a, 1);
    ASSERT_TRUE(dotOf(beside, x, y, a));
    EXPECT_NEAR(x, kCx + 5 * scale, 0.2f);
    EXPECT_NEAR(y, kCy, 0.2f);
    // Beyond the map: on the rim's inner edge (r - 4u), dimmed, in its true direction.
    ASSERT_TRUE(dotOf(far, x, y, a));
    EXPECT_NEAR(std::hypot(x - kCx, y - kCy), kR - 7 - 4, 1e-3f);
    EXPECT_FLOAT_EQ(a, 0.6f);
    EXPECT_FALSE(dotOf(out, x, y, a));

    // Turning the player turns the map: a quarter turn to the left puts the rider ahead on
    // the right.
    p.yaw = 1.5707964f;
    drawMap();
    ASSERT_TRUE(dotOf(ahead, x, y, a));
    EXPECT_NEAR(x, kCx + 100 * scale, 2);
    EXPECT_NEAR(y, kCy, 2);
}

TEST_F(MinimapDraw, LapRingFollowsTheDistanceIntoTheLap) {
    startRacing(RaceSetup{});
    auto limeQuads = [&] {
        Vec4 lime = rgba(0xCDFF32, 1);
        size_t n = 0;
        for (size_t i = 0; i < g().uiVerts.size(); i += 6) {
            const UiVertex& v = g().uiVerts[i];
            n += std::fabs(v.r - lime.x) < 1e-6f && std::fabs(v.b - lime.z) < 1e-6f && v.a == 1;
        }
        return n;
    };
    race.player->s = -5;  // on the grid: no progress
    drawMap();
    size_t onGrid = limeQuads();
    race.player->s = track.lapLength;  // a lap done: empty again
    drawMap();
    EXPECT_EQ(limeQuads(), onGrid);
    race.player->s = 0.5f * track.lapLength;
    drawMap();
    EXPECT_EQ(limeQuads(), onGrid + 72);
}
