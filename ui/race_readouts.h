// The race figures that more than one race screen shows, in one wording: the key of an
// action, the player's place, the lap counter, the Stunt Arena clock, the mode and track
// names, and where a rider's body is for the labels that follow it.
#pragma once
#include <cstdint>
#include <string>

#include "app/math.h"
#include "ui/text_format.h"  // placeSuffix, which the race readouts use with their places

struct Rider;

// keyName of the action's first key, or of its second when the first is unbound ("-" when
// neither is bound).
std::string actionKeyLabel(int action);
// The player's index in the standings plus 1; 0 without a player.
int32_t playerPlace();
// "c/L": the lap being ridden, from 1 on the grid up to the set-up's laps after the last line.
std::string lapCounterText();
// "m:ss" of the seconds rounded up to a whole second (a whole value stays).
std::string stuntClockText(float seconds);
// The mode's counter: the riders still in (Elimination), the Stunt Arena clock, else the lap
// counter. Each screen gives it a label of its own.
std::string modeCounterText();
// By id, clamped to the tables.
const char* modeName(int32_t mode);
const char* trackName(int32_t track);
// The rig's body node, or the ragdoll's body while the rider is down.
Vec3 riderBodyPosition(const Rider& r);
