// The eleven trailer shots: clean 3-D moments of a race, each with its own camera move, in
// slow motion where it counts. A shot is a row of the table and two scripts: the set-up places
// the riders once the race runs; the step, called for every frame, moves the camera, fires
// the scripted actions, writes their events and returns the race's time scale.
#pragma once
#include <cstdint>

struct TrailerShot {
    const char* name;  // a label of the row only
    int32_t track;
    int32_t timeOfDay;  // 0 Day, 1 Golden hour, 2 Night
    uint8_t weather;    // 0 light snow, 1 blizzard
    float seconds;      // length in shot time
};

inline constexpr int kTrailerShotCount = 11;
extern const TrailerShot trailerShots[kTrailerShotCount];

void setupTrailerShot(int shot);
// t is the shot time (0 during the warm-up and the pre-roll). Calling it again with the same
// t does the same again: its one-shot actions are latched.
float stepTrailerShot(int shot, float t);
