// A started renderer on a hidden window of SDL's offscreen driver (Mesa's software GL), for
// the drawing tests and the benchmarks. Null with the reason when either cannot start.
#pragma once
#include <cstdlib>
#include <string>

#include "gfx/gfx.h"
#include "platform/sdl/window.h"

inline Gfx* newOffscreenGfx(std::string& err) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    plat::Window* w = plat::createWindow("Kestrelvox", err);
    if (!w) return nullptr;
    Gfx* g = new Gfx;
    if (g->init(w, err)) return g;
    delete g;
    return nullptr;
}
