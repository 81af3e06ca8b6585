// Dynamic resolution, motion blur, lamp choice, frustum planes, the Frame block and the
// statistics lines.
#include "gfx/frame_stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "gfx/gfx.h"

// Feeds hand-made inputs to the frame's calculations and compares the results with numbers worked
// out beforehand, making no GL calls of its own. Several of these functions continue from state
// that the caller holds: the resolution scale is passed back in on each call, and the timing lines
// blend new readings into a smoothing array. The order and number of calls therefore matter, and a
// check that needs a known start uses fresh values. The last test goes through a whole Gfx object
// and inspects the block it fills.
TEST(FrameStats, DynamicScaleMovesByAtMostItsStepAndStaysInRange) {
    // 20 ms at 60 fps: the wanted factor 0.866 is held to -1.5 % a frame, down to 0.75.
    float s = 1.0f;
    // 0.866 is the square root of 15/20, so 20 ms asks for a far bigger drop than one call may
    // make.
    s = nextDynScale(s, 60, 20.0f);
    EXPECT_FLOAT_EQ(s, 0.985f);
    for (int i = 0; i < 100; ++i) s = nextDynScale(s, 60, 20.0f);
    EXPECT_FLOAT_EQ(s, 0.75f);
    // 10 ms: +1 % a frame, up to 1.
    s = nextDynScale(0.8f, 60, 10.0f);
    EXPECT_FLOAT_EQ(s, 0.808f);
    // Growing by 1 % a call, 0.808 passes 1 after 22 calls, so the remaining calls check that it
    // stays at the limit.
    for (int i = 0; i < 100; ++i) s = nextDynScale(s, 60, 10.0f);
    EXPECT_FLOAT_EQ(s, 1.0f);
    // A frame rate of 0, a zero time and a NaN time each give full scale at once, without stepping
    // up from 0.8.
    EXPECT_FLOAT_EQ(nextDynScale(0.8f, 0, 20.0f), 1.0f);
    EXPECT_FLOAT_EQ(nextDynScale(0.8f, 60, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(nextDynScale(0.8f, 60, NAN), 1.0f);

    EXPECT_EQ(renderedSize(1000, 0.75f), 750);
    // 20 * 0.75 is 15, which is raised to the minimum of 16.
    EXPECT_EQ(renderedSize(20, 0.75f), 16);
    EXPECT_EQ(renderedSize(30, 0.75f), 23);  // 22.5 rounds away from zero
}

TEST(FrameStats, MotionBlurFollowsTheFrameRateAndResetsOnCutsAndLongFrames) {
    EXPECT_FLOAT_EQ(motionBlurStrength(true, false, 1.0 / 60.0), 0.5f);
    // Strength is not simply proportional to the frame rate: four times 60 fps would give 2.0, but
    // 1.5 is expected.
    EXPECT_FLOAT_EQ(motionBlurStrength(true, false, 1.0 / 240.0), 1.5f);
    EXPECT_FLOAT_EQ(motionBlurStrength(false, false, 1.0 / 60.0), 0.0f);
    // The first argument is a squared distance, so 100 means 10 m, and the 35 below is just under
    // 6 m and no cut.
    EXPECT_TRUE(motionBlurReset(100.0f, 0.016, false));  // 10 m cut
    EXPECT_TRUE(motionBlurReset(0.0f, 0.2, false));
    EXPECT_TRUE(motionBlurReset(0.0f, 0.016, true));
    EXPECT_FALSE(motionBlurReset(35.0f, 0.1, false));
    EXPECT_FLOAT_EQ(motionBlurStrength(true, true, 1.0 / 60.0), 0.0f);
}

TEST(FrameStats, OnlyTheNearest32LampsInReachAreChosen) {
    std::vector<Lamp> lamps;
    for (int i = 0; i < 40; ++i) {
        Lamp l;
        l.position = {float(40 - i), 0, 0};  // later lamps are nearer
        l.reach = 5;
        l.color = {1, 0.5f, 0.25f};
        l.alwaysOn = 1;
        lamps.push_back(l);
    }
    Lamp far;
    far.position = {0, 0, 161};
    far.alwaysOn = 1;
    lamps.push_back(far);
    Lamp dimmed;  // not always on
    dimmed.position = {0.5f, 0, 0};
    dimmed.color = {2, 2, 2};
    lamps.push_back(dimmed);

    Vec4 p[32], c[32];
    // Each p holds a lamp's position in xyz and its reach in w, with its colour in the same slot
    // of c. The lamps stand at x = 40 down to 1, so the chosen 32 are x = 1 to 32, in the reverse
    // of their list order.
    int n = selectLamps(lamps, 0, 0.005f, {0, 0, 0}, p, c);
    ASSERT_EQ(n, 32);
    EXPECT_FLOAT_EQ(p[0].x, 1.0f);  // nearest first, the dimmed lamp ignored at lamp level 0.005
    EXPECT_FLOAT_EQ(p[31].x, 32.0f);
    EXPECT_FLOAT_EQ(p[0].w, 5.0f);
    EXPECT_FLOAT_EQ(c[0].y, 0.5f);

    n = selectLamps(lamps, 0, 0.5f, {0, 0, 0}, p, c);
    EXPECT_EQ(n, 32);
    // At level 0.5 the dimmed lamp counts and is the nearest of all; its colour 2 * 0.5 arrives as
    // 1.0.
    EXPECT_FLOAT_EQ(p[0].x, 0.5f);
    EXPECT_FLOAT_EQ(c[0].x, 1.0f);  // scaled by the lamp level
    // The second argument is the index to start from: 0 to 39 are the row of lamps, 40 is the far
    // one, and 41 leaves just the dimmed lamp.
    EXPECT_EQ(selectLamps(lamps, 41, 0.5f, {0, 0, 0}, p, c), 1);  // the menu skips the track's lamps
}

TEST(FrameStats, FrustumPlanesKeepWhatIsInFrontAndInsideTheView) {
    Mat4 view = lookAt({0, 0, 0}, {0, 0, -1}, {0, 1, 0});
    Mat4 proj;
    proj.m[0] = 1;
    proj.m[5] = 1;
    proj.m[10] = 0;
    proj.m[11] = -1;
    proj.m[14] = 0.1f;
    proj.m[15] = 0;
    // Five planes are enough because this projection has no far limit. With m[0] and m[5] at 1 the
    // view is 90 degrees wide, so at 10 units ahead it reaches 10 to each side and a point at 20
    // is outside.
    Vec4 planes[5];
    frustumPlanes(proj.mul(view), planes);
    auto inside = [&](Vec3 q) {
        for (const Vec4& p : planes)
            if (p.x * q.x + p.y * q.y + p.z * q.z + p.w < 0) return false;
        return true;
    };
    EXPECT_TRUE(inside({0, 0, -10}));
    EXPECT_TRUE(inside({0, 0, -1e6f}));  // no far plane
    EXPECT_FALSE(inside({0, 0, 5}));
    EXPECT_FALSE(inside({20, 0, -10}));
    EXPECT_FALSE(inside({0, -20, -10}));
    // Unit normals make a plane's value a true distance, which can be compared with a radius.
    for (const Vec4& p : planes) EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 1.0f, 1e-5f);
}

TEST(FrameStats, TimingLinesNameEverySectionAndSmooth) {
    float smoothed[kFrameSections] = {};
    uint64_t stamps[kFrameStamps] = {};
    for (int k = 0; k < kFrameStamps; ++k) stamps[k] = uint64_t(k) * 2000000;  // 2 ms each
    const uint32_t all = (1u << kFrameStamps) - 1;
    uint32_t mask = all & ~stampBit(kStampPre);  // no pre-pass stamp
    // Smoothing starts from zero and takes a tenth of each new reading, so 2 ms shows as 0.2.
    // Without the pre-pass stamp, the rt section is measured from the shadow stamp, 4 ms earlier,
    // and shows 0.4.
    std::string gpu = gpuStatsText(smoothed, stamps, mask, 640, 360, 0.9f);
    EXPECT_EQ(gpu, "gpu shadow 0.2 pre 0.0 rt 0.4 cloud 0.2 zpre 0.2 shade 0.2 sky 0.2 trans 0.2 ssr 0.2 bloom 0.2 "
                   "tone 0.2 = 2.2 ms (640x360, dyn 0.90)");
    // A counter that runs backwards gives an empty section, not a wrapped one.
    stamps[kStampZpre] = 0;
    // A new array, since the old one already holds smoothed values that would hide an empty
    // section.
    float fresh[kFrameSections] = {};
    gpuStatsText(fresh, stamps, all, 640, 360, 1.0f);
    EXPECT_FLOAT_EQ(fresh[sectionEndedBy(kStampZpre)], 0.0f);

    double cpu[kFrameStamps];
    for (int k = 0; k < kFrameStamps; ++k) cpu[k] = double(k);
    float cs[kFrameSections] = {};
    EXPECT_EQ(cpuStatsText(cs, cpu), "cpu shadow 0.1 pre 0.1 rt 0.1 cloud 0.1 zpre 0.1 shade 0.1 sky 0.1 trans 0.1 ssr "
                                     "0.1 bloom 0.1 tone 0.1");

    // The clouds drawn after the shading, no pre-pass: each section still spans its own pass
    // from the stamp issued just before it.
    const double moved[kFrameStamps] = {0, 1, -1, 3, 12, 6, 10, 17, 20, 20, 20, 20};
    float ms[kFrameSections] = {};
    cpuStatsText(ms, moved);
    const float expected[kFrameSections] = {0.1f, 0, 0.2f, 0.2f, 0.3f, 0.4f, 0.5f, 0.3f, 0, 0, 0};
    for (int k = 0; k < kFrameSections; ++k) EXPECT_FLOAT_EQ(ms[k], expected[k]) << kFrameSectionNames[k];
    uint64_t ns[kFrameStamps];
    // Converting a negative double to an unsigned integer is undefined, so -1 becomes 0 here; the
    // mask is what tells the GPU version that this stamp is absent.
    for (int k = 0; k < kFrameStamps; ++k) ns[k] = uint64_t(std::max(moved[k], 0.0) * 1e6);
    float gs[kFrameSections] = {};
    gpuStatsText(gs, ns, mask, 640, 360, 1.0f);
    for (int k = 0; k < kFrameSections; ++k) EXPECT_NEAR(gs[k], expected[k], 1e-6f) << kFrameSectionNames[k];
    EXPECT_EQ(trisStatsText(1500000, 250000, 10000, 0, 0, 0, 2000000),
              "tris main 1.50M shadow 0.25M | leaf 0.01 sway 0.00 tree 0.00 fan 0.00 other 2.00");
    // Passes left unset must print as zeros. Triangles and vertices are shown in millions, so 6
    // triangles read 0.00M, while draws are printed in full.
    PassCounts passes[kPassCount];
    passes[kPassShadow] = {400000, 310000, 812};
    passes[kPassShade] = {360000, 1250000, 90};
    passes[kPassTrans] = {6, 8, 1};
    EXPECT_EQ(passStatsText(passes), "passes tris/verts/draws shadow 0.40M 0.31M 812 pre 0.00M 0.00M 0 zpre 0.00M "
                                     "0.00M 0 shade 0.36M 1.25M 90 trans 0.00M 0.00M 1");
}

TEST(FrameStats, TheFrameBlockCarriesTheSwitchesAndTheDrawnRectangle) {
    Gfx g;
    g.allocW = 200;
    g.allocH = 100;
    g.renderW = 150;
    g.renderH = 75;
    g.clientW = 200;
    g.clientH = 100;
    g.settings.clouds = 1;
    g.cloudVolume = 0;
    g.settings.cloudSteps = 4;
    g.settings.rt = 1;
    g.wetOverride = 1;
    g.winter = 1;
    g.daySky = 1;
    g.skyMips = 12;
    g.gapCount = 9;  // more than the block holds
    for (Vec4& b : g.gapB) b = {1, 0, 0, 0};
    Lamp l;
    l.position = {1, 0, 0};
    l.alwaysOn = 1;
    g.staticLamps = {l};
    g.frameLamps = {l, l};

    FrameConstants f;
    Mat4 vp = Mat4::identity();
    g.fillFrame(f, vp, vp, 1.0f);
    // 150 drawn of 200 allocated pixels gives 0.75.
    EXPECT_FLOAT_EQ(f.dyn.x, 0.75f);
    EXPECT_FLOAT_EQ(f.dyn.w, 0.01f);
    EXPECT_FLOAT_EQ(f.screen.x, 150.0f);
    EXPECT_FLOAT_EQ(f.cloud2.z, 8.0f);  // never fewer than 8 steps
    // Clouds are switched on in the settings, but without a volume texture the block must still
    // report them off.
    EXPECT_FLOAT_EQ(f.cloud2.w, 0.0f);  // no volume yet
    EXPECT_FLOAT_EQ(f.sunColor.w, 0.55f);
    EXPECT_FLOAT_EQ(f.rtOpt.x, 1.0f);
    EXPECT_FLOAT_EQ(f.rtOpt.y, 1.0f);
    EXPECT_FLOAT_EQ(f.misc.z, 2.0f);
    EXPECT_FLOAT_EQ(f.misc.w, 1.0f);
    // The highest level of a 12-level sky image is 11, as levels count from 0.
    EXPECT_FLOAT_EQ(f.fog.w, 11.0f);
    // One static lamp and two frame lamps; in the menu below the static one drops out and 2
    // remain.
    EXPECT_FLOAT_EQ(f.lightInfo.x, 3.0f);
    EXPECT_FLOAT_EQ(f.gapB[7].x, 1.0f);

    g.showcase = 1;  // the menu: no season, only the frame's own lamps
    g.fillFrame(f, vp, vp, 2.0f);
    EXPECT_FLOAT_EQ(f.misc.z, 0.0f);
    EXPECT_FLOAT_EQ(f.lightInfo.x, 2.0f);
}
