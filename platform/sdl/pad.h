// Gamepad 0 in the shape the game reads it: XInput button bits, triggers 0..255 and sticks
// -32768..32767 with y up, so the controls code is the same on every system.
#pragma once
#include <cstdint>

namespace plat {

enum PadButton : uint16_t {
    kPadDpadUp = 0x0001,
    kPadDpadDown = 0x0002,
    kPadDpadLeft = 0x0004,
    kPadDpadRight = 0x0008,
    kPadStart = 0x0010,
    kPadBack = 0x0020,
    kPadLeftThumb = 0x0040,
    kPadRightThumb = 0x0080,
    kPadLeftShoulder = 0x0100,
    kPadRightShoulder = 0x0200,
    kPadA = 0x1000,
    kPadB = 0x2000,
    kPadX = 0x4000,
    kPadY = 0x8000,
};

// All zero when no pad is connected.
struct PadState {
    bool connected = false;
    uint16_t buttons = 0;
    uint8_t leftTrigger = 0, rightTrigger = 0;
    int16_t leftX = 0, leftY = 0, rightX = 0, rightY = 0;
};

// The first game controller's state now; opens it on first use and after it was plugged in.
PadState readPad();
// Motor speeds 0..65535 (low-frequency, high-frequency). Held until changed.
void setPadRumble(uint16_t low, uint16_t high);

}  // namespace plat
