/*
 * Checks the lookups that turn a distance along the track into positions, headings, loop zones and
 * heights, all against the one shared track record. Two distances are in play: the centre line,
 * and the race distance, which grows by kLoopExtra (70.68584 m) for each loop passed. Tests that
 * need exact numbers lay out a straight track by hand, others build a real layout, and each
 * prepares the parts of the record it depends on. Sample and point lookups return references into
 * that record, so a result must be copied before the next such call.
 */
#include "race/track_query.h"

#include <gtest/gtest.h>

#include <cmath>

#include "race/track_build.h"

namespace {

// A straight 4000 m test track along -z (heading 0) with one loop at 500 m and one big
// ramp at 1000 m, set up by hand so the expected values follow from the definitions.
void straightTrackWithOneLoop() {
    // Starts from an empty record so that no loop, ramp or sample of an earlier test remains.
    track = Track{};
    track.length = 4000;
    track.spacing = 4000.0f / kTrackSamples;
    for (int i = 0; i < kTrackSamples; ++i) {
        track.x[i] = 0;
        track.z[i] = -static_cast<float>(i) * track.spacing;
        track.heading[i] = 0;
        track.curvature[i] = 0.001f * static_cast<float>(i);
    }
    // Both distances are 500 because no loop lies before this one to set them apart.
    track.loops = {{500, 500}};
    track.lapLength = 4000 + kLoopExtra;
    TrackJump jump;
    jump.centre = 1000;
    // The loop must already be in place here: centreToRace adds its extra length, which puts the
    // ramp's foot at race distance 1070.68584.
    jump.race = centreToRace(1000);
    jump.height = 5;
    jump.length = 50;
    jump.big = 1;
    track.jumps = {jump};
}

}  // namespace

TEST(TrackQuery, TrackAtWrapsAndInterpolates) {
    buildTrackLayout(0);
    const float L = track.length;
    // Copies, not references: the next call to trackAt would overwrite the values, and the
    // comparisons would then hold trivially.
    const TrackSample s0 = trackAt(0);
    const TrackSample atL = trackAt(L);
    EXPECT_EQ(atL.x, s0.x);
    EXPECT_EQ(atL.z, s0.z);
    EXPECT_EQ(atL.heading, s0.heading);
    const TrackSample before = trackAt(L - 1);
    const TrackSample minusOne = trackAt(-1);
    EXPECT_NEAR(minusOne.x, before.x, 1e-3f);
    EXPECT_NEAR(minusOne.z, before.z, 1e-3f);
    const TrackSample mid = trackAt(1234.5f);
    // Three laps further on, a float holds fewer decimals of the distance, hence the looser
    // tolerance of 1 cm.
    const TrackSample laps = trackAt(1234.5f + 3 * L);
    EXPECT_NEAR(laps.x, mid.x, 0.01f);
    EXPECT_NEAR(laps.z, mid.z, 0.01f);
    EXPECT_NEAR(laps.heading, mid.heading, 1e-4f);
    // Half way between two samples.
    const TrackSample half = trackAt(10.5f * track.spacing);
    EXPECT_NEAR(half.x, 0.5f * (track.x[10] + track.x[11]), 1e-3f);
    EXPECT_NEAR(half.curvature, 0.5f * (track.curvature[10] + track.curvature[11]), 1e-6f);
    // The result is the track's shared record.
    EXPECT_EQ(&trackAt(5), &track.sample);
}

TEST(TrackQuery, HeadingBlendsAcrossTheSeam) {
    // The blend reads just two headings, the length and the spacing, so the rest of the record is
    // left as it was. A spacing of 1 makes 100.75 mean three quarters of the way from sample 100
    // to 101.
    track.length = 3200;
    track.spacing = 1;
    track.heading[100] = 3.1f;
    track.heading[101] = -3.1f;
    // The short way round crosses pi, so the blend leaves [-pi, pi] on its way.
    float h = trackAt(100.75f).heading;
    // Going up from 3.1 to -3.1 the short way is 2 pi - 6.2 = 0.0832. Three quarters of that gives
    // 3.1624, just above pi. A plain average would swing back through 0 and turn the track round.
    EXPECT_NEAR(h, 3.1f + 0.75f * (kTwoPi - 6.2f), 1e-5f);
    EXPECT_GT(h, kPi);
}

