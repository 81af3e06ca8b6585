/*
 * Checks the track builder in two ways: against a recorded baseline of the default circuit and
 * against layout rules that must hold for any circuit. Every build overwrites the global track,
 * which the helpers then read, so a build has to come before any check. Positions exist in two
 * measures: centre, along the centre line, and race, which also counts the extra length of the
 * loops passed. Tests that depend on random placement build on a freshly seeded engine; the others
 * rely only on geometry and on the layout rules.
 */
#include "race/track_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/random.h"
#include "race/track_query.h"

namespace {

// The shorter way round the closed track. On a length of 1000, positions 950 and 20 differ by 930,
// so they are min(930, 70) = 70 apart.
float ringDist(float a, float b) {
    float f = std::fmod(std::fabs(a - b), track.length);
    return std::min(f, track.length - f);
}

// Strictly before: a loop at exactly this position is not counted.
int loopsBefore(float centre) {
    int n = 0;
    for (const TrackLoop& l : track.loops) n += l.centre < centre ? 1 : 0;
    return n;
}

// Runs a build on a fresh random engine, then gives the shared engine its state back so
// that the other tests of this binary see the same sequence in any order.
void buildWithFreshEngine(int kind) {
    // Copies the whole engine state, not just a seed, so the shared sequence resumes exactly where
    // it was.
    std::mt19937 saved = gameRng();
    gameRng() = std::mt19937(kGameRngSeed);
    buildTrackLayout(kind);
    gameRng() = saved;
}

// Restores the custom points in its destructor, so they come back even when a fatal assertion
// leaves the test early.
struct CustomPointsGuard {
    std::vector<GroundPoint> saved = customPoints;
    ~CustomPointsGuard() { customPoints = saved; }
};

// The clearances the build keeps: loops, jumps and the single boost pads (the pads that
// belong to loops and jumps come first in the pad list, 4 per loop and 2 per jump).
std::vector<float> clearancePositions() {
    std::vector<float> out;
    for (const TrackLoop& l : track.loops) out.push_back(l.centre);
    for (const TrackJump& j : track.jumps) out.push_back(j.centre);
    // Skips the pads that belong to loops and jumps. The default circuit has 4 loops and 7 jumps,
    // so its single pads begin at 16 + 14 = 30.
    for (size_t i = 4 * track.loops.size() + 2 * track.jumps.size(); i < track.boostPads.size(); ++i)
        out.push_back(track.boostPads[i].centre);
    return out;
}

// Invariants every build keeps, whatever the layout.
void expectLayoutInvariants(const std::vector<GroundPoint>& points) {
    SCOPED_TRACE(testing::Message() << "track length " << track.length);
    const float L = track.length;
    EXPECT_FLOAT_EQ(track.spacing, L / 3200);
    // A lap is longer than the centre line by one kLoopExtra for each loop ridden.
    EXPECT_FLOAT_EQ(track.lapLength, L + kLoopExtra * static_cast<float>(track.loops.size()));
    EXPECT_EQ(track.x[0], points[0].x);
    EXPECT_EQ(track.z[0], points[0].z);
    // The ends of the sample ring take their heading from their cyclic neighbours.
    EXPECT_EQ(track.heading[0], std::atan2(track.x[3199] - track.x[1], track.z[3199] - track.z[1]));
    // Taken as previous minus next, because heading 0 means travel towards -z. The last sample's
    // next neighbour is sample 0.
    EXPECT_EQ(track.heading[3199], std::atan2(track.x[3198] - track.x[0], track.z[3198] - track.z[0]));
    for (int i = 0; i < kTrackSamples; ++i) {
        int next = (i + 1) % kTrackSamples;
        // The step to the next sample, with the last one closing the ring back to 0. An uneven
        // seam would show up here like any other bad step.
        float dx = track.x[next] - track.x[i], dz = track.z[next] - track.z[i];
        ASSERT_NEAR(std::hypot(dx, dz), track.spacing, 0.01f * track.spacing) << i;
        // The heading points along the direction of travel.
        float along = -std::sin(track.heading[i]) * dx - std::cos(track.heading[i]) * dz;
        // Projects the step on the heading's forward vector (-sin, -cos). A reversed heading would
        // give about minus one spacing, so this catches the sign as well as the angle.
        ASSERT_NEAR(along, track.spacing, 0.01f * track.spacing) << i;
        ASSERT_TRUE(std::isfinite(track.curvature[i])) << i;
    }
    EXPECT_TRUE(track.gaps.empty());
    EXPECT_FALSE(track.shortcut.enabled);
    EXPECT_EQ(track.shortcut.side, 1);

    // A failed fatal assertion leaves only this helper, not the test that called it. It still
    // keeps the indexed reads below from running on a list of the wrong size.
    ASSERT_LE(track.loops.size(), 4u);
    for (size_t k = 0; k < track.loops.size(); ++k) {
        const TrackLoop& l = track.loops[k];
        EXPECT_GE(ringDist(l.centre, 0), 300);
        // Loops are stored in track order, so loop k has k loops before it and its race position
        // is shifted by that many extras.
        EXPECT_FLOAT_EQ(l.race, l.centre + kLoopExtra * static_cast<float>(k));
        if (k > 0) {
            EXPECT_GE(l.centre - track.loops[k - 1].centre, 230 - 0.01f);
        }
    }
    ASSERT_LE(track.jumps.size(), 7u);
    for (size_t u = 0; u < track.jumps.size(); ++u) {
        const TrackJump& j = track.jumps[u];
        EXPECT_GE(ringDist(j.centre, 0), 200);
        // Unlike the loops, jumps need a count of the loops before them, because the two kinds are
        // mixed along the track.
        EXPECT_EQ(j.race, j.centre + kLoopExtra * static_cast<float>(loopsBefore(j.centre)));
        // Big and small jumps alternate, starting with a big one.
        EXPECT_EQ(j.big, u % 2 == 0 ? 1 : 0);
        EXPECT_EQ(j.height, j.big ? 5.0f : 3.4f);
        EXPECT_EQ(j.length, j.big ? 50.0f : 42.5f);
        // The ring hangs 70 past the end of the jump: 120 after the centre position for a big one,
        // 112.5 for a small one.
        EXPECT_FLOAT_EQ(j.ringRace, j.race + j.length + 70);
        EXPECT_NEAR(j.ringHeight, j.big ? 14.095f : 9.695f, 1e-3f);
        EXPECT_EQ(j.overGap, 0);
        if (u > 0) {
            EXPECT_GT(j.centre, track.jumps[u - 1].centre);
        }
        for (const TrackLoop& l : track.loops) {
            // A jump lies at least 110 m past a loop and 330 m before the next one.
            float jumpAhead = std::fmod(j.centre - l.centre + 2 * L, L);
            // jumpAhead is the way forward from the loop to the jump, wrapped into one lap; the
            // rest of the lap leads from the jump on to that loop. In the default circuit the jump
            // at 207.3 and the loop at 538.7 give about 3851.4, leaving 331.4, just over the 330
            // needed.
            EXPECT_GE(jumpAhead, 110 - 0.01f);
            EXPECT_GE(L - jumpAhead, 330 - 0.01f);
        }
    }

    const size_t fixedPads = 4 * track.loops.size() + 2 * track.jumps.size();
    ASSERT_GE(track.boostPads.size(), fixedPads);
    // At most four single pads follow the fixed ones; a layout with little free room may hold
    // fewer.
    ASSERT_LE(track.boostPads.size(), fixedPads + 4);
    for (size_t i = 0; i < track.boostPads.size(); ++i) {
        const BoostPad& p = track.boostPads[i];
        EXPECT_EQ(p.race, centreToRace(p.centre));
        if (i >= fixedPads) {  // the single pads
            EXPECT_TRUE(p.lateral == -5 || p.lateral == 0 || p.lateral == 5) << p.lateral;
            EXPECT_GE(ringDist(p.centre, 0), 120);
        } else {
            EXPECT_EQ(std::fabs(p.lateral), 4.5f);
        }
    }
    for (size_t k = 0; k < track.loops.size(); ++k) {
        // In each group of four pads, entry 0 lies 170 from its loop and entry 2 lies 100 from it.
        // ringDist() gives no direction, so only the distance is checked.
        EXPECT_NEAR(ringDist(track.boostPads[4 * k].centre, track.loops[k].centre), 170, 1e-2f);
        EXPECT_NEAR(ringDist(track.boostPads[4 * k + 2].centre, track.loops[k].centre), 100, 1e-2f);
    }

    const std::vector<float> clear = clearancePositions();
    ASSERT_LE(track.nitroOrbs.size(), 26u);
    for (const NitroOrb& o : track.nitroOrbs) {
        EXPECT_GE(ringDist(o.centre, 0), 60);
        for (float p : clear) EXPECT_GE(ringDist(o.centre, p), 70);
        EXPECT_GE(o.lateral, -7);
        // The upper bound is exclusive because the offset is a unit draw times 14, minus 7.
        EXPECT_LT(o.lateral, 7);
        EXPECT_EQ(o.race, centreToRace(o.centre));
        // None of these fields is filled in by the layout build; they are expected to start at
        // zero.
        EXPECT_EQ(o.x + o.z + o.height + o.baseHeight + o.respawn + o.spin, 0);
    }

    // Boxes come in rows of three, and the loop below reads i + 1 and i + 2, so an incomplete row
    // has to stop the check here.
    ASSERT_EQ(track.itemBoxes.size() % 3, 0u);
    // About one row per 650 m, rounded down, but never fewer than 3. For 4182.8 m that is 6.43, so
    // 6 rows. It is an upper limit, as the clearances may leave room for fewer.
    const size_t wanted = static_cast<size_t>(std::max(3, static_cast<int>(L * 0.0015384615f)));
    EXPECT_LE(track.itemBoxes.size() / 3, wanted);
    for (size_t i = 0; i < track.itemBoxes.size(); i += 3) {
        const ItemBox& b = track.itemBoxes[i];
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(track.itemBoxes[i + k].centre, b.centre);
            EXPECT_EQ(track.itemBoxes[i + k].race, centreToRace(b.centre));
            EXPECT_EQ(track.itemBoxes[i + k].lateral, -5.0f + 5.0f * static_cast<float>(k));
        }
        EXPECT_GE(ringDist(b.centre, 0), 120);
        for (float p : clear) EXPECT_GE(ringDist(b.centre, p), 90);
        for (const NitroOrb& o : track.nitroOrbs) EXPECT_GE(ringDist(b.centre, o.centre), 25);
        // Compares this row with each earlier one, so every pair of rows is checked once.
        for (size_t j = 0; j < i; j += 3) EXPECT_GE(ringDist(b.centre, track.itemBoxes[j].centre), 300);
    }
}

