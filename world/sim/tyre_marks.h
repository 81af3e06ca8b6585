// One point of a snow tyre track: the race adds them behind the wheels on a winter track; the
// tyre-track builder of the drawing side (world/tyre_tracks.h) turns them into the rut mesh.
#pragma once
#include <cstdint>

#include "app/math.h"

struct TyreMark {
    Vec3 position;  // the wheel's contact with the snow
    Vec3 side;      // unit vector across the rut, in the ground plane
    float width = 0, length = 0, time = 0, strength = 0;
    int32_t strip = 0;
};
