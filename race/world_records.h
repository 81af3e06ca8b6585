// Stand-ins for the records that world building owns (rigs, particles, debris, tyre tracks),
// so that the race record can hold them before world/ exists. Each keeps only what the race
// record itself needs; replace them with the real records (and delete this file) then.
#pragma once
#include <cstdint>
#include <vector>

#include "app/math.h"
#include "gfx/shader_interface.h"  // Part: header-only, no GL
#include "gfx/vertex.h"

// The bike-and-rider rig template built once at start-up; the race reads its pivot indices.
struct RigTemplate {
    std::vector<int32_t> pivotNodes;  // _root, _spin, _pitch, _inner, _tilt, _model; empty until built
};

// One rider's pose instance. Of its fields the race sets and reads `visible`.
struct RigState {
    bool visible = true;  // the rider is drawn and takes part
};

// One live particle of the race's pool.
struct Particle {
    Vec3 position, velocity;
    float life = 0, maxLife = 0, size = 0, growth = 0, gravity = 0, drag = 0, alpha = 0;
    Vec3 colour;  // linear, may exceed 1
    bool additive = false;
    float rotation = 0, heat = 0;
    int32_t kind = 0;  // 0 plain, 5 ring sparkle, 6 bouncing debris or spark
    float floor = 0;
    int32_t split = 0;  // 0 none, 1 may split, 2 split
};

// One tumbling wreck piece.
struct Debris {
    Vec3 position, velocity, angularVelocity;
    Quat orientation;
    float life = 0;
    Vec3 colour;
};

// One point of a snow tyre track.
struct TyreMark {
    Vec3 position;  // the wheel's contact with the snow
    Vec3 side;      // unit vector across the rut, in the ground plane
    float width = 0, length = 0, time = 0, strength = 0;
    int32_t strip = 0;
};

