// The small records that cross the race's borders: the phases and ids of a race, the
// player's controls of one frame, and the rows of the bike and career tables. What a race
// start takes (RaceSetup) lives with the settings record, which keeps one by value.
#pragma once
#include <cstdint>

#include "app/settings.h"

enum RacePhase : int32_t {
    kPhaseStartup = 0,    // before the first menu
    kPhaseMenus = 1,      // the showcase behind the menus
    kPhaseCountdown = 2,
    kPhaseRacing = 3,
    kPhaseFinished = 4,
};

enum RaceMode : int32_t {
    kModeRace = 0,
    kModeLastRiderStanding = 1,
    kModeElimination = 2,
    kModeTimeAttack = 3,
    kModeStuntArena = 4,
};

enum TrackId : int32_t {
    kTrackFrostbite = 0,
    kTrackNeonCity = 1,  // laid out as the Frostbite Circuit
    kTrackCustom = 2,
};

enum TimeOfDay : int32_t { kDay = 0, kGoldenHour = 1, kNight = 2 };

// The player's controls of one frame; each byte 0 or 1.
struct RaceInput {
    uint8_t throttle = 0, brake = 0, steerLeft = 0, steerRight = 0, wheelie = 0, superman = 0,
            nitroKey = 0, grabLeft = 0, grabRight = 0, canCan = 0;
    uint8_t spare[2] = {0, 0};
    float steerAxis = 0;  // left stick, positive to the left, 0 inside the dead zone
};

struct BikeSpec {
    int32_t letter = 0;  // class code; also picks the rider's pose on the bike
    const char* bikeName = "";
    const char* bikeClass = "";
    float topSpeed = 0;   // m/s
    float accel = 0;      // m/s^2
    float handling = 0;   // steering factor
    float trickRate = 0;  // air trick rate factor
    const char* blurb = "";
};

struct CareerEvent {
    const char* eventName = "";
    const char* eventText = "";
    int32_t mode = 0, track = 0, timeOfDay = 0;
    bool weather = false;
    int32_t laps = 0, rivals = 0, prize = 0;
    // The place needed in modes 0 to 2, the score in Stunt Arena, the lap time in Time Attack.
    int32_t goal = 0;
};
