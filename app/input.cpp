/*
 * Collects window events into one shared record that the query functions then read, so a frame's
 * events must be applied before its queries. Held keys last until key-up or focus loss, while
 * presses, clicks and wheel motion stay set until code outside these functions clears them. Typed
 * characters pass through typeIntoTarget, which drops them when no text field has the focus.
 */
#include "app/input.h"

#include "platform/virtual_keys.h"

Input input;

namespace {
// Code 0 means unbound, so it is rejected before the table is consulted.
bool bound(const uint8_t* table, uint8_t key) { return key != 0 && table[key] != 0; }
}  // namespace

void typeChar(std::string& text, char c, size_t max) {
    if (c == 8) {
        if (!text.empty()) text.pop_back();
    } else if (c >= 32 && c <= 126 && text.size() < max) {
        text.push_back(c);
    }
}

void typeIntoTarget(char c) {
    if (!input.textTarget) return;
    if (c == 27) {
        input.textTarget = nullptr;
        // The target is already null when escapeForScreen runs; without this flag the same key
        // press would also count as BACK.
        input.escapeTyped = 1;
    } else typeChar(*input.textTarget, c, input.textMax);
}

bool escapeForScreen() { return input.pressed[kKeyEscape] && !input.textTarget && !input.escapeTyped; }

EventAction handleInputEvent(const plat::Event& e) {
    using plat::EventKind;
    switch (e.kind) {
    case EventKind::Quit:
        return EventAction::Quit;
    case EventKind::KeyDown:
        // The key indexes 256-entry tables, and 0 is reserved for unbound.
        if (e.key <= 0 || e.key > 255) return EventAction::None;
        if (!e.repeat) input.pressed[e.key] = 1;
        input.held[e.key] = 1;
        // Backspace and Escape also type, repeats included, as a character message would.
        if (e.key == kKeyBackspace) typeIntoTarget(8);
        if (e.key == kKeyEscape) typeIntoTarget(27);
        if (e.key == kKeyF11 && !e.repeat) return EventAction::ToggleFullscreen;
        if (e.key == kKeyEnter && e.alt && !e.repeat) return EventAction::ToggleFullscreen;
        return EventAction::None;
    case EventKind::KeyUp:
        if (e.key > 0 && e.key <= 255) input.held[e.key] = 0;
        return EventAction::None;
    case EventKind::Text:
        // Bytes outside 32..126 are ignored by typeChar, so non-ASCII text adds nothing.
        for (const char* p = e.text; *p; ++p) typeIntoTarget(*p);
        return EventAction::None;
    case EventKind::MouseMove:
        input.mouseX = e.x;
        input.mouseY = e.y;
        return EventAction::None;
    case EventKind::MouseDown:
        if (e.button == 1) {
            input.mouseDown = 1;
            // Kept apart from mouseDown so that a press and release within one frame still
            // registers as a click.
            input.clicked = 1;
        } else if (e.button == 2) {
            input.rightClicked = 1;
        }
        return EventAction::None;
    case EventKind::MouseUp:
        if (e.button == 1) input.mouseDown = 0;
        return EventAction::None;
    case EventKind::Wheel:
        // Summed, because several wheel events can arrive in one frame.
        input.wheel += e.wheel;
        return EventAction::None;
    case EventKind::FocusLost:
        // Key-up events may not arrive once the focus is gone, which would leave keys stuck down.
        for (uint8_t& h : input.held) h = 0;
        input.mouseDown = 0;
        return EventAction::FocusLost;
    case EventKind::Resized:
        return EventAction::Resized;
    default:
        return EventAction::None;
    }
}

bool actionHeld(const KeyBindings& keys, int action) {
    if (action < 0 || action >= kActionCount) return false;
    // Either of the two bindings is enough.
    return bound(input.held, keys[action][0]) || bound(input.held, keys[action][1]);
}

bool actionPressed(const KeyBindings& keys, int action) {
    if (action < 0 || action >= kActionCount) return false;
    return bound(input.pressed, keys[action][0]) || bound(input.pressed, keys[action][1]);
}