// Starts at the origin and bends round the centre (0, radius); after a quarter turn the point is
// (radius, radius). The closing point is not repeated, because the track is a ring.
std::vector<GroundPoint> circle(float radius, int count) {
    std::vector<GroundPoint> pts;
    for (int i = 0; i < count; ++i) {
        float a = static_cast<float>(i) * 6.2831853f / static_cast<float>(count);
        pts.push_back({radius * std::sin(a), radius * (1 - std::cos(a))});
    }
    return pts;
}

// The default circuit built on a fresh engine (seeded with kGameRngSeed).
const float kLoopCentres[] = {538.739258f, 925.650269f, 2243.23926f, 2473.29443f};
// Like the loop centres, these follow from the circuit's shape alone. The tables after them also
// depend on the random sequence, so a change in the number or order of draws shifts those and
// leaves these as they are.
const float kJumpCentres[] = {207.312881f, 1200.73315f, 1817.69934f, 2779.74854f, 3114.37427f, 3616.31274f, 3950.93872f};
// Single pads: centre-line position and lane.
const float kSinglePads[][2] = {{636.509216f, -5}, {1023.42023f, 5}, {1086.1626f, 0}, {2571.06445f, 5},};
// Nitro orbs in the order they were accepted: position and lateral offset.
const float kOrbs[][2] = {
    {82.9465637f, 6.03754044f},
    {1309.6106f, 6.00191307f},
    {416.001099f, -6.14507151f},
    {816.379333f, -6.28433609f},
    {2977.66309f, -0.917222977f},
    {134.129074f, -6.73720932f},
    {825.561829f, 3.8863163f},
    {4034.57031f, -5.89000463f},
    {2400.49902f, -0.955860615f},
    {2924.74487f, 0.385449409f},
    {4076.75171f, -4.26676655f},
    {3012.4209f, -3.3478446f},
    {3273.45874f, -4.25026608f},
    {3518.6311f, -1.80984116f},
    {4091.8623f, -1.83630371f},
    {353.401917f, 2.55917931f},
    {2327.04614f, 4.52026463f},
    {324.600494f, 2.29990482f},
    {3517.36768f, 1.30782318f},
    {1440.25232f, 3.54075813f},
    {1434.8042f, 6.53389931f},
    {1655.17529f, 5.89016438f},
    {3520.84033f, -0.446807861f},
    {1525.05847f, 6.29115105f},
    {780.770813f, 5.79227638f},
    {2079.68555f, -1.82370996f},
};
// In the order the rows were accepted, not sorted along the track.
const float kItemRows[] = {3323.46484f, 1609.49243f, 1944.24963f, 2877.82324f, 3815.55127f, 742.27948f};

}  // namespace

