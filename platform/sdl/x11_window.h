// What only the X server knows about the game's window: its real size and place, whether
// anything covers it and whether a window manager carries out a fullscreen switch. Under other
// video drivers (offscreen, Wayland) SDL's own figures hold and these answer false.
#pragma once

struct SDL_Window;
union SDL_Event;

namespace plat {

// The window's size in pixels as the X server has it. SDL's figure follows its own requests
// (a fullscreen switch takes the screen's size at once) even where no window manager grants
// them, which leaves the picture larger than the window and cut off.
bool x11WindowSize(SDL_Window* sdl, int& width, int& height);
// Asks the X server to report when the window becomes fully covered or visible again; the
// reports come as SDL's window-manager events.
void x11WatchVisibility(SDL_Window* sdl);
// For a window-manager event about window sdl: true when it is a visibility report, with
// covered set when the window is now fully covered.
bool x11VisibilityReport(const SDL_Event& ev, SDL_Window* sdl, bool& covered);
// For a window-manager event about window sdl: true when it tells the window's new size.
bool x11ConfigureReport(const SDL_Event& ev, SDL_Window* sdl, int& width, int& height);

// A rectangle of the screen in pixels.
struct X11Rect {
    int x = 0, y = 0, width = 0, height = 0;
};
// Whether the window's fullscreen switch is left to the window's own placement: true under an
// X server where no window manager carries out fullscreen requests (none runs, or the one that
// runs does not say it supports them), as there SDL's request changes nothing on the screen.
bool x11PlacesFullscreenItself(SDL_Window* sdl);
// Where the window is on the X server (frame excluded) into at; false when it cannot be read.
bool x11WindowRect(SDL_Window* sdl, X11Rect& at);
// Moves and sizes the window to `to` and waits until the server has done so.
void x11PlaceWindow(SDL_Window* sdl, const X11Rect& to);

}  // namespace plat
