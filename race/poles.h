// The pole a rider carries: its keyframed pose in the rider's hand and the three segment
// matrices the drawing and the snap use.
#pragma once
#include <cstdint>

#include "app/math.h"

struct Rider;

// One keyframe: the grip in the frame of the rig's "_model" node, the base segment's
// rotation, and the bends of the middle and tip segments about their local z axes.
struct PolePose {
    Vec3 grip;
    Quat qA, qB, qC;
};

// World matrices of the base, middle and tip segments.
struct PoleSegments {
    Mat4 base, middle, tip;
};

inline constexpr int kPoleSwingNegFrames = 54;  // a swing toward -d
inline constexpr int kPoleCarryFrames = 60;     // the carry loop
inline constexpr int kPoleSwingPosFrames = 48;  // a swing toward +d
inline constexpr int kHeadSquashFrames = 27;

// The three keyframe tables, 60 frames a second: 0 swing toward -1, 1 carry, 2 swing toward +1.
const PolePose* poleKeyframes(int table, int& frames);
// Head scale factors (a, b) per frame of the squash; the head scales by (a, b, a).
extern const float headSquashTable[kHeadSquashFrames][2];
extern const char* const bonkTemplates[4];

// The pose of the rider's pole now: the carry loop, or the swing held at its last frame.
PolePose whackArmPose(const Rider* r);
