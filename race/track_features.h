// The track feature rules that the ride and its tests share.
#pragma once
#include <cstdint>

struct Rider;

// What a rider reaching a loop's start does: round it, past it beside it, or into it.
enum class LoopApproach { Ride, PassBeside, Crash };
LoopApproach loopEntryRule(const Rider& r);

// Pitch of the nitro-orb sound for the orb's place in a chain (0 for the first).
float orbPitch(int32_t chain);

// The first boost pad under the rider (within 4 m along, 2.3 m across); false for none.
bool boostPadUnder(const Rider& r, int& pad);
