/*
 * Pins the values that a newly made race, rider and set-up start with, and rows of the fixed
 * tables for bikes, rivals, career events, modes and tracks. No race is stepped here. The first
 * test also reads the global race, so it needs that object still in its start-up state. The table
 * tests compare with literals written out here, so a deliberate change of tuning or text has to be
 * made in both places.
 */
#include "race/race.h"

#include <gtest/gtest.h>

#include "race/race_tables.h"
#include "tests/race/fresh_state.h"

TEST(Race, FreshRecord) {
    Race r;
    EXPECT_EQ(r.phase, kPhaseStartup);
    EXPECT_EQ(r.bestLap, 1e9f);
    // Against a clock at 0, a stamp of -10 reads as ten seconds old, so nothing seems to have just
    // happened.
    EXPECT_EQ(r.bannerTime, -10);
    EXPECT_EQ(r.scoreTime, -10);
    EXPECT_EQ(r.popupTime, -10);
    EXPECT_EQ(r.orbChainTime, -9);
    EXPECT_EQ(r.careerEvent, -1);
    EXPECT_EQ(r.lapsDone, -1);
    EXPECT_EQ(r.endTimer, -1);
    EXPECT_EQ(r.winTime, -1);
    EXPECT_EQ(r.replayShot, -1);
    EXPECT_EQ(r.timeScale, 1);
    EXPECT_EQ(r.nitro, 1);
    EXPECT_EQ(r.hudGear, 1);
    EXPECT_EQ(r.setup.mode, 0);
    EXPECT_EQ(r.setup.track, 0);
    EXPECT_EQ(r.setup.laps, 3);
    EXPECT_EQ(r.setup.rivals, 7);
    EXPECT_TRUE(r.setup.items);
    EXPECT_TRUE(r.riders.empty());
    EXPECT_TRUE(r.riderStore.empty());
    EXPECT_EQ(r.player, nullptr);
    EXPECT_EQ(r.gfx, nullptr);
    EXPECT_EQ(r.audio, nullptr);
    EXPECT_FALSE(r.onShove);
    EXPECT_EQ(r.camera.fov, 62);
    EXPECT_EQ(r.camera.target.z, -1);
    EXPECT_EQ(r.camera.up.y, 1);
    EXPECT_EQ(r.photoCamera.fov, 55);
    EXPECT_EQ(r.playerBike.topSpeed, 0);
    EXPECT_EQ(r.input.throttle + r.input.canCan, 0);
    EXPECT_EQ(r.input.steerAxis, 0);
    // The live settings start from the settings defaults.
    EXPECT_EQ(r.settings.fileText(), Settings{}.fileText());
    // The ghost is a default rider until start-up names it.
    EXPECT_TRUE(r.ghost.name.empty());
    EXPECT_EQ(r.ghost.rpm, 1200);
    // The global one, as every test of this binary finds it (fresh_state.h), and as the
    // program has it before its entry function runs.
    EXPECT_EQ(race.phase, kPhaseStartup);
    EXPECT_EQ(race.bestLap, 1e9f);
}

TEST(Race, RiderDefaults) {
    Rider rider;
    EXPECT_EQ(rider.respawnSpeed, 24);
    EXPECT_EQ(rider.aiPace, 70);
    EXPECT_EQ(rider.aiAggression, 1);
    EXPECT_EQ(rider.airTime, 1);
    EXPECT_EQ(rider.loopCommit, 1);
    EXPECT_EQ(rider.lives, 3);
    // The clocks do not share a start value: poleClock begins at 0, the other two at -1, so
    // resetting all three alike would fail here.
    EXPECT_EQ(rider.swingClock, -1);
    EXPECT_EQ(rider.poleClock, 0);
    EXPECT_EQ(rider.squashClock, -1);
    EXPECT_EQ(rider.rpm, 1200);
    EXPECT_EQ(rider.gear, 1);
    EXPECT_EQ(rider.prevSpeed, 0);
    EXPECT_TRUE(rider.rig.visible);
    EXPECT_EQ(rider.bike, nullptr);
    // The flags are joined, so a failure says that at least one is set but not which.
    EXPECT_FALSE(rider.isPlayer || rider.remote || rider.crashed || rider.airborne || rider.keyLatch[4]);
}

