// Keyboard, mouse and typed text as the frame sees them. The window's event pump feeds
// handleInputEvent; the frame loop reads the record and clears its one-frame fields.
#pragma once
#include <cstdint>
#include <string>

#include "app/settings.h"
#include "platform/events.h"

struct Input {
    uint8_t held[256] = {};     // by virtual-key code: 1 while the key is down
    uint8_t pressed[256] = {};  // 1 when the key went down this frame (auto-repeat excluded)
    float mouseX = 0, mouseY = 0;  // client pixels
    uint8_t mouseDown = 0;
    uint8_t clicked = 0;
    uint8_t rightClicked = 0;
    float wheel = 0;                     // notches this frame
    std::string* textTarget = nullptr;   // where typed characters go; null without a focused field
    size_t textMax = 0;
    uint8_t textClaimed = 0;
    uint8_t escapeTyped = 0;  // this frame's Escape went to a text field and took its focus away
};

extern Input input;

// What an event asks of the code around the pump beyond the input record.
enum class EventAction : uint8_t {
    None,
    Quit,              // clear `running`
    ToggleFullscreen,  // Alt+Enter or F11
    FocusLost,         // pause an offline race that is counting down or racing
    Resized,           // hand the new client size to the renderer
};

// Applies one window event to `input` (keys, mouse, wheel, typed text into the text target)
// and says what else it asks for.
EventAction handleInputEvent(const plat::Event& e);

// One typed character into a text: Backspace (8) removes the last character, a printable
// one (32..126) is appended while the text is shorter than max, anything else is ignored.
void typeChar(std::string& text, char c, size_t max);
// Typed character c into the text target; Escape (27) drops the target.
void typeIntoTarget(char c);
// Escape went down this frame and was not a text field's: the screens' BACK.
bool escapeForScreen();

// Key bindings: two virtual-key codes per action (an Action), 0 = unbound.
using KeyBindings = uint8_t[kActionCount][2];
bool actionHeld(const KeyBindings& keys, int action);
bool actionPressed(const KeyBindings& keys, int action);
