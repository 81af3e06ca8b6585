#include "platform/image.h"

#include <limits>

// The decoder is compiled here and only here, with private linkage, and limited to the
// formats the program has a use for.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#elif defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wmissing-field-initializers"
#pragma clang diagnostic ignored "-Wunused-function"
#pragma clang diagnostic ignored "-Wsign-compare"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#elif defined(__clang__)
#pragma clang diagnostic pop
#endif

namespace plat {

namespace {
std::string tooLarge(const std::string& size) {
    return "picture is " + size + "; each side must be 1 to " + std::to_string(kMaxImageSide);
}
std::string reason(const char* what) {
    const char* why = stbi_failure_reason();
    return std::string(what) + (why ? std::string(": ") + why : std::string());
}
}  // namespace

bool decodeImage(std::string_view bytes, std::vector<uint8_t>& pixels, int& width, int& height,
                 std::string& err) {
    if (bytes.empty()) {
        err = "picture is empty";
        return false;
    }
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        err = "picture data is too large";
        return false;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int len = static_cast<int>(bytes.size());
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(data, len, &w, &h, &comp)) {
        err = reason("not a picture this program reads");
        return false;
    }
    if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) {
        err = tooLarge(std::to_string(w) + " x " + std::to_string(h));
        return false;
    }
    const size_t bytesNeeded = static_cast<size_t>(w) * static_cast<size_t>(h) * 4u;
    if (bytesNeeded / 4u / static_cast<size_t>(w) != static_cast<size_t>(h)) {
        err = "picture size overflows";
        return false;
    }
    int dw = 0, dh = 0, dcomp = 0;
    stbi_uc* decoded = stbi_load_from_memory(data, len, &dw, &dh, &dcomp, 4);
    if (!decoded) {
        err = reason("picture could not be decoded");
        return false;
    }
    // The four formats have distinct signatures, so the header read above and the decoder
    // read the same fields; this only guards the copy below.
    if (dw != w || dh != h) {
        stbi_image_free(decoded);
        err = "picture size changed while decoding";
        return false;
    }
    pixels.assign(decoded, decoded + bytesNeeded);
    stbi_image_free(decoded);
    width = w;
    height = h;
    return true;
}

}  // namespace plat
