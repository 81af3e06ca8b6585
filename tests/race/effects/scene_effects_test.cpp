/*
 * Drives the off-road ruts and the snowfall without drawing anything and checks the lists they
 * produce. The first test feeds a hand-placed rider to addTyreMarks, which appends to
 * race.tyreMarks, then turns that queue into vertices and indices with buildTyreMeshLists. The
 * second gives the same builder three marks made by hand, so joins and fading can be checked in
 * exact numbers. The third calls addSnowfall for one eye at two clock times in each weather. The
 * tests share only the global race, which fresh_state.h resets before each one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "race/effects/snowfall.h"
#include "race/effects/tyre_marks.h"
#include "tests/race/fresh_state.h"
#include "tests/race/race_harness.h"

TEST(TyreMarks, RutsOffTheRoadSpacedCappedAndFaded) {
    harness::Harness h;
    RaceSetup setup;
    setup.rivals = 0;
    h.start(setup);
    Rider& r = *race.player;
    r.speed = 30;
    r.s = 200;
    r.yaw = 0;
    // The rider is moved by hand, 0.25 m a frame after each call, so the spacing checked below
    // comes from s and not from r.speed.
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
    // A sample appends the rear mark first and the front one second, so back() is the front wheel.
    EXPECT_NEAR(race.tyreMarks.back().width, 0.15f, 1e-6f);
    EXPECT_NEAR(race.tyreMarks[race.tyreMarks.size() - 2].width, 0.31f, 1e-6f);
    r.yaw = 0;
    // 6000 frames cover 1500 m; two marks every 0.5 m make about 6000, enough to overflow the cap.
    ride(12, 6000);
    EXPECT_EQ(race.tyreMarks.size(), static_cast<size_t>(kTyreMarkCap));
    std::vector<Vertex> v;
    std::vector<uint32_t> idx;
    buildTyreMeshLists(race.tyreMarks, race.now, v, idx);
    // Two vertices a mark, so 5200 marks, including the oldest that have already faded out; a join
    // adds six indices at most.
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
    // The lists are reused, so this also needs the builder to replace their old contents: an
    // appended mesh would leave 0.4 in v[2].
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
            // Flakes within 2 m of the eye are left out, so the count may fall a little short of
            // the full number.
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
    // parts still holds the last pass of the loops, weather 1 at 17.3 s, so the same arguments
    // must give the same flakes.
    addSnowfall(again, eye, 17.3f, 1);
    ASSERT_EQ(again.size(), parts.size());
    EXPECT_EQ(again[5].posSize.x, parts[5].posSize.x);
    EXPECT_EQ(flakeHash(0), 0u);
    EXPECT_LT(flakeHash(0xFFFFFFFFu), 1u << 24);
}