TEST(TrackQuery, PointsBesideTheCentreLine) {
    straightTrackWithOneLoop();
    // Heading 0: travel along -z, positive offsets to the right (+x).
    GroundPoint p = trackPoint(100, 3);
    EXPECT_NEAR(p.x, 3, 1e-5f);
    EXPECT_NEAR(p.z, -100, 1e-3f);
    EXPECT_EQ(&trackPoint(1, 1), &track.point);
    // Race distance 600 lies past the loop: 70.68584 m less of centre line.
    p = trackPointRace(600, -2);
    EXPECT_NEAR(p.x, -2, 1e-5f);
    EXPECT_NEAR(p.z, -(600 - kLoopExtra), 1e-3f);
}

TEST(TrackQuery, RaceAndCentreDistances) {
    straightTrackWithOneLoop();
    // Inside the loop, race distance runs faster than the centre line: 87.9646 m of ride cover
    // 17.27876 m, a factor of 0.19642857. So 40 m into the loop is 7.857 m along, at centre
    // distance 507.857.
    EXPECT_NEAR(raceToCentre(540), 500 + 40 * 0.19642857f, 1e-4f);
    EXPECT_NEAR(raceToCentre(600), 529.31416f, 1e-3f);
    EXPECT_NEAR(centreToRace(600), 670.68584f, 1e-3f);
    EXPECT_EQ(centreToRace(500), 500);  // the loop counts only once passed
    EXPECT_NEAR(raceToCentre(300 + track.lapLength), 300, 1e-3f);
    EXPECT_NEAR(raceToCentre(-10), 4000 - 10, 1e-2f);
    // There and back must give the same centre distance, tried at the start, just before the loop,
    // after it and just before the end of the lap.
    for (float c : {0.0f, 499.0f, 700.0f, 3999.0f}) EXPECT_NEAR(raceToCentre(centreToRace(c)), c, 1e-3f) << c;

    track.loops.clear();
    // The lap length does not follow from the list of loops by itself. It has to be set back by
    // hand, or distances would still wrap 70.68584 m too late.
    track.lapLength = track.length;
    EXPECT_EQ(centreToRace(1234.5f), 1234.5f);
    EXPECT_NEAR(raceToCentre(5234.5f), 1234.5f, 1e-3f);
}

TEST(TrackQuery, LoopZone) {
    straightTrackWithOneLoop();
    struct Case {
        float r;
        bool found, inside;
    };
    // The zone is 45 m of approach, 87.9646 m of ride and 45 m of exit, so it runs from 455 to
    // about 632.9646. The inside flag covers the ride alone, and the cases sit close to each edge.
    const Case cases[] = {
        {500 - 45.01f, false, false}, {500 - 45, true, false},      {500, true, true},
        {500 + 87.9f, true, true},    {500 + 87.9646f, true, false}, {500 + 132.9f, true, false},
        {500 + 132.9646f, false, false},
    };
    for (const Case& c : cases) {
        LoopInfo info;
        // A marker value no real lookup gives here, to show that a miss leaves the caller's record
        // alone.
        info.into = -999;
        EXPECT_EQ(loopAt(c.r, info), c.found) << c.r;
        if (c.found) {
            EXPECT_EQ(info.inside, c.inside) << c.r;
            EXPECT_EQ(info.loop, &track.loops[0]);
            EXPECT_NEAR(info.into, c.r - 500, 1e-3f);
        } else {
            EXPECT_EQ(info.into, -999);  // untouched
        }
    }
    LoopInfo nextLap;
    ASSERT_TRUE(loopAt(510 + track.lapLength, nextLap));  // race distance wraps by the lap
    EXPECT_NEAR(nextLap.into, 10, 1e-2f);
}

TEST(TrackQuery, LoopAngleAndLateral) {
    straightTrackWithOneLoop();
    EXPECT_EQ(loopAngle(0), 0);
    EXPECT_NEAR(loopAngle(87.9646f), kTwoPi, 1e-4f);
    float mid = loopAngle(44);
    // The angle is not proportional to the distance ridden. It solves 14 a + 5.5 sin(a) =
    // distance, so the result is checked by putting it back into that equation.
    EXPECT_NEAR(14 * mid + 5.5f * std::sin(mid), 44, 1e-3f);

    // A rider at offset 0 is led from 0 at the start of the approach to -7 where the ride begins,
    // crosses over to +7 by its end, and is back at 0 when the exit is done.
    EXPECT_NEAR(loopLateral(500, 0, 1), -7, 1e-4f);
    EXPECT_NEAR(loopLateral(500 + 87.9646f, 0, 1), 7, 1e-3f);
    EXPECT_NEAR(loopLateral(500 - 45, 0, 1), 0, 1e-5f);
    EXPECT_NEAR(loopLateral(500 + 132.96f, 0, 1), 0, 1e-3f);
    // Continuous where the approach meets the loop and the loop meets the exit.
    EXPECT_NEAR(loopLateral(499.999f, 2, 1), loopLateral(500, 2, 1), 1e-2f);
    EXPECT_NEAR(loopLateral(500 + 87.96f, 2, 0.3f), loopLateral(500 + 87.9646f, 2, 0.3f), 1e-2f);
    // The weight scales only the approach; no weight, or no loop, leaves d alone.
    EXPECT_NEAR(loopLateral(480, 2, 0.5f) - 2, 0.5f * (loopLateral(480, 2, 1) - 2), 1e-4f);
    EXPECT_EQ(loopLateral(520, 2, 0), 2);
    EXPECT_EQ(loopLateral(520, 2, -1), 2);
    EXPECT_EQ(loopLateral(2000, 2, 1), 2);
    // At 20 m into the ride, a weight of 0.2 acts exactly like 1.
    EXPECT_EQ(loopLateral(520, 2, 0.2f), loopLateral(520, 2, 1));
}

