// What the window reports to the game: one plain record per event. No SDL type appears
// here, so the input handling builds and is tested without a display.
#pragma once
#include <cstdint>

namespace plat {

enum class EventKind : uint8_t {
    None,
    Quit,        // the window was closed
    KeyDown,     // key = virtual-key code (1..255), repeat = auto-repeat, alt = Alt held
    KeyUp,       // key = virtual-key code
    Text,        // text = typed printable ASCII, NUL-terminated
    MouseMove,   // x, y in client pixels
    MouseDown,   // button 1 left, 2 right, 3 middle; x, y
    MouseUp,     // button, x, y
    Wheel,       // wheel = notches, positive away from the user
    Resized,     // width, height = new client size in pixels
    FocusLost,
    Minimised,
    Restored,
};

struct Event {
    EventKind kind = EventKind::None;
    int key = 0;
    bool repeat = false;
    bool alt = false;
    int button = 0;
    float x = 0, y = 0;
    float wheel = 0;
    int width = 0, height = 0;
    char text[32] = {};
};

}  // namespace plat
