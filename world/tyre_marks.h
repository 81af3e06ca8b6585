// One point of a snow tyre track.
#pragma once
#include <cstdint>

#include "app/math.h"

struct TyreMark {
    Vec3 position;  // the wheel's contact with the snow
    Vec3 side;      // unit vector across the rut, in the ground plane
    float width = 0, length = 0, time = 0, strength = 0;
    int32_t strip = 0;
};

// The renderer's dynamic mesh that the snow ruts are rebuilt into each frame; -1 until
// start-up reserves it.
extern int tyreTrackMesh;
