// The race's own small records: kill-feed lines, item hazards on the road, pole stands, and
// the samples of the ghost and of the instant replay.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/math.h"
#include "gfx/records/shader_interface.h"  // the particle record Part

struct Rider;

// One kill-feed line: prefix, who and suffix shown one after the other.
struct FeedEntry {
    std::string prefix, who, suffix;
    float time = 0;  // `now` when added
};

struct Slick {
    float s = 0, d = 0;
    float life = 0;  // seconds left
    float age = 0;   // seconds since dropped
    Rider* owner = nullptr;
    float size = 1;  // 1 an oil slick, 1.45 a mega slick lane
};

struct GoldenDuck {
    Vec3 pos, vel;
    Rider* owner = nullptr;
    Rider* target = nullptr;
    float age = 0;
};

struct DuckBlock {
    float s = 0, d = 0, life = 0, age = 0;
    float squash = 0;  // 1 on contact, decaying
    Rider* owner = nullptr;
};

struct DecoyBox {
    float s = 0, d = 0, life = 0, age = 0;
    Rider* owner = nullptr;
    Vec3 pos;
};

struct PoleStand {
    float s = 0;        // race distance
    float lateral = 0;  // +-7.6
    float respawn = 0;  // a stand holds a pole while this is <= 0
    Vec3 pos;           // world x, height, world z
};

// One 30 Hz sample of the player's lap, replayed by the ghost.
struct GhostSample {
    float lapTime = 0, lapDistance = 0, d = 0, height = 0, yaw = 0;
    float flipAngle = 0, spinAngle = 0;
    float wheelieBlend = 0, stoppieBlend = 0, supermanBlend = 0;
    bool airborne = false;
    bool bypassingLoop = false;
};

// One rider in one replay frame.
struct RiderSnapshot {
    Rider* rider = nullptr;
    std::vector<Vec3> translations;
    std::vector<Quat> rotations;
    bool ragdoll = false;
    bool visible = false;
    Mat4 ragdollOffset;
    Vec3 ragdollPos;
    Quat ragdollRot;
    float brake = 0, speed = 0, lean = 0;
    int32_t gear = 0;
};

// One sample of the whole race for the instant replay.
struct ReplayFrame {
    float time = 0;  // `now` when taken
    std::vector<RiderSnapshot> snapshots;
    std::vector<Part> particles;
    Vec3 anchor, facing;
    float speed = 0;
};