TEST(TrackBuild, DefaultCircuitMatchesItsBaseline) {
    buildWithFreshEngine(0);
    EXPECT_EQ(track.kind, 0);
    EXPECT_EQ(track.sceneryKind, 2);
    EXPECT_NEAR(track.length, 4182.8f, 0.05f);
    ASSERT_EQ(track.loops.size(), std::size(kLoopCentres));
    for (size_t k = 0; k < track.loops.size(); ++k) EXPECT_NEAR(track.loops[k].centre, kLoopCentres[k], 0.01f);
    ASSERT_EQ(track.jumps.size(), std::size(kJumpCentres));
    for (size_t u = 0; u < track.jumps.size(); ++u) EXPECT_NEAR(track.jumps[u].centre, kJumpCentres[u], 0.01f);
    // 16 loop pads, 14 jump pads and 4 single ones make 34, which is why the single pads are read
    // from index 30 on.
    ASSERT_EQ(track.boostPads.size(), 4 * 4 + 2 * 7 + std::size(kSinglePads));
    for (size_t i = 0; i < std::size(kSinglePads); ++i) {
        const BoostPad& p = track.boostPads[30 + i];
        EXPECT_NEAR(p.centre, kSinglePads[i][0], 0.01f);
        EXPECT_EQ(p.lateral, kSinglePads[i][1]);
    }
    ASSERT_EQ(track.nitroOrbs.size(), std::size(kOrbs));
    for (size_t i = 0; i < std::size(kOrbs); ++i) {
        EXPECT_NEAR(track.nitroOrbs[i].centre, kOrbs[i][0], 0.01f) << i;
        EXPECT_NEAR(track.nitroOrbs[i].lateral, kOrbs[i][1], 1e-4f) << i;
    }
    ASSERT_EQ(track.itemBoxes.size(), 3 * std::size(kItemRows));
    for (size_t i = 0; i < std::size(kItemRows); ++i) EXPECT_NEAR(track.itemBoxes[3 * i].centre, kItemRows[i], 0.01f);
    // The shortcut's limits are filled in although it is disabled, which the invariants check.
    EXPECT_EQ(track.shortcut.start, 1330);
    EXPECT_EQ(track.shortcut.end, 1550);
    expectLayoutInvariants(defaultCircuitPoints());
}

