// The gearbox and revs of the engine model, and the three engine voices.
#include <gtest/gtest.h>

#include <cmath>

#include "race/engine_sound.h"
#include "race/race_tables.h"
#include "race_harness.h"

using harness::Harness;

namespace {
// Points into the shared bikes table, so nothing is owned here; an unknown letter gives null.
const BikeSpec* bikeOf(int letter) {
    for (const BikeSpec& b : bikes)
        if (b.letter == letter) return &b;
    return nullptr;
}

Rider riding(int letter, float speed, float throttle, int gear) {
    Rider r;
    r.bike = bikeOf(letter);
    r.speed = speed;
    r.throttleSmooth = throttle;
    r.gear = gear;
    return r;
}
}  // namespace

TEST(EngineModel, TableAndGearRevs) {
    struct Row {
        int letter, layout;
        float redline, idle;
    };
    for (Row row : {Row{'S', 1, 11200, 1300}, Row{'G', 0, 12500, 1300}, Row{'N', 1, 10200, 1250},
                    Row{'M', 2, 10500, 1600}, Row{'C', 3, 9800, 1200}, Row{'X', 0, 14500, 1400}}) {
        EngineRow e = engineRow(row.letter);
        EXPECT_EQ(e.layout, row.layout) << char(row.letter);
        EXPECT_EQ(e.redline, row.redline);
        EXPECT_EQ(e.idle, row.idle);
    }
    // Third gear reaches the redline at (60 + 32) x 0.6 = 55.2 m/s, so 40 m/s gives 40 / 55.2 x
    // 9800 = 7101.4.
    EXPECT_NEAR(gearRpm(40, 60, 9800, 3), 7101.4f, 0.1f);
    EXPECT_FLOAT_EQ(gearRpm(109, 77, 11200, 6), 11200);  // sixth: the redline 32 m/s over the top speed
    const float ratios[6] = {0.33f, 0.47f, 0.6f, 0.72f, 0.84f, 1.0f};
    // The result is not clamped: 50 m/s in first gear comes to about 15570, well over the 11200
    // redline.
    for (int g = 1; g <= 6; ++g) EXPECT_FLOAT_EQ(gearRpm(50, 77, 11200, g), 50 / (109 * ratios[g - 1]) * 11200) << g;
}

