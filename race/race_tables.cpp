/*
 * Holds the game's fixed data in arrays looked up by position, so the order of the rows is part of
 * the data. Career rows give their mode, track and time of day as numbers, the same RaceMode,
 * TrackId and TimeOfDay values whose order the name arrays follow. The header must be included
 * here, because its extern declarations give these const arrays linkage outside this file.
 */
#include "race/race_tables.h"

// Rows share their order with bikePrices, and rivalBike yields a row number: rival 3 gives (3 * 3
// + 1) % 5 = 0, the first row.
const BikeSpec bikes[kBikeCount] = {
    {'S', "DAZO 960 S", "V-twin roadster", 77, 26, 1.0f, 1.0f,
     "Twin projectors. Live speed bar in helmet view (C)."},
    {'G', "Ridevu DU-D", "Hyperbike", 83, 24, 0.86f, 0.85f,
     "Carbon winglets, bubble screen. The fastest thing here, heavy to turn."},
    {'N', "Ravir 1290", "Streetfighter", 73, 31, 1.15f, 1.05f,
     "Naked torque monster with a round LED pod. Brutal launch, nimble."},
    {'M', "Mojave SM", "Supermoto", 68, 32, 1.3f, 1.35f,
     "Light and flickable. Fastest flips and spins, lowest top speed."},
    {'C', "Ton-Up 900", "Cafe Racer", 74, 27, 1.08f, 1.1f,
     "Chrome headlamp bucket and seat cowl. A smooth all-rounder."},
};

const int32_t bikePrices[kBikeCount] = {0, 9000, 5000, 6500, 4000};

// The goal, last in each row, is read by mode: 3 in the first row is a place, 15000 in the fifth a
// score, 50 in the seventh a lap time.
const CareerEvent careerEvents[kCareerEventCount] = {
    {"First Frost", "Two laps of the Frostbite Circuit. Finish on the podium.", 0, 0, 0, false, 2, 5, 1500, 3},
    {"Blizzard Dash", "Falling snow and seven rivals. Podium needed.", 0, 0, 0, true, 2, 7, 2000, 3},
    {"Silent Night", "The circuit under fairy lights after dark. Podium needed.", 0, 0, 2, false, 2, 7, 2500, 3},
    {"Snowball Fight", "Three lives each at golden hour. Be the last rider standing.", 1, 0, 1, false, 3, 7, 2600, 1},
    {"Sleigh Ride", "Stunt Arena at sunset. Score 15,000 in two minutes.", 4, 0, 1, false, 1, 0, 2200, 15000},
    {"Naughty List", "Elimination at night. Win it.", 2, 0, 2, false, 9, 7, 3000, 1},
    {"Ice Breaker", "Time Attack on fresh ice. Beat the target lap.", 3, 0, 0, false, 3, 0, 2500, 50},
    {"Kestrelvox Winter Grand Prix", "Three laps at night in a blizzard. Win.", 0, 0, 2, true, 3, 7, 6000, 1},
};

const char* const rivalNames[kRivalCount] = {"VEX", "RAZOR", "MOKO", "JUNO", "KRAIT", "DIESEL", "NOVA"};
const int32_t rivalColors[kRivalCount] = {0x1F8FFF, 0xFFC400, 0x27B85A, 0xFF3D9A, 0x8F5BFF, 0xFF7A00, 0xE8E6DF};

// In RaceMode order; a missing entry would still compile and leave a null pointer at the end.
const char* const modeNames[kModeCount] = {"Race", "Last Rider Standing", "Elimination", "Time Attack",
                                           "Stunt Arena"};
const char* const modeTexts[kModeCount] = {
    "First across the line after the last lap.",
    "Three crashes and you're out. Survive.",
    "Last place is knocked out every 30 seconds.",
    "Alone against the clock and your ghost.",
    "Two minutes. Flips, grabs, rings: rack up points.",
};

const char* const timeOfDayNames[kTimeOfDayCount] = {"Day", "Golden hour", "Night"};

const TrackInfo trackTable[kTrackCount] = {
    {"Frostbite Circuit", "Season 1. Snowy pines, candy canes, ice rings. Fast sweepers.", 2},
    {"Neon City", "Downtown blocks, tight corners, neon after dark.", 1},
    {"Custom Track", "Your own layout from the track editor, dressed for winter.", 2},
};
