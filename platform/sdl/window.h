// The game's one window, its OpenGL context and its events. Callers see plain records; the
// SDL types stay in window.cpp.
#pragma once
#include <cstdint>
#include <string>

#include "platform/events.h"
#include "platform/message_box.h"

namespace plat {

struct Window;  // the SDL window behind an opaque handle

// Creates the window hidden, resizable and ready for OpenGL: client size 4/5 of the primary
// screen in each direction, centred on it. Null with err set when SDL or the window cannot
// start.
Window* createWindow(const char* title, std::string& err);
// The window's OpenGL 4.5 core context, made current; null with err set on failure.
void* createGlContext(Window* w, std::string& err);
void destroyWindow(Window* w);
void showWindow(Window* w);  // shows it and brings it to the front
// The window's icon: side * side RGBA pixels, straight alpha, rows top to bottom.
void setWindowIcon(Window* w, const uint8_t* rgba, int side);
// A borderless, never activated window at 0,0 of the given size (capture runs).
void makePopupWindow(Window* w, int width, int height);

// Client size in drawable pixels, at least 1 x 1: the window system's own figure, learnt at
// creation, on every size change and after every switch of size or mode.
void clientSize(Window* w, int& width, int& height);
bool windowMinimised(Window* w);
// Nothing of the window can be seen: minimised, hidden by the system after it was shown, or
// fully covered by other windows (where the window system says so). A window never shown
// (the automatic runs) does not count as hidden.
bool windowOccluded(Window* w);

// Borderless fullscreen over the window's monitor, or back to the windowed placement.
bool isFullscreen(Window* w);
bool setFullscreen(Window* w, bool on);
// Flips fullscreen and, when displayFile is not empty, records the new state there
// ("fullscreen" or "windowed", CR LF). A switch the system refuses changes nothing.
void toggleFullscreen(Window* w, const std::string& displayFile);
// display.txt: the run stays windowed exactly when its first bytes are "windowed".
bool displayTextSaysWindowed(const std::string& bytes);
bool displayFileSaysWindowed(const std::string& path);  // a missing file means fullscreen

// Next pending event; false when there is none. Keys the game has no code for are skipped.
bool pollEvent(Event& e);

// Buffer swap of the window's context. Interval 1 waits for vertical sync, 0 swaps at once
// (tearing), -1 waits unless the frame is late (adaptive); false when the driver refuses it.
void swapWindow(Window* w);
bool setSwapInterval(int interval);

// A simple message box; false when none could be shown (no display), so the caller can
// write the message elsewhere.
bool sdlMessageBox(const char* caption, const char* text, BoxIcon icon);

}  // namespace plat
