#include "platform/sdl/x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>

namespace plat {

namespace {
bool x11Info(SDL_Window* sdl, SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return sdl && SDL_GetWindowWMInfo(sdl, &info) && info.subsystem == SDL_SYSWM_X11;
}
}  // namespace

namespace {
bool xErrorSeen = false;
int noteXError(Display*, XErrorEvent*) {
    xErrorSeen = true;
    return 0;
}

// The one window a window property names, or None. A window that no longer exists (a window
// manager that has ended leaves its property behind) names nothing, rather than letting the
// X error end the program.
Window windowProperty(Display* d, Window w, Atom property) {
    XSync(d, False);
    xErrorSeen = false;
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(noteXError);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window named = None;
    if (XGetWindowProperty(d, w, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1 && data)
        named = *reinterpret_cast<Window*>(data);
    if (data) XFree(data);
    XSync(d, False);
    XSetErrorHandler(previous);
    return xErrorSeen ? None : named;
}

// Whether the root window's list of the window manager's supported features holds atom.
bool wmSupports(Display* d, Window root, Atom atom) {
    Atom supported = XInternAtom(d, "_NET_SUPPORTED", True);
    if (supported == None || atom == None) return false;
    bool found = false;
    long offset = 0;
    for (;;) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, root, supported, offset, 1024, False, XA_ATOM, &type, &format, &count, &after,
                               &data) != Success)
            break;
        if (type == XA_ATOM && format == 32 && data)
            for (unsigned long i = 0; i < count && !found; ++i) found = reinterpret_cast<Atom*>(data)[i] == atom;
        if (data) XFree(data);
        if (found || after == 0 || count == 0) break;
        offset += long(count);
    }
    return found;
}
}  // namespace

bool x11PlacesFullscreenItself(SDL_Window* sdl) {
    SDL_SysWMinfo info;
    if (!x11Info(sdl, info)) return false;
    Display* d = info.info.x11.display;
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, info.info.x11.window, &a)) return false;
    // A window manager that follows the desktop conventions names a window of its own on the
    // root window, which names itself back while that window manager runs.
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    Window wm = check == None ? None : windowProperty(d, a.root, check);
    bool running = wm != None && windowProperty(d, wm, check) == wm;
    return !running || !wmSupports(d, a.root, XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", True));
}

bool x11WindowRect(SDL_Window* sdl, X11Rect& at) {
    SDL_SysWMinfo info;
    if (!x11Info(sdl, info)) return false;
    Display* d = info.info.x11.display;
    XWindowAttributes a;
    Window child = None;
    if (!XGetWindowAttributes(d, info.info.x11.window, &a) ||
        !XTranslateCoordinates(d, info.info.x11.window, a.root, 0, 0, &at.x, &at.y, &child))
        return false;
    at.width = a.width;
    at.height = a.height;
    return true;
}

void x11PlaceWindow(SDL_Window* sdl, const X11Rect& to) {
    SDL_SysWMinfo info;
    if (!x11Info(sdl, info) || to.width < 1 || to.height < 1) return;
    XMoveResizeWindow(info.info.x11.display, info.info.x11.window, to.x, to.y, unsigned(to.width), unsigned(to.height));
    XSync(info.info.x11.display, False);
}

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
