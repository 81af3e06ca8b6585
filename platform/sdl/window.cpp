/*
 * Runs an SDL window from creation to event delivery, with X11 helpers for sizes, covering and
 * fullscreen where no window manager does it. createWindow comes first: it starts SDL video and
 * registers the window in eventWindow, which pollEvent updates and sdlMessageBox uses as parent.
 * The drawable's size is cached in Window; refreshSize and pollEvent write it and clientSize only
 * reads it. The covered and hidden states are likewise only as fresh as the last pollEvent.
 */
#include "platform/sdl/window.h"

#include <SDL.h>

#include "platform/files.h"
#include "platform/sdl/keymap.h"
#include "platform/sdl/x11_window.h"

namespace plat {

// Owns the SDL window and the context; destroyWindow releases both.
struct Window {
    SDL_Window* sdl = nullptr;
    SDL_GLContext gl = nullptr;
    // The last mode SDL accepted in setFullscreen, not a live query.
    bool fullscreen = false;
    int width = 1, height = 1;  // the drawable's size as last learnt
    bool hidden = false;        // hidden by the system after it was shown
    bool covered = false;       // fully covered by other windows
    // Fullscreen by its own placement over the display, where no window manager carries the
    // request out; windowed is where it goes back to.
    bool placedFullscreen = false;
    // Meaningful only while placedFullscreen is true.
    X11Rect windowed;
};

namespace {
Window* eventWindow = nullptr;  // the window whose events carry client coordinates

// SDL reports mouse positions in window points; the game works in drawable pixels.
void toPixels(SDL_Window* sdl, int px, int py, float& x, float& y) {
    int ww = 1, wh = 1, dw = 1, dh = 1;
    SDL_GetWindowSize(sdl, &ww, &wh);
    SDL_GL_GetDrawableSize(sdl, &dw, &dh);
    // With a window 800 points wide and a drawable of 1600 pixels, point 100 becomes pixel 200. A
    // zero window size leaves the coordinate unscaled.
    x = ww > 0 ? float(px) * float(dw) / float(ww) : float(px);
    y = wh > 0 ? float(py) * float(dh) / float(wh) : float(py);
}

// Learns the drawable's size again: the X server's where it has one, else SDL's.
void refreshSize(Window* w) {
    int width = 1, height = 1;
    if (!x11WindowSize(w->sdl, width, height)) SDL_GL_GetDrawableSize(w->sdl, &width, &height);
    // Keeps the promise of at least 1 x 1 that clientSize makes to its callers.
    w->width = width < 1 ? 1 : width;
    w->height = height < 1 ? 1 : height;
}
}  // namespace

Window* createWindow(const char* title, std::string& err) {
    if (!(SDL_WasInit(SDL_INIT_VIDEO) & SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        err = std::string("SDL video could not start: ") + SDL_GetError();
        return nullptr;
    }
    SDL_Rect screen{0, 0, 1280, 720};
    if (SDL_GetDisplayBounds(0, &screen) != 0) screen = SDL_Rect{0, 0, 1280, 720};
    // Multiplies before dividing to lose less to rounding: a 1920 x 1080 screen gives 1536 x 864,
    // placed 192 and 108 in from its corner. The fallback screen gives 1024 x 576.
    int w = 4 * screen.w / 5, h = 4 * screen.h / 5;
    // The screen's own origin is added because a display need not start at 0,0 on a desktop with
    // several.
    int x = screen.x + (screen.w - w) / 2, y = screen.y + (screen.h - h) / 2;

    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The window's own buffer asks for neither depth nor stencil, so drawing straight into it
    // cannot count on them.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 0);

    // Stays hidden until showWindow. High DPI is allowed, so the drawable can have more pixels
    // than the window has points; toPixels and refreshSize account for that.
    SDL_Window* sdl = SDL_CreateWindow(title, x, y, w < 1 ? 1 : w, h < 1 ? 1 : h,
                                       SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE |
                                           SDL_WINDOW_ALLOW_HIGHDPI);
    if (!sdl) {
        err = std::string("window could not be created: ") + SDL_GetError();
        return nullptr;
    }
    Window* win = new Window;
    win->sdl = sdl;
    eventWindow = win;
    // Gives clientSize a real answer before any event has been polled.
    refreshSize(win);
    // Also turns on the raw window-system events that pollEvent handles. Without X11 it does
    // nothing, and covered stays false.
    x11WatchVisibility(sdl);
    return win;
}

void* createGlContext(Window* w, std::string& err) {
    if (!w) {
        err = "no window";
        return nullptr;
    }
    if (!w->gl) {
        w->gl = SDL_GL_CreateContext(w->sdl);
        if (!w->gl) {
            err = std::string("OpenGL 4.5 core context: ") + SDL_GetError();
            return nullptr;
        }
    }
    // A repeated call reuses the existing context and just makes it current again.
    SDL_GL_MakeCurrent(w->sdl, w->gl);
    return w->gl;
}

void destroyWindow(Window* w) {
    if (!w) return;
    // Unregistered first, so that pollEvent and sdlMessageBox cannot reach the freed window. The
    // context goes before the window it was made for.
    if (eventWindow == w) eventWindow = nullptr;
    if (w->gl) SDL_GL_DeleteContext(w->gl);
    SDL_DestroyWindow(w->sdl);
    delete w;
}

void showWindow(Window* w) {
    if (!w) return;
    SDL_ShowWindow(w->sdl);
    SDL_RaiseWindow(w->sdl);
}

void setWindowIcon(Window* w, const uint8_t* rgba, int side) {
    if (!w || !rgba || side <= 0) return;
    // The surface borrows the caller's pixels, so they must last until SDL_SetWindowIcon has
    // returned, and freeing the surface leaves them alone. Rows are side * 4 bytes apart, with no
    // padding.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba), side, side, 32, side * 4,
                                                           SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    SDL_SetWindowIcon(w->sdl, icon);  // SDL keeps its own copy
    SDL_FreeSurface(icon);
}

void makePopupWindow(Window* w, int width, int height) {
    if (!w) return;
    SDL_SetWindowBordered(w->sdl, SDL_FALSE);
    SDL_SetWindowPosition(w->sdl, 0, 0);
    SDL_SetWindowSize(w->sdl, width, height);
    // Read back now, so clientSize is right before the size event has been polled.
    refreshSize(w);
}

void clientSize(Window* w, int& width, int& height) {
    // Set before the null check, so a null window still yields 1 x 1.
    width = height = 1;
    if (!w) return;
    width = w->width;
    height = w->height;
}

bool windowMinimised(Window* w) { return w && (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_MINIMIZED); }

bool windowOccluded(Window* w) { return w && (w->hidden || w->covered || windowMinimised(w)); }

bool isFullscreen(Window* w) { return w && w->fullscreen; }

namespace {
// The bounds of the display the window is on.
bool displayOf(SDL_Window* sdl, X11Rect& bounds) {
    SDL_Rect r;
    int index = SDL_GetWindowDisplayIndex(sdl);
    // On failure setFullscreen leaves the placement to SDL alone.
    if (index < 0 || SDL_GetDisplayBounds(index, &r) != 0) return false;
    bounds = {r.x, r.y, r.w, r.h};
    return true;
}
}  // namespace

bool setFullscreen(Window* w, bool on) {
    if (!w) return false;
    X11Rect before, display;
    // Both rectangles are taken before SDL switches, since the switch may move the window. The
    // placedFullscreen test keeps a second "on" from saving the fullscreen rectangle as the
    // windowed one.
    const bool placeItself = on && !w->placedFullscreen && x11PlacesFullscreenItself(w->sdl) &&
                             x11WindowRect(w->sdl, before) && displayOf(w->sdl, display);
    // A refusal returns before any state changes, so toggleFullscreen records nothing either.
    if (SDL_SetWindowFullscreen(w->sdl, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return false;
    w->fullscreen = on;
    // With nobody to carry the request out, the borderless window covers the display itself:
    // there is no frame to take off without a window manager.
    if (placeItself) {
        w->windowed = before;
        x11PlaceWindow(w->sdl, display);
        w->placedFullscreen = true;
    } else if (!on && w->placedFullscreen) {
        // Undoes only a placement made here; otherwise SDL's own switch has to bring the window
        // back.
        x11PlaceWindow(w->sdl, w->windowed);
        w->placedFullscreen = false;
    }
    refreshSize(w);
    return true;
}

void toggleFullscreen(Window* w, const std::string& displayFile) {
    if (!w || !setFullscreen(w, !w->fullscreen)) return;
    if (displayFile.empty()) return;
    std::string err;
    // The flag already holds the new mode here. The result is not looked at, so the switch stands
    // whether or not it could be recorded.
    writeFileAtomic(displayFile, w->fullscreen ? "fullscreen\r\n" : "windowed\r\n", err);
}

bool displayTextSaysWindowed(const std::string& bytes) {
    // compare clips to the string's length, so empty or short text simply does not match.
    // "windowed\r\n" matches, "Windowed" does not.
    return bytes.compare(0, 8, "windowed") == 0;
}

bool displayFileSaysWindowed(const std::string& path) {
    std::string bytes;
    if (!readFileStart(path, bytes, 31)) return false;  // only the start counts, whatever follows it
    return displayTextSaysWindowed(bytes);
}

// Inside the switch, continue moves on to the next SDL event, so ignored events never end the
// caller's drain early; false means the queue is empty. The record is reset for each SDL event
// taken, so its contents count only when true is returned.
bool pollEvent(Event& e) {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        e = Event{};
        switch (ev.type) {
        case SDL_QUIT:
            e.kind = EventKind::Quit;
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            e.key = virtualKeyFromSdl(ev.key.keysym.sym, ev.key.keysym.scancode);
            if (e.key == 0) continue;
            e.kind = ev.type == SDL_KEYDOWN ? EventKind::KeyDown : EventKind::KeyUp;
            e.repeat = ev.key.repeat != 0;
            e.alt = (ev.key.keysym.mod & KMOD_ALT) != 0;
            return true;
        case SDL_TEXTINPUT: {
            // Keeps printable ASCII only, and leaves at least the last byte of the array
            // unwritten. UTF-8 bytes of other characters fall outside 32..126, so "aé" arrives as
            // "a" and "é" alone gives no event.
            size_t n = 0;
            for (const char* p = ev.text.text; *p && n + 1 < sizeof e.text; ++p)
                if (*p >= 32 && *p <= 126) e.text[n++] = *p;
            if (n == 0) continue;
            e.kind = EventKind::Text;
            return true;
        }
        case SDL_MOUSEMOTION:
            e.kind = EventKind::MouseMove;
            toPixels(SDL_GetWindowFromID(ev.motion.windowID), ev.motion.x, ev.motion.y, e.x, e.y);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            e.kind = ev.type == SDL_MOUSEBUTTONDOWN ? EventKind::MouseDown : EventKind::MouseUp;
            e.button = ev.button.button == SDL_BUTTON_LEFT    ? 1
                       : ev.button.button == SDL_BUTTON_RIGHT ? 2
                       : ev.button.button == SDL_BUTTON_MIDDLE ? 3
                                                               : 0;
            // Other buttons, such as the side ones, are skipped.
            if (e.button == 0) continue;
            toPixels(SDL_GetWindowFromID(ev.button.windowID), ev.button.x, ev.button.y, e.x, e.y);
            // Keep the mouse while the left button is held, as a captured drag would.
            if (e.button == 1) SDL_CaptureMouse(e.kind == EventKind::MouseDown ? SDL_TRUE : SDL_FALSE);
            return true;
        case SDL_MOUSEWHEEL:
            e.kind = EventKind::Wheel;
            e.wheel = ev.wheel.preciseY;
            // SDL flips the sign under natural scrolling; turning it back gives the same wheel
            // movement the same sign on either setting.
            if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) e.wheel = -e.wheel;
            return true;
        case SDL_SYSWMEVENT: {
            if (!eventWindow) continue;
            int width = 0, height = 0;
            // Updates covered in place and produces no event; callers see it through
            // windowOccluded.
            if (x11VisibilityReport(ev, eventWindow->sdl, eventWindow->covered)) continue;
            // The X server's size change, also where SDL took the size it asked for already.
            if (!x11ConfigureReport(ev, eventWindow->sdl, width, height)) continue;
            // A configure event also comes when the window merely moves, and SDL's own size event
            // may have recorded the size already. Only a real change passes.
            if (width < 1 || height < 1 || (width == eventWindow->width && height == eventWindow->height)) continue;
            eventWindow->width = width;
            eventWindow->height = height;
            e.kind = EventKind::Resized;
            e.width = width;
            e.height = height;
            return true;
        }
        case SDL_WINDOWEVENT:
            switch (ev.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                if (!eventWindow || ev.window.windowID != SDL_GetWindowID(eventWindow->sdl)) continue;
                // The cache has to be refreshed before clientSize copies it into the event.
                refreshSize(eventWindow);
                e.kind = EventKind::Resized;
                clientSize(eventWindow, e.width, e.height);
                return true;
            case SDL_WINDOWEVENT_HIDDEN:
            case SDL_WINDOWEVENT_SHOWN:
                // Only notes the state for windowOccluded. A window never shown keeps the initial
                // false.
                if (eventWindow && ev.window.windowID == SDL_GetWindowID(eventWindow->sdl))
                    eventWindow->hidden = ev.window.event == SDL_WINDOWEVENT_HIDDEN;
                continue;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                e.kind = EventKind::FocusLost;
                return true;
            case SDL_WINDOWEVENT_MINIMIZED:
                e.kind = EventKind::Minimised;
                return true;
            case SDL_WINDOWEVENT_RESTORED:
                e.kind = EventKind::Restored;
                return true;
            case SDL_WINDOWEVENT_CLOSE:
                // SDL may also send SDL_QUIT when the last window closes, so callers should expect
                // Quit more than once.
                e.kind = EventKind::Quit;
                return true;
            default:
                continue;
            }
        default:
            continue;
        }
    }
    return false;
}

void swapWindow(Window* w) {
    if (w) SDL_GL_SwapWindow(w->sdl);
}

// Applies to the current context, so createGlContext has to come first.
bool setSwapInterval(int interval) { return SDL_GL_SetSwapInterval(interval) == 0; }

bool sdlMessageBox(const char* caption, const char* text, BoxIcon icon) {
    // Drivers without a screen could only show a box nobody can click away.
    const char* driver = SDL_GetCurrentVideoDriver();
    // A null driver means video has not started; the box is still tried then.
    if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) return false;
    Uint32 flags = icon == BoxIcon::Error     ? SDL_MESSAGEBOX_ERROR
                   : icon == BoxIcon::Warning ? SDL_MESSAGEBOX_WARNING
                                              : SDL_MESSAGEBOX_INFORMATION;
    // Before createWindow and after destroyWindow the box has no parent.
    return SDL_ShowSimpleMessageBox(flags, caption, text, eventWindow ? eventWindow->sdl : nullptr) == 0;
}

}  // namespace plat
