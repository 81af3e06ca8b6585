// The window under a real X server with no window manager (Xvfb), where what SDL asks for
// and what the server grants differ: a fullscreen switch nobody carries out, a covering
// window. Skipped where Xvfb is not installed.
#include <gtest/gtest.h>

#include <SDL.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/sdl/window.h"
// After the game's own headers: Xlib's macros (None, KeyPress) would clash with their names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// An Xvfb of 1280 x 720 on a free display, and SDL's video on it for one test.
struct XServer {
    pid_t pid = -1;
    std::string oldDriver, oldDisplay;
    bool hadDriver = false, hadDisplay = false;

    bool start() {
        if (access("/usr/bin/Xvfb", X_OK) != 0) return false;
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return false;
        if (const char* d = std::getenv("SDL_VIDEODRIVER")) hadDriver = true, oldDriver = d;
        if (const char* d = std::getenv("DISPLAY")) hadDisplay = true, oldDisplay = d;
        if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }
    ~XServer() {
        if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (hadDriver) setenv("SDL_VIDEODRIVER", oldDriver.c_str(), 1);
        else unsetenv("SDL_VIDEODRIVER");
        if (hadDisplay) setenv("DISPLAY", oldDisplay.c_str(), 1);
        else unsetenv("DISPLAY");
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Drains the window's events for a while; the last Resized size, if any, lands in w and h.
bool pumpFor(int ms, int& w, int& h, bool (*done)(plat::Window*) = nullptr, plat::Window* win = nullptr) {
    bool resized = false;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        plat::Event e;
        while (plat::pollEvent(e))
            if (e.kind == plat::EventKind::Resized) {
                resized = true;
                w = e.width;
                h = e.height;
            }
        if (done && done(win)) break;
        SDL_Delay(10);
    }
    return resized;
}

// Where the X server has the top-level window called title, as "x,y widthxheight"; empty when
// there is no such window.
std::string placeOnServer(const char* title) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return {};
    std::string place;
    Window root = DefaultRootWindow(d), parent = None, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(d, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && place.empty(); ++i) {
            char* name = nullptr;
            XWindowAttributes a;
            if (XFetchName(d, children[i], &name) && name && std::string(name) == title &&
                XGetWindowAttributes(d, children[i], &a))
                place = std::to_string(a.x) + "," + std::to_string(a.y) + " " + std::to_string(a.width) + "x" +
                        std::to_string(a.height);
            if (name) XFree(name);
        }
        if (children) XFree(children);
    }
    XCloseDisplay(d);
    return place;
}

std::string clientSizeText(plat::Window* w) {
    int cw = 0, ch = 0;
    plat::clientSize(w, cw, ch);
    return std::to_string(cw) + "x" + std::to_string(ch);
}

}  // namespace

// No window manager carries a fullscreen switch out, so the window covers the display itself
// and goes back to its own place, at start-up (before it is shown) and later alike; the game
// learns each size, as it does any size the server carries out.
TEST(WindowUnderX, WithoutAWindowManagerFullscreenCoversTheDisplayAndResizesAreFollowed) {
    XServer x;
    if (!x.start()) GTEST_SKIP() << "no Xvfb";
    std::string err;
    plat::Window* w = plat::createWindow("Kestrelvox", err);
    ASSERT_NE(w, nullptr) << err;
    EXPECT_EQ(placeOnServer("Kestrelvox"), "128,72 1024x576");
    plat::setFullscreen(w, true);
    plat::showWindow(w);
    int ew = 0, eh = 0;
    pumpFor(300, ew, eh);
    EXPECT_EQ(placeOnServer("Kestrelvox"), "0,0 1280x720");
    EXPECT_EQ(clientSizeText(w), "1280x720");

    // The player's toggles, on the window shown.
    const struct {
        bool fullscreen;
        const char* place;
        const char* size;
    } toggles[] = {{false, "128,72 1024x576", "1024x576"}, {true, "0,0 1280x720", "1280x720"},
                   {false, "128,72 1024x576", "1024x576"}};
    for (const auto& t : toggles) {
        SCOPED_TRACE(t.fullscreen ? "to fullscreen" : "to windowed");
        plat::setFullscreen(w, t.fullscreen);
        ew = eh = 0;
        EXPECT_TRUE(pumpFor(300, ew, eh));
        EXPECT_EQ(std::to_string(ew) + "x" + std::to_string(eh), t.size);
        EXPECT_EQ(placeOnServer("Kestrelvox"), t.place);
        EXPECT_EQ(clientSizeText(w), t.size);
    }

    // A size the server does carry out reaches the game as an event and as the client size.
    plat::makePopupWindow(w, 640, 360);
    ew = eh = 0;
    EXPECT_TRUE(pumpFor(300, ew, eh));
    EXPECT_EQ(ew, 640);
    EXPECT_EQ(eh, 360);
    EXPECT_EQ(clientSizeText(w), "640x360");
    plat::destroyWindow(w);
}

TEST(WindowUnderX, AFullyCoveredWindowIsOccludedUntilUncovered) {
    XServer x;
    if (!x.start()) GTEST_SKIP() << "no Xvfb";
    std::string err;
    plat::Window* w = plat::createWindow("Kestrelvox", err);
    ASSERT_NE(w, nullptr) << err;
    plat::showWindow(w);
    int ew = 0, eh = 0;
    pumpFor(200, ew, eh);
    EXPECT_FALSE(plat::windowOccluded(w));

    SDL_Window* cover = SDL_CreateWindow("cover", 0, 0, 1280, 720, SDL_WINDOW_BORDERLESS);
    ASSERT_NE(cover, nullptr) << SDL_GetError();
    pumpFor(2000, ew, eh, plat::windowOccluded, w);
    EXPECT_TRUE(plat::windowOccluded(w));

    SDL_HideWindow(cover);
    pumpFor(2000, ew, eh, [](plat::Window* v) { return !plat::windowOccluded(v); }, w);
    EXPECT_FALSE(plat::windowOccluded(w));
    SDL_DestroyWindow(cover);
    plat::destroyWindow(w);
}