TEST(TrackQuery, JumpHeightAlongARamp) {
    straightTrackWithOneLoop();
    const float foot = track.jumps[0].race;
    EXPECT_EQ(foot, 1000 + kLoopExtra);
    EXPECT_EQ(jumpHeight(foot - 0.01f), 0);
    EXPECT_EQ(jumpHeight(foot), 0);
    // The height follows the square of the way up: 5 * (25 / 50)^2 = 1.25. Past the lip at 50 m it
    // falls straight to 0.
    EXPECT_NEAR(jumpHeight(foot + 25), 1.25f, 1e-4f);
    EXPECT_NEAR(jumpHeight(foot + 50), 5, 1e-4f);
    EXPECT_EQ(jumpHeight(foot + 50.01f), 0);
    EXPECT_NEAR(jumpHeight(foot + 25 + track.lapLength), 1.25f, 1e-2f);
}

TEST(TrackQuery, SurfaceBands) {
    const float s = 12.3f;
    // The strip between 8.25 and 9.3 m on either side has a bump that depends on s alone and
    // repeats every pi / 5.2359877 = 0.6 m. Values of 8.25 and below are road, and beyond 9.3 the
    // offset also shapes the bumps.
    EXPECT_EQ(surfaceBump(s, 9.3f), 0.03f * std::fabs(std::sin(5.2359877f * s)));
    EXPECT_EQ(surfaceBump(s, -8.26f), 0.03f * std::fabs(std::sin(5.2359877f * s)));
    EXPECT_EQ(surfaceBump(s, 9.31f),
              0.04f * std::sin(2.3f * s + 9.31f) * std::sin(0.91f * s) + 0.024f * std::sin(5.1f * s + 3 * 9.31f));
    const float road = 0.003f * std::sin(3.7f * s + 1.7f) + 0.005f * std::sin(1.3f * s) + 0.0075f * std::sin(0.37f * s);
    EXPECT_EQ(surfaceBump(s, 8.25f), road);
    EXPECT_EQ(surfaceBump(s, 0), road);
}

TEST(TrackQuery, ShortcutAndGapsAreOff) {
    buildTrackLayout(0);
    EXPECT_EQ(shortcutProgress(track.shortcut.start + 10), -1);
    // An inner edge at 1e9 and an outer edge at -1e9 leave no offset between them, so comparisons
    // against the edges find nobody on the shortcut.
    EXPECT_EQ(shortcutInnerEdge(track.shortcut.start + 10), 1e9f);
    EXPECT_EQ(shortcutOuterEdge(track.shortcut.start + 10), -1e9f);
    EXPECT_FALSE(onShortcutIce(track.shortcut.start + 10, 0));
    EXPECT_EQ(shortcutWidthScale(track.shortcut.start + 10, 0), 1.0f);
    float into = 42;
    EXPECT_FALSE(gapAt(100, into));
    EXPECT_FALSE(inGap(0, 0));
    Vec4 boxes[8], extents[8];
    // Filled with values that sum to 10 in the check below, so a sum of 0 shows that the arrays
    // were cleared even though no box was reported.
    for (int k = 0; k < 8; ++k) boxes[k] = extents[k] = Vec4{1, 2, 3, 4};
    EXPECT_EQ(gapBoxes(boxes, extents), 0);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(boxes[k].x + boxes[k].w + extents[k].y + extents[k].z, 0);
}

TEST(TrackQuery, UnbuiltTrackAnswersWithoutFaulting) {
    track = Track{};
    const TrackSample& s = trackAt(12);
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.heading, 0);
    // The result is not checked. The call just has to return on a track without any length.
    trackPointRace(5, 1);
    EXPECT_EQ(jumpHeight(5), 0);
    LoopInfo info;
    EXPECT_FALSE(loopAt(5, info));
}
