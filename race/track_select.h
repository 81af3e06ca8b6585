// Which track is built and which sky is lit for the next race.
#pragma once
#include <cstdint>

#include "app/settings.h"

extern int32_t builtTrackId;  // -1 until the first build

// Builds track kind id (an invalid custom layout becomes track 0) only when it differs from
// the one built last, then places the race objects.
void buildTrack(int id);
// Lights the renderer for the set-up's time of day and weather.
void applySky(const RaceSetup& setup);
