// kv_gfxdemo [out.bmp]: one frame of every 2-D primitive, saved as a screenshot. Runs
// without a display under SDL_VIDEODRIVER=offscreen.
#include <cstdio>
#include <string>
#include <vector>

#include "gfx/gfx.h"
#include "platform/sdl/window.h"

namespace {
// A 256 x 128 test card: colour ramps with a checker, so fit and fill show their crops.
std::vector<uint8_t> testCard(int w, int h) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
            bool check = ((x / 16) + (y / 16)) % 2 == 0;
            p[0] = uint8_t(x * 255 / (w - 1));
            p[1] = uint8_t(y * 255 / (h - 1));
            p[2] = check ? 200 : 60;
            p[3] = 255;
        }
    return px;
}
}  // namespace

int main(int argc, char** argv) {
    std::string out = argc > 1 ? argv[1] : "gfxdemo.bmp";
    std::string err;
    plat::Window* window = plat::createWindow("Kestrelvox", err);
    if (!window) {
        std::fprintf(stderr, "gfxdemo: %s\n", err.c_str());
        return 1;
    }
    static Gfx gfx;
    if (!gfx.init(window, err)) {
        std::fprintf(stderr, "gfxdemo: OpenGL 4.5 could not start: %s\n", err.c_str());
        return 1;
    }
    std::printf("%s\nfont: %s\n", gfx.startLogLine(), gfx.fontFamily.c_str());
    gfx.onClientResize(1280, 720);

    const float W = 1280, H = 720;
    gfx.drawRect(0, 0, W, H, {0.06f, 0.09f, 0.14f, 1});
    // Shapes: flat rectangles, a translucent overlap, triangles, a free quad.
    gfx.drawRect(40, 40, 200, 120, {0.85f, 0.06f, 0.16f, 1});
    gfx.drawRect(160, 100, 200, 120, {1, 1, 1, 0.5f});
    gfx.drawTriangle(420, 220, 520, 40, 620, 220, {0.1f, 0.8f, 0.3f, 1});
    gfx.drawTriangle(640, 40, 760, 40, 640, 220, {1.0f, 0.8f, 0.1f, 1});
    gfx.drawQuad(800, 60, 960, 40, 990, 200, 780, 220, {0.2f, 0.5f, 1.0f, 1});

    // The test card fitted (whole picture, bands) and filled (cropped) into square boxes.
    std::vector<uint8_t> card = testCard(256, 128);
    int pic = gfx.addUiImage(card.data(), 256, 128);
    gfx.drawRect(1010, 40, 120, 120, {0.3f, 0.3f, 0.3f, 1});
    gfx.drawImage(pic, 1010, 40, 120, 120, 1, false);
    gfx.drawRect(1140, 40, 120, 120, {0.3f, 0.3f, 0.3f, 1});
    gfx.drawImage(pic, 1140, 40, 120, 120, 1, true);
    gfx.drawImage(pic, 1010, 170, 250, 60, 0.5f, false);

    // Text in the four atlas sizes, then centred, right-aligned and slanted lines.
    Vec4 white{1, 1, 1, 1};
    gfx.drawText(40, 240, 230, white, "Race", 0, 0);
    gfx.drawText(600, 260, 120, {1, 0.85f, 0.3f, 1}, "Kestrelvox", 0, -0.06f);
    gfx.drawText(640, 410, 56, white, "QUICK RACE  GARAGE", 0, 0);
    gfx.drawText(40, 520, 28, white, "The quick brown fox jumps over the lazy dog 0123456789 !?#&%", 0, 0);
    gfx.drawText(W * 0.5f, 580, 28, {0.6f, 0.9f, 1, 1}, "centred: LAP 2/3  POS 1st  312 km/h", 1, 0);
    gfx.drawText(W - 40, 630, 28, {1, 0.5f, 0.5f, 1}, "right-aligned, slanted", 2, -0.2f);
    gfx.drawText(40, 630, 20, white, "small 20 px: \x7f middle dot, caf\xc3\xa9 -> ??", 0, 0);
    float w = gfx.textWidth(56, "QUICK RACE  GARAGE");
    gfx.drawRect(640, 410 + 72, w, 3, {1, 0.85f, 0.3f, 1});

    gfx.present(out);
    std::printf("saved %s\n", out.c_str());
    return 0;
}
