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
// Everything the decoder includes, first, so that the memcpy shim below reaches only its code.
#include <assert.h>
#include <limits.h>
#include <math.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
// The decoder copies zero bytes to a null buffer for an empty first PNG data chunk (a legal
// file); memcpy with a null pointer is undefined even for zero bytes.
static inline void* kvStbiMemcpy(void* to, const void* from, size_t n) { return n ? memcpy(to, from, n) : to; }
#define memcpy kvStbiMemcpy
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
#undef memcpy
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
// The JPEG reader of this stb_image release builds each Huffman table without checking
// that its 16 code counts add up to at most 256, and then writes past the table (heap
// corruption from a crafted file). Walk the markers the way it does and refuse such a table
// before it gets there. The walk visits every place the reader can take a marker from:
// segment lengths are followed, and any other byte is skipped until the next 0xFF.
bool jpegHuffmanTablesFit(std::string_view bytes) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t n = bytes.size();
    // The reader takes a file for a JPEG when it starts with 0xFF, any fill 0xFFs, then SOI.
    size_t i = 0;
    while (i < n && p[i] == 0xFF) ++i;
    if (i == 0 || i >= n || p[i] != 0xD8) return true;
    ++i;
    auto at = [&](size_t k) -> unsigned { return k < n ? p[k] : 0u; };  // past the end reads 0, as in the reader
    while (i < n) {
        if (p[i++] != 0xFF) continue;
        while (i < n && p[i] == 0xFF) ++i;  // fill bytes
        if (i >= n) break;
        const unsigned m = p[i++];
        // Stuffed zero, restart, TEM and SOI markers carry no length; EOI ends the reading.
        if (m == 0x00 || m == 0x01 || m == 0xD8 || (m >= 0xD0 && m <= 0xD7)) continue;
        if (m == 0xD9) break;
        const size_t length = (at(i) << 8) | at(i + 1);
        if (m == 0xC4) {
            long left = static_cast<long>(length) - 2;
            size_t t = i + 2;
            while (left > 0) {
                unsigned count = 0;
                for (size_t k = 0; k < 16; ++k) count += at(t + 1 + k);
                if (count > 256) return false;
                t += 17 + count;
                left -= 17 + static_cast<long>(count);
            }
        }
        i += length;
    }
    return true;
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
    if (!jpegHuffmanTablesFit(bytes)) {
        err = "picture is damaged: a JPEG Huffman table holds more than 256 codes";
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
