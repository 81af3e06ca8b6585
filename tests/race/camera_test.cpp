#include <gtest/gtest.h>

#include <cmath>

#include "race/camera.h"
#include "tests/race/race_harness.h"

TEST(CameraProjection, ReversedInfiniteDepthAndTheGarageShift) {
    RaceCamera c;
    c.fovRadians = 1.0f;
    c.nearZ = 0.08f;
    float fov = 0;
    Mat4 p = cameraProjection(c, 16.0f / 9, fov);
    EXPECT_EQ(fov, 1.0f);
    for (float distance : {0.08f, 1.0f, 50.0f, 1e5f}) {
        // A point straight ahead: depth after the divide is near / distance.
        float z = p.m[10] * -distance + p.m[14], w = p.m[11] * -distance + p.m[15];
        EXPECT_NEAR(z / w, 0.08f / distance, 1e-6f) << distance;
    }
    EXPECT_NEAR(p.m[5], 1 / std::tan(0.5f), 1e-5f);
    EXPECT_NEAR(p.m[0], p.m[5] * 9 / 16, 1e-5f);
    c.offCentre = true;
    Mat4 g = cameraProjection(c, 16.0f / 9, fov);
    EXPECT_NEAR(-g.m[8], 0.3375f, 1e-6f);
    EXPECT_NEAR(fov, 2 * std::atan(0.34f / std::min((1 - 0.3375f) * 16 / 9, 1.0f)), 1e-6f);
    cameraProjection(c, 1.0f, fov);
    EXPECT_NEAR(-cameraProjection(c, 1.0f, fov).m[8], 0.51f, 1e-6f);
    cameraProjection(c, 0, fov);  // a zero aspect counts as 1
    EXPECT_TRUE(std::isfinite(fov));
}

TEST(RaceCamera, ViewsHelmetNearPlaneGarageAndPhoto) {
    harness::Harness h;
    RaceSetup setup;
    setup.rivals = 0;
    h.start(setup);
    for (int i = 0; i < 200; ++i) h.step();
    Rider& p = *race.player;
    p.rig.bikeLetter = 'S';
    race.cameraMode = 2;
    race.updateCamera(1.0f / 60);
    EXPECT_TRUE(p.rig.hideHelmet);
    EXPECT_EQ(race.camera.nearZ, 0.18f);
    p.rig.bikeLetter = 'G';
    race.updateCamera(1.0f / 60);
    EXPECT_EQ(race.camera.nearZ, 0.08f);
    // The far chase sits behind and above the bike, with the settings' field of view at once.
    race.cameraMode = 0;
    race.updateCamera(1.0f / 60);
    EXPECT_FALSE(p.rig.hideHelmet);
    EXPECT_EQ(race.camera.fov, race.settings.fov);
    Vec3 root = p.rig.translations[race.rig.rootPivot];
    EXPECT_NEAR((race.camera.position - root).length(), std::sqrt(1.95f * 1.95f + 5.4f * 5.4f), 0.2f);
    // The view matrix puts the target straight ahead.
    Vec3 ahead = race.camera.view.transformPoint(race.camera.target);
    EXPECT_NEAR(ahead.x, 0, 1e-3f);
    EXPECT_LT(ahead.z, 0);
    // The photo camera looks along its yaw and pitch and leaves the ride view's eye alone.
    Vec3 rideEye = race.camera.eye;
    race.photoMode = true;
    race.photoCamera = {{1, 2, 3}, kPi / 2, 0, 40};
    race.updateCamera(1.0f / 60);
    Vec3 look = race.camera.view.transformPoint({0, 2, 3});  // one metre along -x
    EXPECT_NEAR(look.z, -1, 1e-4f);
    EXPECT_EQ(race.camera.fov, 40);
    EXPECT_EQ(race.camera.eye.x, rideEye.x);
    race.photoMode = false;
    // The garage orbit stays in its arc at 3.61 m and picks the off-centre picture.
    race.phase = kPhaseMenus;
    for (float t : {0.0f, 3.0f, 6.3f, 12.6f}) {
        race.menuTime = t;
        race.updateCamera(1.0f / 60);
        Vec3 off = race.camera.position - p.rig.translations[race.rig.rootPivot];
        float g = std::atan2(off.z, off.x);
        EXPECT_GE(g, -0.761f);
        EXPECT_LE(g, -0.439f);
        EXPECT_EQ(race.camera.fov, 36);
        EXPECT_TRUE(race.camera.offCentre);
    }
}
