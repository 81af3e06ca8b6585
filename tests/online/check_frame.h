// A presented frame read back from its BMP, for the drawing tests of the online screens: the
// frame is left in the test's temporary folder (name + ".bmp") for looking at.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/run_state.h"
#include "gfx/gfx.h"
#include "platform/files.h"
#include "platform/sdl/gl.h"
#include "race/race.h"
#include "ui/widget_anim.h"

// The screens draw through g at 960 x 540, with every widget animation at its end.
inline void drawCheckFramesWith(Gfx& g) {
    race.gfx = &g;
    g.onClientResize(960, 540);
    uiAnim.clear();
    uiNoAnimation = 1;
}

struct CheckFrame {
    std::string bytes;
    int w = 0, h = 0;
    // Red, green, blue at (x, y), y down.
    uint32_t rgb(int x, int y) const {
        size_t row = (size_t(w) * 3 + 3) & ~size_t(3);
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + 54 + size_t(h - 1 - y) * row + size_t(x) * 3;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    // Pixels of the rectangle close to a colour.
    int count(int x0, int y0, int x1, int y1, uint32_t c, int tol) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                uint32_t p = rgb(x, y);
                bool near = true;
                for (int s = 0; s < 24; s += 8) near &= std::abs(int((p >> s) & 255) - int((c >> s) & 255)) <= tol;
                n += near;
            }
        return n;
    }
};

// Presents what was drawn over a plain dusk backdrop (standing in for the 3-D frame) and reads
// it back; the renderer's client is 960 x 540.
inline CheckFrame shootCheckFrame(Gfx& g, const std::string& name) {
    const float sky[4] = {0.16f, 0.22f, 0.32f, 1};
    glClearNamedFramebufferfv(g.backBufferView, GL_COLOR, 0, sky);
    std::string path = testing::TempDir() + name + ".bmp";
    g.present(path);
    std::printf("check frame: %s\n", path.c_str());
    CheckFrame f;
    EXPECT_TRUE(plat::readFile(path, f.bytes));
    f.w = 960;
    f.h = 540;
    EXPECT_EQ(f.bytes.size(), 54u + 960u * 3u * 540u);
    return f;
}
