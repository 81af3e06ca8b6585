// The two lines and the start time the chat client shows for the game's current state.
#pragma once
#include <cstdint>
#include <string>

#include "presence/activity.h"

struct Race;

// n and its English suffix: 1st, 2nd, 3rd, 4th, 11th, 12th, 13th, 21st, 111th.
std::string ordinal(int n);

// What the texts keep between frames: when the run began, when the current race was entered
// (0 outside a race; a restart straight back to the grid keeps it) and the last phase seen.
struct ActivityClock {
    bool started = false;
    uint64_t runStart = 0;
    uint64_t raceStart = 0;
    int32_t previousPhase = 0;
};

// The activity for this frame; now is the wall clock in seconds since 1970.
Activity activityFor(ActivityClock& clock, const Race& race, int32_t screen, bool accountFormShown,
                     uint64_t now);
