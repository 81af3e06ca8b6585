// One hidden window and one started renderer for every drawing test of a binary: llvmpipe
// start-up is slow and the game itself only ever has one.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gfx/gfx.h"
#include "platform/sdl/window.h"

inline Gfx& sharedGfx() {
    static Gfx* gfx = [] {
        // Mesa hands out fresh names where other drivers reuse a deleted object's name at
        // once; ask it to reuse them, so a GL name cached past its object's life shows.
        setenv("force_gl_names_reuse", "true", 0);
        std::string err;
        plat::Window* w = plat::createWindow("Kestrelvox", err);
        EXPECT_NE(w, nullptr) << err;
        Gfx* g = new Gfx;
        std::string error;
        bool ok = w && g->init(w, error);
        EXPECT_TRUE(ok) << error;
        return g;
    }();
    return *gfx;
}
