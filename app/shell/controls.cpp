/*
 * Combines the key bindings and a gamepad state into one RaceInput, where a key or its pad button
 * can trigger an action, and detects fresh button presses by comparing two pad states.
 */
#include "app/shell/controls.h"

#include <cmath>

// With several bits in mask, one already held in prev blocks the press: mask 3, prev 1 and now 3
// give false.
bool padPressed(const plat::PadState& now, const plat::PadState& prev, uint16_t mask) {
    return now.connected && (now.buttons & mask) && !(prev.buttons & mask);
}

RaceInput buildRaceInput(const KeyBindings& keys, const plat::PadState& pad, bool settingsOpen) {
    using namespace plat;
    RaceInput in;
    auto button = [&](uint16_t mask) { return (pad.buttons & mask) != 0; };
    in.throttle = actionHeld(keys, kActionThrottle) || pad.rightTrigger > 60;
    in.brake = actionHeld(keys, kActionBrake) || pad.leftTrigger > 60;
    in.steerLeft = actionHeld(keys, kActionSteerLeft);
    in.steerRight = actionHeld(keys, kActionSteerRight);
    in.nitroKey = actionHeld(keys, kActionNitro) || button(kPadA);
    in.wheelie = in.canCan = actionHeld(keys, kActionWheelie) || button(kPadX);
    in.superman = actionHeld(keys, kActionSuperman) || button(kPadY);
    in.grabLeft = actionHeld(keys, kActionShoveLeft) || button(kPadLeftShoulder);
    in.grabRight = actionHeld(keys, kActionShoveRight) || button(kPadRightShoulder);
    if (settingsOpen) {
        RaceInput cleared;
        in = cleared;
    }
    if (pad.connected) {
        float x = float(pad.leftX) / 32767.0f;
        // The dead zone ends just above 5898 of 32767. Values beyond it are not rescaled, so
        // steering starts at about 0.18, and a positive leftX gives a negative steerAxis.
        if (std::fabs(x) > 0.18f) in.steerAxis = -x;
    }
    return in;
}
