/*
 * Turns a named asset into a renderer image, stopping at the first failed step so that only
 * decoded pixels reach the renderer.
 */
#include "gfx/image_texture.h"

#include <cstdint>
#include <string>
#include <vector>

#include "app/assets.h"
#include "gfx/gfx.h"

int loadImageTexture(Gfx& g, std::string_view name) {
    std::string bytes = readAsset(name);
    if (bytes.empty()) return -1;
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    if (!decodeImage(bytes, pixels, width, height)) return -1;
    return g.addUiImage(pixels.data(), width, height);
}
