// Keys and gamepad 0 turned into the race's control bytes for one frame.
#pragma once
#include <cstdint>

#include "app/input.h"
#include "platform/sdl/pad.h"
#include "race/race_types.h"

// A pad button went down this frame: connected now, bit set now and clear last frame.
bool padPressed(const plat::PadState& now, const plat::PadState& prev, uint16_t mask);

// The held controls: each byte from its key binding or its pad input (triggers past 60), all
// ten cleared again while the settings screen is open; the left stick past 0.18 steers
// (stick left gives a positive axis).
RaceInput buildRaceInput(const KeyBindings& keys, const plat::PadState& pad, bool settingsOpen);
