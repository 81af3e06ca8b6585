// One hidden window and one started renderer for every drawing test of a binary: llvmpipe
// start-up is slow and the game itself only ever has one.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "gfx/gfx.h"
#include "platform/sdl/window.h"

inline Gfx& sharedGfx() {
    static Gfx* gfx = [] {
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