TEST(TrackBuild, FirstDrawsGoToTheSinglePadLanes) {
    // A second engine with the same seed replays the draws the build makes, so this test fixes
    // their order as well as their use.
    std::mt19937 reference(kGameRngSeed);
    buildWithFreshEngine(0);
    for (int i = 0; i < 4; ++i) {
        static const float lanes[3] = {-5, 0, 5};
        // One draw per pad, taken modulo 3.
        EXPECT_EQ(track.boostPads[30 + i].lateral, lanes[reference() % 3]) << i;
    }
    // Then the first orb: one draw for its position, the next for its lane.
    uint32_t posDraw = reference();
    EXPECT_EQ(track.nitroOrbs[0].centre, unitFromDraw(posDraw) * track.length);
    // Holds because the first candidate was accepted; a rejected one would have used up draws
    // before this orb. The comparison is exact, so the build must do the same float arithmetic.
    EXPECT_EQ(track.nitroOrbs[0].lateral, unitFromDraw(reference()) * 14 - 7);
}

TEST(TrackBuild, GeometryIgnoresTheRandomEngine) {
    // Built without reseeding, so the two layouts use different parts of the random sequence. Only
    // values that must not depend on it are compared, which leaves out lanes, orbs and item boxes.
    buildTrackLayout(0);
    // A copy, since the next build overwrites the global track.
    Track first = track;
    buildTrackLayout(1);  // the city kind is built as the default circuit
    EXPECT_EQ(track.kind, 0);
    EXPECT_EQ(track.length, first.length);
    EXPECT_EQ(track.x, first.x);
    EXPECT_EQ(track.heading, first.heading);
    EXPECT_EQ(track.curvature, first.curvature);
    ASSERT_EQ(track.loops.size(), first.loops.size());
    ASSERT_EQ(track.jumps.size(), first.jumps.size());
    // The first 30 pads belong to loops and jumps, so their positions are fixed by the geometry.
    for (size_t i = 0; i < 30; ++i) EXPECT_EQ(track.boostPads[i].centre, first.boostPads[i].centre);
    buildTrackLayout(7);  // unknown kinds keep their number and build the default circuit
    EXPECT_EQ(track.kind, 7);
    EXPECT_EQ(track.sceneryKind, 2);
    EXPECT_EQ(track.length, first.length);
}