TEST(EngineModel, ChangesUpAtNinetyFiveOrSeventyPercentAndDownAtEightyOrFiftyFive) {
    // These repeat the figures of bike S, so they must follow its row in the tables if that
    // changes.
    const float top = 77 + 32, red = 11200;
    struct Case {
        const char* name;
        float rpmShare;  // of the redline, in the gear tested
        float throttle, brake;
        int gear, expect;
    };
    const Case cases[] = {
        {"wide open below 95 %", 0.94f, 1, 0, 2, 2},
        {"wide open above 95 %", 0.96f, 1, 0, 2, 3},
        {"gentle above 70 %", 0.71f, 0.3f, 0, 2, 3},
        {"gentle below 70 %", 0.69f, 0.3f, 0, 2, 2},
        {"lower gear under 55 %", 0.54f, 0.3f, 0, 3, 2},
        {"lower gear over 55 %", 0.56f, 0.3f, 0, 3, 3},
        {"braking, lower gear under 80 %", 0.79f, 0, 1, 3, 2},
        {"braking, lower gear over 80 %", 0.81f, 0, 1, 3, 3},
        {"sixth never goes up", 0.99f, 1, 0, 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that stays in gear can still be about the change down, and only the word "lower"
        // in its name tells. Renaming such a case would quietly move its speed away from the limit
        // it tests.
        bool down = c.expect < c.gear || std::string(c.name).find("lower") != std::string::npos;
        int probe = down ? c.gear - 1 : c.gear;
        const float ratios[6] = {0.33f, 0.47f, 0.6f, 0.72f, 0.84f, 1.0f};
        // The speed puts the probed gear at the wanted share of the redline. For "lower gear under
        // 55 %" that is 0.54 x 109 x 0.47 = 27.7 m/s, which is 54 % in second but only 42 % in
        // third, the gear engaged. A new rider for each case keeps a change from locking the next
        // one's gearbox.
        Rider r = riding('S', c.rpmShare * top * ratios[probe - 1], c.throttle, c.gear);
        r.brakeSmooth = c.brake;
        EngineVoiceParams v;
        engineModel(r, 1.0f / 30, false, v);
        EXPECT_EQ(r.gear, c.expect);
        if (c.expect > c.gear) {
            EXPECT_TRUE(v.cut);  // the ignition cut of a change up
        }
        if (c.expect < c.gear) {
            EXPECT_GE(v.throttle, 0.75f);  // the blip of a change down
        }
        EXPECT_EQ(v.redline, red);
    }
}

TEST(EngineModel, AChangeLocksTheBoxAndStandstillRevsFreely) {
    Rider r = riding('S', 0.96f * 109 * 0.33f, 1, 1);
    EngineVoiceParams v;
    engineModel(r, 0.02f, false, v);
    ASSERT_EQ(r.gear, 2);
    r.speed = 0.96f * 109 * 0.47f;  // would change up again at once
    // Three steps of 0.02 s make 0.06 s, still inside the lock; the fourth reaches 0.08 s and may
    // change up.
    for (int i = 0; i < 3; ++i) {
        engineModel(r, 0.02f, false, v);
        EXPECT_EQ(r.gear, 2) << i;  // 0.065 s locked
    }
    engineModel(r, 0.02f, false, v);
    EXPECT_EQ(r.gear, 3);

    // At 1 m/s the revs no longer follow the wheels: after 4 s they rest at idle, and at full
    // throttle at 0.72 of the redline plus idle, 9160.
    Rider idle = riding('M', 1.0f, 0, 4);
    for (int i = 0; i < 200; ++i) engineModel(idle, 0.02f, false, v);
    EXPECT_EQ(idle.gear, 1);
    EXPECT_NEAR(idle.rpm, 1600, 1);
    idle.throttleSmooth = 1;
    for (int i = 0; i < 200; ++i) engineModel(idle, 0.02f, false, v);
    EXPECT_NEAR(idle.rpm, 0.72f * 10500 + 1600, 1);

    // 50 m/s is 64 % of the redline in fourth and 76 % in third, between the limits for changing
    // up and down, so the gear stays put. The revs start at 5000 and settle at 0.8 x 7136, about
    // 5709.
    Rider air = riding('S', 50, 0, 4);
    air.airborne = true;
    air.isPlayer = true;
    air.rpm = 5000;
    for (int i = 0; i < 300; ++i) engineModel(air, 0.02f, false, v);
    EXPECT_NEAR(air.rpm, 0.8f * gearRpm(50, 77, 11200, 4), 2);  // off the throttle in the air the revs sag
}

TEST(EngineVoices, GainMuffleAndDopplerByDistance) {
    EXPECT_FLOAT_EQ(engineVoiceGain(4.5f), 0.16f);
    EXPECT_FLOAT_EQ(engineVoiceGain(0), 0.32f);
    EXPECT_FLOAT_EQ(engineVoiceMuffle(45), 0.5f);
    EXPECT_FLOAT_EQ(engineVoiceMuffle(90), 1);
    EXPECT_FLOAT_EQ(engineVoiceMuffle(200), 1);
    Vec3 toward{1, 0, 0};
    // The direction runs from the listener to the engine, so a negative speed along it means
    // approaching: 343 / (343 - 50) raises the pitch.
    EXPECT_NEAR(engineVoicePitch(toward, {}, {-50, 0, 0}), 343.0f / 293.0f, 1e-5f);
    EXPECT_NEAR(engineVoicePitch(toward, {}, {50, 0, 0}), 343.0f / 393.0f, 1e-5f);
    // Uncapped, 343 / 43 would be almost 8 times the pitch.
    EXPECT_FLOAT_EQ(engineVoicePitch(toward, {}, {-300, 0, 0}), 1.6f);
}

TEST(EngineVoices, TheTwoNearestWithin110MetresKeepTheirSlots) {
    Harness h;
    RaceSetup s;
    h.start(s);
    h.toGo();
    race.camera.eye = {0, 2, 0};
    // With the previous ear position equal to the current one, the camera placed by hand does not
    // count as a sudden movement of the listener.
    race.listenerPrev = race.camera.eye;
    // The height and z match the eye, so x alone is the distance in metres.
    auto putAt = [](Rider* r, float x) { r->rig.translations[r->rig.rig->rootPivot] = {x, 2, 0}; };
    std::vector<Rider*> rivals;
    for (Rider* r : race.riders)
        if (r != race.player) rivals.push_back(r);
    // The rest start beyond 110 m, leaving just the two placed next as candidates. The default
    // setup must therefore supply at least two rivals.
    for (size_t i = 0; i < rivals.size(); ++i) putAt(rivals[i], 200 + static_cast<float>(i));
    putAt(rivals[0], 4.5f);
    putAt(rivals[1], 30);
    race.updateEngineSound(1.0f / 30);
    EXPECT_EQ(race.engineVoiceRiders[0], rivals[0]);
    EXPECT_EQ(race.engineVoiceRiders[1], rivals[1]);
    // Rival voice i plays on engine slot i + 1; slot 0 carries the player's own engine.
    EXPECT_FLOAT_EQ(h.audio.engineSlots[1].gain, 0.16f);
    EXPECT_FLOAT_EQ(h.audio.engineSlots[2].gain, engineVoiceGain(30));
    EXPECT_GT(h.audio.engineSlots[0].gain, 0.2f);
    // They change places: each keeps the slot it had.
    putAt(rivals[0], 30);
    putAt(rivals[1], 4.5f);
    race.updateEngineSound(1.0f / 30);
    // Sorting by distance alone would swap the two here and make each slot jump to another bike's
    // sound.
    EXPECT_EQ(race.engineVoiceRiders[0], rivals[0]);
    EXPECT_EQ(race.engineVoiceRiders[1], rivals[1]);
    EXPECT_FLOAT_EQ(h.audio.engineSlots[2].gain, 0.16f);
    // Out of hearing: the slot goes silent.
    putAt(rivals[1], 110);
    // The limit itself is outside: at exactly 110 m the rider loses the voice, and both the
    // pointer and the gain are cleared.
    race.updateEngineSound(1.0f / 30);
    EXPECT_EQ(race.engineVoiceRiders[1], nullptr);
    EXPECT_EQ(h.audio.engineSlots[2].gain, 0);
    EXPECT_EQ(race.hudGear, race.player->gear);
}
