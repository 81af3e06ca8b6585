/*
 * Encodes pixels in memory through stb_image_write: both encoders pass their output vector to sink
 * as the context, and a failed encode returns an empty vector.
 */
#include "tools/assetgen/image_writer.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace {

// Appends, because stb may deliver one image in several pieces.
void sink(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

}  // namespace

std::vector<uint8_t> encodeJpeg(int width, int height, const std::vector<uint8_t>& rgb, int quality) {
    std::vector<uint8_t> out;
    if (!stbi_write_jpg_to_func(sink, &out, width, height, 3, rgb.data(), quality)) out.clear();
    return out;
}

std::vector<uint8_t> encodePng(int width, int height, const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> out;
    if (!stbi_write_png_to_func(sink, &out, width, height, 4, rgba.data(), width * 4)) out.clear();
    return out;
}
