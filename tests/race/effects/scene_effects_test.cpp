#include <gtest/gtest.h>

#include <cmath>

#include "race/camera.h"
#include "race/effects/snowfall.h"
#include "race/effects/tyre_marks.h"
#include "tests/race/fresh_state.h"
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

TEST(TyreMarks, RutsOffTheRoadSpacedCappedAndFaded) {
    harness::Harness h;
    RaceSetup setup;
    setup.rivals = 0;
    h.start(setup);
    Rider& r = *race.player;
    r.speed = 30;
    r.s = 200;
    r.yaw = 0;
    auto ride = [&](float d, int frames) {
        for (int i = 0; i < frames; ++i) {
            r.d = d;
            race.now += 1.0f / 60;
            race.addTyreMarks(&r);
            r.s += 0.25f;
        }
    };
    ride(9.0f, 10);
    EXPECT_TRUE(race.tyreMarks.empty());  // on the road
    ride(12, 1);
    ASSERT_EQ(race.tyreMarks.size(), 2u);  // both wheels start their ruts
    EXPECT_EQ(race.tyreMarks[1].strip, race.tyreMarks[0].strip + 1);
    EXPECT_EQ(race.tyreMarks[0].length, 0);
    EXPECT_NEAR(race.tyreMarks[0].width, 0.19f, 1e-6f);
    EXPECT_NEAR(race.tyreMarks[1].width, 0.15f, 1e-6f);
    ride(12, 1);
    EXPECT_EQ(race.tyreMarks.size(), 2u);  // 0.25 m on: not yet the next sample
    ride(12, 1);
    ASSERT_EQ(race.tyreMarks.size(), 4u);
    EXPECT_NEAR(race.tyreMarks[2].length, 0.5f, 0.01f);
    r.airborne = true;
    ride(12, 1);
    EXPECT_EQ(r.tyreStrip[0], -1);
    r.airborne = false;
    // A sliding bike widens the rear rut; the cap drops the oldest marks.
    r.yaw = 0.4f;
    ride(12, 1);
    EXPECT_NEAR(race.tyreMarks.back().width, 0.15f, 1e-6f);
    EXPECT_NEAR(race.tyreMarks[race.tyreMarks.size() - 2].width, 0.31f, 1e-6f);
    r.yaw = 0;
    ride(12, 6000);
    EXPECT_EQ(race.tyreMarks.size(), static_cast<size_t>(kTyreMarkCap));
    std::vector<Vertex> v;
    std::vector<uint32_t> idx;
    buildTyreMeshLists(race.tyreMarks, race.now, v, idx);
    EXPECT_EQ(v.size(), 10400u);
    EXPECT_LE(idx.size(), 31200u);
    for (uint32_t i : idx) ASSERT_LT(i, v.size());
}

TEST(TyreMarks, MeshFadeAndStripJoins) {
    std::deque<TyreMark> marks;
    for (int i = 0; i < 3; ++i) {
        TyreMark m;
        m.position = {0, 0.026f, -static_cast<float>(i)};
        m.side = {-1, 0, 0};
        m.width = 0.2f;
        m.length = static_cast<float>(i);
        m.time = 0;
        m.strength = 1;
        m.strip = i < 2 ? 7 : 8;
        marks.push_back(m);
    }
    std::vector<Vertex> v;
    std::vector<uint32_t> idx;
    buildTyreMeshLists(marks, 35, v, idx);
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(idx, (std::vector<uint32_t>{0, 1, 3, 0, 3, 2}));  // the third mark starts strip 8
    EXPECT_NEAR(v[0].position.x, 0.1f, 1e-6f);
    EXPECT_EQ(v[1].uv[0], 1);
    EXPECT_EQ(v[2].uv[1], 1);
    // Half-way through its 70 s a full-strength mark encodes 0.8 x smoothstep(0.5) = 0.4.
    EXPECT_NEAR(v[2].normal.x / v[2].normal.y, 0.4f, 1e-5f);
    EXPECT_EQ(v[0].normal.x, 0);  // a rut's first mark is invisible
    buildTyreMeshLists(marks, 80, v, idx);
    EXPECT_EQ(v[2].normal.x, 0);
}

TEST(Snowfall, CountsBoxAndNearFlakes) {
    std::vector<Part> parts;
    Vec3 eye{100, 5, -40};
    for (uint8_t weather : {uint8_t(0), uint8_t(1)}) {
        for (float t : {0.0f, 17.3f}) {
            parts.clear();
            addSnowfall(parts, eye, t, weather);
            float half = weather ? 20.35f : 28.35f;
            EXPECT_LE(parts.size(), weather ? 2600u : 1100u);
            EXPECT_GT(parts.size(), weather ? 2500u : 1000u);
            for (const Part& p : parts) {
                Vec3 d{p.posSize.x - eye.x, p.posSize.y - eye.y, p.posSize.z - eye.z};
                ASSERT_GE(d.lengthSq(), 4);
                ASSERT_LE(std::fabs(d.x), half);
                ASSERT_LE(std::fabs(d.z), half);
                ASSERT_LE(p.col.w, 0.85f);
                ASSERT_EQ(p.extra.z, weather ? -1.8f : 1.0f);
            }
        }
    }
    // A flake is a function of its number, the clock and the eye.
    std::vector<Part> again;
    addSnowfall(again, eye, 17.3f, 1);
    ASSERT_EQ(again.size(), parts.size());
    EXPECT_EQ(again[5].posSize.x, parts[5].posSize.x);
    EXPECT_EQ(flakeHash(0), 0u);
    EXPECT_LT(flakeHash(0xFFFFFFFFu), 1u << 24);
}
