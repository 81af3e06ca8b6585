// The rules a computer-ridden bike sets its speed by. Pure over the race and the rider, so
// the riding step and its tests share them.
#pragma once

struct Race;
struct Rider;

// Pace factor from the gap to the player: slower ahead of the player, faster behind it,
// faster still for a rider holding a grudge. 1 outside the racing phase or once the player
// has finished (the grudge catch-up apart).
float aiRubberBand(const Race& race, const Rider& r);
// The fastest speed the road's sharpest curvature 15, 40 or 70 m ahead allows.
float aiCurveLimit(const Rider& r);
// The speed the rider aims for this step: pace, rubber band, curves, loops, EMP and boost.
float aiTargetSpeed(const Race& race, const Rider& r);
// Under the autopilot the player's bike obeys the player's loop rules, which ride a loop only
// from the left lane: the lane it must hold ahead of a loop, false when no loop is near.
bool autopilotLoopLane(const Rider& r, float& lane);
// How far ahead of a loop's start the autopilot moves into its lane: enough for a full jump
// (no lane change in the air) and then a crossing of the whole road at the lateral speed
// limit, at the fastest pace.
inline constexpr float kAutopilotLoopLead = 600.0f;
inline constexpr float kAutopilotLoopLane = -4.0f;