TEST(TrackBuild, CustomLayouts) {
    CustomPointsGuard guard;
    struct Case {
        const char* name;
        std::vector<GroundPoint> points;
        // Expected result of the row formula, where 0 skips the check. The circle of radius 835 is
        // about 5246 m round and gives 8.07, so 8; the 145 one gives 1.4 and is raised to 3.
        size_t rowsWanted;
    };
    const Case cases[] = {
        {"short circle", circle(145, 12), 3},
        {"2000 m circle", circle(318.3f, 16), 3},
        {"5200 m circle", circle(835, 20), 8},
        {"city layout", cityLayoutPoints(), 0},
        {"12 km circle", circle(1900, 24), 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Kind 2 reads the global points, so they must be in place before the build.
        customPoints = c.points;
        buildTrackLayout(2);
        EXPECT_EQ(track.kind, 2);
        EXPECT_EQ(track.sceneryKind, 2);
        if (c.rowsWanted) {
            EXPECT_EQ(static_cast<size_t>(std::max(3, static_cast<int>(track.length * 0.0015384615f))), c.rowsWanted);
        }
        expectLayoutInvariants(c.points);
    }
    customPoints = circle(145, 12);
    buildTrackLayout(2);
    EXPECT_NEAR(track.length, 910, 5);
    // Loops also keep 230 m between them: 300 and 530 fit into that stretch, but a third would
    // need 760.
    EXPECT_LE(track.loops.size(), 2u);  // only 300 m to 610 m is far enough from the line
}
