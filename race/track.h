// The one built track: 3200 equally spaced centre-line samples and the features every race
// uses. Built by buildTrackLayout, read through the track queries.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "app/math.h"
#include "race/track_spline.h"

inline constexpr int kTrackSamples = 3200;
// A loop adds this much riding (22.5 pi) to the lap ...
inline constexpr float kLoopExtra = 70.68584f;
// ... over this much race distance (28 pi), while the centre line advances 5.5 pi.
inline constexpr float kLoopRide = 87.9646f;
// How far before and after a loop its zone reaches.
inline constexpr float kLoopApproach = 45.0f;

struct TrackSample {
    float x = 0, z = 0, heading = 0, curvature = 0;
};

struct TrackLoop {
    float centre = 0;  // centre-line distance of the loop's start
    float race = 0;    // race distance of the loop's start
};

struct TrackJump {
    float centre = 0, race = 0;  // of the foot of the ramp
    float height = 0;            // of the lip
    float length = 0;            // of the ramp along the road
    float ringRace = 0;          // race distance of the ring of fire, 70 m past the lip
    float ringHeight = 0;        // height of that ring's centre above the road
    uint8_t big = 0;
    uint8_t overGap = 0;  // a ramp in front of a gap; no layout makes gaps
};

struct TrackGap {
    float centre = 0, race = 0, x = 0, z = 0, direction = 0;
};

struct BoostPad {
    float centre = 0, race = 0, lateral = 0;
};

struct NitroOrb {
    float centre = 0;  // also the orb's bob phase
    float race = 0, lateral = 0;
    float baseHeight = 0, respawn = 0, spin = 0;
    float x = 0, height = 0, z = 0;  // world position, filled when the track objects are placed
};

struct ItemBox {
    float centre = 0, race = 0, lateral = 0;
    float respawn = 0, spin = 0;
    float x = 0, height = 0, z = 0;
};

// The thin-ice shortcut. Its place is searched for and recorded, but it is never enabled.
struct ShortcutSection {
    uint8_t enabled = 0;
    float start = 0, end = 0;
    float side = 1;
    std::vector<GroundPoint> outline;
};

struct Track {
    int32_t kind = 0;  // 0 Frostbite Circuit or 2 Custom Track as built
    float spacing = 0;  // between samples: length / 3200
    float length = 0;   // centre-line length
    int32_t sceneryKind = 0;  // 2 = winter
    GroundPoint point;   // shared result of trackPoint and trackPointRace
    TrackSample sample;  // shared result of trackAt
    float lapLength = 0;  // length plus the extra riding of every loop
    std::array<float, kTrackSamples> x{}, z{}, heading{}, curvature{};
    std::vector<TrackLoop> loops;  // ascending, at most 4
    std::vector<TrackJump> jumps;  // ascending, at most 7
    std::vector<TrackGap> gaps;    // always empty after a build
    std::vector<BoostPad> boostPads;
    std::vector<NitroOrb> nitroOrbs;
    std::vector<ItemBox> itemBoxes;
    // The rings over the jumps and the crowd points are the scenery build's
    // (race/scenery_results.h).
    ShortcutSection shortcut;
};

extern Track track;
