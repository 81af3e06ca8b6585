#include "update/update_screen.h"

#include <cstdio>

#include "app/run_state.h"
#include "gfx/gfx.h"
#include "gfx/image_texture.h"
#include "race/race.h"

void screenUpdate(int state, float seconds, int newBuild, float progress, uint64_t received, uint64_t expected,
                  float rate) {
    (void)state;
    (void)seconds;
    (void)rate;
    Gfx* g = race.gfx;
    if (!g) return;
    float w = float(g->clientW), h = float(g->clientH), u = h / 1080.0f;
    g->drawRect(0, 0, w, h, Vec4{10 / 255.0f, 17 / 255.0f, 26 / 255.0f, 1});
    if (keyArtImage == -2) keyArtImage = loadImageTexture(*g, "keyart_night.jpg");
    if (keyArtImage >= 0) g->drawImage(keyArtImage, 0, 0, w, h, 1, true);
    char line[96];
    std::snprintf(line, sizeof line, "UPDATING TO BUILD %d", newBuild);
    Vec4 white{243 / 255.0f, 246 / 255.0f, 248 / 255.0f, 1}, lime{205 / 255.0f, 1, 50 / 255.0f, 1};
    g->drawText(64 * u, h - 192 * u, 72 * u, white, line, 0, -0.18f);
    g->drawRect(64 * u, h - 74 * u, w - 128 * u, 10 * u, Vec4{white.x, white.y, white.z, 0.14f});
    g->drawRect(64 * u, h - 74 * u, (w - 128 * u) * progress, 10 * u, lime);
    std::snprintf(line, sizeof line, "%.1f / %.1f MB", double(received) / 1e6, double(expected) / 1e6);
    g->drawText(w - 64 * u, h - 114 * u, 21 * u, white, line, 2, -0.06f);
}
