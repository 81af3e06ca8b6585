#include "app/shell/controls.h"

#include <cmath>

bool padPressed(const plat::PadState& now, const plat::PadState& prev, uint16_t mask) {
    return now.connected && (now.buttons & mask) && !(prev.buttons & mask);
}

RaceInput buildRaceInput(const KeyBindings& keys, const plat::PadState& pad, bool settingsOpen) {
    using namespace plat;
    RaceInput in;
    auto button = [&](uint16_t mask) { return (pad.buttons & mask) != 0; };
    in.throttle = actionHeld(keys, 0) || pad.rightTrigger > 60;
    in.brake = actionHeld(keys, 1) || pad.leftTrigger > 60;
    in.steerLeft = actionHeld(keys, 2);
    in.steerRight = actionHeld(keys, 3);
    in.nitroKey = actionHeld(keys, 4) || button(kPadA);
    in.wheelie = in.canCan = actionHeld(keys, 5) || button(kPadX);
    in.superman = actionHeld(keys, 6) || button(kPadY);
    in.grabLeft = actionHeld(keys, 7) || button(kPadLeftShoulder);
    in.grabRight = actionHeld(keys, 8) || button(kPadRightShoulder);
    if (settingsOpen) {
        RaceInput cleared;
        in = cleared;
    }
    if (pad.connected) {
        float x = float(pad.leftX) / 32767.0f;
        if (std::fabs(x) > 0.18f) in.steerAxis = -x;
    }
    return in;
}