TEST(Race, RaceSetupConstruction) {
    RaceSetup setup;
    setup.track = 2;
    EXPECT_EQ(setup.laps, 3);
    EXPECT_EQ(setup.rivals, 7);
    EXPECT_TRUE(setup.items);
    EXPECT_EQ(setup.mode, 0);
    EXPECT_EQ(setup.timeOfDay, 0);
    EXPECT_FALSE(setup.weather);
    // Without a track from the caller it reads as the Frostbite Circuit, never as garbage.
    EXPECT_EQ(RaceSetup{}.track, kTrackFrostbite);
}

TEST(RaceTables, BikesAndPrices) {
    const char letters[] = {'S', 'G', 'N', 'M', 'C'};
    const float top[] = {77, 83, 73, 68, 74};
    const int prices[] = {0, 9000, 5000, 6500, 4000};
    // The three arrays hold five entries each and have to grow along with kBikeCount, or this loop
    // reads past their ends.
    for (int i = 0; i < kBikeCount; ++i) {
        EXPECT_EQ(bikes[i].letter, letters[i]);
        EXPECT_EQ(bikes[i].topSpeed, top[i]);
        EXPECT_EQ(bikePrices[i], prices[i]);
    }
    EXPECT_STREQ(bikes[1].bikeName, "Ridevu DU-D");
    // 1.35 has no exact binary form, so the f suffix matters: a float field would not equal the
    // double 1.35.
    EXPECT_EQ(bikes[3].trickRate, 1.35f);
    EXPECT_EQ(bikes[2].accel, 31);
    EXPECT_STREQ(bikes[4].blurb, "Chrome headlamp bucket and seat cowl. A smooth all-rounder.");
}

TEST(RaceTables, RivalsRideTheirBikes) {
    // The pattern repeats after five rivals: rivals 5 and 6 get 1 and 4, the same as rivals 0 and
    // 1.
    const int expected[] = {1, 4, 2, 0, 3, 1, 4};
    for (int k = 0; k < kRivalCount; ++k) EXPECT_EQ(rivalBike(k), expected[k]) << k;
    EXPECT_STREQ(rivalNames[0], "VEX");
    EXPECT_STREQ(rivalNames[6], "NOVA");
    EXPECT_EQ(rivalColors[5], 0xFF7A00);
}

TEST(RaceTables, CareerEvents) {
    for (const CareerEvent& e : careerEvents) EXPECT_EQ(e.track, 0) << e.eventName;
    EXPECT_STREQ(careerEvents[4].eventName, "Sleigh Ride");
    EXPECT_EQ(careerEvents[4].mode, kModeStuntArena);
    EXPECT_EQ(careerEvents[4].goal, 15000);
    EXPECT_EQ(careerEvents[6].goal, 50);
    EXPECT_TRUE(careerEvents[7].weather);
    EXPECT_EQ(careerEvents[7].prize, 6000);
    EXPECT_EQ(careerEvents[5].laps, 9);
    EXPECT_EQ(careerEvents[0].rivals, 5);
}

TEST(RaceTables, NamesAndTracks) {
    EXPECT_STREQ(modeNames[1], "Last Rider Standing");
    EXPECT_STREQ(modeTexts[4], "Two minutes. Flips, grabs, rings: rack up points.");
    EXPECT_STREQ(timeOfDayNames[1], "Golden hour");
    EXPECT_STREQ(trackTable[0].name, "Frostbite Circuit");
    // Tracks 0 and 2 share kind 2, so the scenery kind cannot stand in for the track number.
    EXPECT_EQ(trackTable[0].sceneryKind, 2);
    EXPECT_EQ(trackTable[1].sceneryKind, 1);
    EXPECT_EQ(trackTable[2].sceneryKind, 2);
}
