/*
 * Starts a race in the harness, gives its riders the fixture rig and checks what
 * race.submitScene() hands to a Gfx without a device: lamps, bones, particles, draw items and the
 * camera. The race is a global that the tests change directly between submits, so each test builds
 * its own Scene, which connects the race to its Gfx and disconnects it at the end. Unlike a single
 * rig's submit, submitScene() starts the frame's lamps and items afresh, so one test can submit
 * many times and count each frame by itself.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "gfx/gfx.h"
#include "tests/race/fresh_state.h"
#include "tests/race/race_harness.h"
#include "tests/race/rig/rig_fixture.h"
#include "world/rig_drawing.h"
#include "world/tyre_tracks.h"

namespace {
struct Scene {
    harness::Harness h;
    Gfx gfx;
    explicit Scene(uint8_t weather) {
        RaceSetup setup;
        setup.rivals = 3;
        setup.weather = weather;
        h.start(setup);
        bikeModel = rigfix::bike();
        std::string err;
        // The template is global too: it starts empty here, not with what an earlier test left in
        // it.
        race.rig = RigTemplate{};
        EXPECT_TRUE(race.rig.build(bikeModel, err));
        for (size_t i = 0; i < race.rig.batches.size(); ++i) race.rig.batches[i].mesh = static_cast<int>(i);
        // Only after the build and the numbering, because each rider's rig is set up from the
        // finished template.
        for (Rider& r : race.riderStore) {
            r.rig.init(race.rig, r.paintLinear);
            r.rig.poseRider(static_cast<char>(r.bike->letter));
        }
        race.gfx = &gfx;
        gfx.clientW = 320;
        gfx.clientH = 180;
    }
    // The global race outlives this Gfx and would otherwise keep a pointer to a destroyed object.
    ~Scene() { race.gfx = nullptr; }
};
}  // namespace

TEST(SceneSubmission, TheMenusShowOnlyThePlayersBikeInTheGarage) {
    Scene s(1);
    for (int i = 0; i < 30; ++i) s.h.step();
    // Ten particles exist, so the empty list below shows that the menus leave them out, not that
    // there were none.
    race.particles.resize(10);
    race.phase = kPhaseMenus;
    race.updateCamera(1.0f / 60);
    race.submitScene();
    EXPECT_EQ(s.gfx.showcase, 1);
    EXPECT_EQ(s.gfx.frameLamps.size(), 4u);
    EXPECT_EQ(s.gfx.frameLamps[0].color.x, 32);
    EXPECT_TRUE(s.gfx.particles.empty());
    EXPECT_EQ(s.gfx.bones.size(), race.rig.joints.size());  // one rig
    // The garage picture stands right of the menu.
    EXPECT_NEAR(-s.gfx.proj.m[8], 0.3375f, 1e-5f);
}

TEST(SceneSubmission, TheRaceSceneRidersGlowsParticlesAndSnow) {
    for (uint8_t weather : {uint8_t(0), uint8_t(1)}) {
        Scene s(weather);
        for (int i = 0; i < 240; ++i) s.h.step();
        race.submitScene();
        const Gfx& g = s.gfx;
        EXPECT_EQ(g.showcase, 0);
        EXPECT_EQ(g.bones.size(), race.rig.joints.size() * race.riders.size());
        EXPECT_EQ(g.eye.x, race.camera.position.x);
        EXPECT_NEAR(g.aspect, 16.0f / 9, 1e-5f);
        // The setting is in degrees and the renderer takes radians: 60 would become 1.0472.
        EXPECT_NEAR(g.fov, race.settings.fov * 0.0174532942f, 1e-5f);
        size_t snow = 0;
        // Snow is told from other particles by its exact colour; each match adds 1.
        for (const Part& part : g.particles) snow += part.col.x == 1.75f && part.col.z == 1.95f;
        EXPECT_GT(snow, weather ? 2500u : 1000u);
        EXPECT_LE(snow, weather ? 2600u : 1100u);
        // The cluster follows the player's speed on the 'S' bike.
        if (race.player->rig.bikeLetter == 'S') {
            ClusterReadout want;
            clusterReadout(want, race.player->speed, false, 1);
            EXPECT_EQ(race.player->rig.cluster.units, want.units);
        }
    }
}

TEST(SceneSubmission, ExhaustAndScrapeLampsTyreTrackItem) {
    Scene s(0);
    for (int i = 0; i < 240; ++i) s.h.step();
    Rider& p = *race.player;
    // Puts out every rider's crash glow, nitro, boost and backfire, so that a lamp seen later
    // comes from the one thing the test switched on.
    for (Rider* r : race.riders) {
        r->crashed = false;
        r->crashLight = 0;
        r->nitroOn = false;
        r->boostTimer = r->backfireTimer = 0;
    }
    race.submitScene();
    EXPECT_TRUE(s.gfx.frameLamps.empty());
    p.nitroOn = true;
    race.submitScene();
    int exhaust = 0;
    for (const Lamp& l : s.gfx.frameLamps) exhaust += l.reach == 3;
    EXPECT_EQ(exhaust, p.rig.bikeLetter == 'G' ? 2 : 1);
    // The nitro is still on: the setting alone must take the exhaust lamps away.
    race.settings.flames = false;
    race.submitScene();
    EXPECT_TRUE(s.gfx.frameLamps.empty());
    race.settings.flames = true;
    p.nitroOn = false;
    // A crashed rider's scrape glow lights only above 0.02.
    Rider& other = race.riders[0] == &p ? *race.riders[1] : *race.riders[0];
    other.crashed = true;
    other.crashLight = 0.02f;
    race.submitScene();
    EXPECT_TRUE(s.gfx.frameLamps.empty());
    other.crashLight = 0.0201f;
    race.submitScene();
    ASSERT_EQ(s.gfx.frameLamps.size(), 1u);
    EXPECT_EQ(s.gfx.frameLamps[0].reach, 6);
    other.crashed = false;
    // The ruts are drawn only with a mesh slot and marks; never culled, no shadow.
    TyreMark m;
    race.tyreMarks.assign(3, m);
    auto rutItems = [&] {
        int n = 0;
        for (const DrawItem& item : s.gfx.frameItems)
            if (item.material.flags == F_TRACK) {
                ++n;
                EXPECT_EQ(item.castsShadow, 0);
                EXPECT_EQ(item.radius, 1e6f);
                EXPECT_EQ(item.material.translucent, 1);
            }
        return n;
    };
    // The marks are there but no mesh slot is set yet, so no item comes.
    race.submitScene();
    EXPECT_EQ(rutItems(), 0);
    s.gfx.meshes.resize(1);  // a slot without GPU buffers draws nothing but takes the item
    tyreMeshSlot = 0;
    race.submitScene();
    EXPECT_EQ(rutItems(), 1);
    // One mark is too few for a rut: the item that came with three is gone.
    race.tyreMarks.resize(1);
    race.submitScene();
    EXPECT_EQ(rutItems(), 0);
    // The slot is global: left at 0, it would carry over into later tests whose Gfx has no such
    // mesh.
    tyreMeshSlot = -1;
}

// The race step skips the ride camera while the replay plays: each shot's view has to reach
// the renderer through the replay itself.
TEST(SceneSubmission, EveryReplayShotReachesTheRenderersCamera) {
    Scene s(0);
    s.h.toGo();
    // The helmet view hides the player's helmet; starting from there shows that the replay brings
    // it back.
    race.cameraMode = kCameraHelmet;
    for (int i = 0; i < 400; ++i) s.h.step();
    race.updateCamera(harness::kStep);
    ASSERT_TRUE(race.player->rig.hideHelmet);
    race.startReplay();
    ASSERT_TRUE(race.replayPlaying);
    // In radians: 34, 50, 42 and 58 degrees. All four differ, so a field of view left from another
    // shot is noticed.
    const float kShotFov[4] = {0.593412f, 0.8726647f, 0.73303837f, 1.012291f};
    float fed = 0;
    Vec3 eyes[4];
    for (int shot = 0; shot < 4; ++shot) {
        // Looks at the shots after about 1.0, 4.2, 7.4 and 10.6 s of replay. Only race.update()
        // runs here; calling updateCamera() as well would hide a replay that fails to pass its
        // view on.
        while (fed < 1.0f + 3.2f * float(shot)) {
            race.update(harness::kStep);
            fed += harness::kStep;
        }
        SCOPED_TRACE(shot);
        ASSERT_EQ(race.replayShot, shot);
        race.submitScene();
        const Gfx& g = s.gfx;
        const RaceCamera& c = race.camera;
        EXPECT_EQ(g.eye.x, c.eye.x);
        EXPECT_EQ(g.eye.y, c.eye.y);
        EXPECT_EQ(g.eye.z, c.eye.z);
        // Exact equality is fair, as the same eye and target go through the same lookAt.
        Mat4 want = lookAt(c.eye, c.target, {0, 1, 0});
        for (int k = 0; k < 16; ++k) EXPECT_EQ(g.view.m[k], want.m[k]) << k;
        EXPECT_FLOAT_EQ(g.fov, kShotFov[shot]);
        // For the second shot, 50 degrees, this is 1 / tan(25°), about 2.145.
        EXPECT_NEAR(g.proj.m[5], 1 / std::tan(kShotFov[shot] / 2), 1e-4f);
        EXPECT_EQ(g.proj.m[8], 0);  // centred
        EXPECT_EQ(g.proj.m[14], 0.08f);
        EXPECT_FALSE(race.player->rig.hideHelmet);  // the shots look at the rider from outside
        eyes[shot] = g.eye;
        // Compares with each earlier shot, so a camera stuck in one place fails from the second
        // shot on.
        for (int k = 0; k < shot; ++k) EXPECT_GT((eyes[shot] - eyes[k]).length(), 1.0f) << "same eye as shot " << k;
    }
    race.stopReplay();
}
