#include "platform/sdl/x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace plat {

namespace {
bool x11Info(SDL_Window* sdl, SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return sdl && SDL_GetWindowWMInfo(sdl, &info) && info.subsystem == SDL_SYSWM_X11;
}
}  // namespace

bool x11WindowSize(SDL_Window* sdl, int& width, int& height) {
    SDL_SysWMinfo info;
    if (!x11Info(sdl, info)) return false;
    XWindowAttributes a;
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &a)) return false;
    width = a.width;
    height = a.height;
    return true;
}

void x11WatchVisibility(SDL_Window* sdl) {
    SDL_SysWMinfo info;
    if (!x11Info(sdl, info)) return;
    XWindowAttributes a;
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &a)) return;
    // SDL's own selection stays; visibility changes are added to it.
    XSelectInput(info.info.x11.display, info.info.x11.window, a.your_event_mask | VisibilityChangeMask);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

namespace {
// The X event of a window-manager event about window sdl, or null.
const XEvent* x11EventFor(const SDL_Event& ev, SDL_Window* sdl) {
    if (ev.type != SDL_SYSWMEVENT || !ev.syswm.msg || ev.syswm.msg->subsystem != SDL_SYSWM_X11) return nullptr;
    SDL_SysWMinfo info;
    if (!x11Info(sdl, info)) return nullptr;
    const XEvent* x = &ev.syswm.msg->msg.x11.event;
    return x->xany.window == info.info.x11.window ? x : nullptr;
}
}  // namespace

bool x11VisibilityReport(const SDL_Event& ev, SDL_Window* sdl, bool& covered) {
    const XEvent* x = x11EventFor(ev, sdl);
    if (!x || x->type != VisibilityNotify) return false;
    covered = x->xvisibility.state == VisibilityFullyObscured;
    return true;
}

bool x11ConfigureReport(const SDL_Event& ev, SDL_Window* sdl, int& width, int& height) {
    const XEvent* x = x11EventFor(ev, sdl);
    if (!x || x->type != ConfigureNotify) return false;
    width = x->xconfigure.width;
    height = x->xconfigure.height;
    return true;
}

}  // namespace plat
