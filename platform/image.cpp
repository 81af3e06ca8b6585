#include "platform/image.h"

#include <csetjmp>
#include <cstdio>
#include <limits>

#include <jpeglib.h>

// PNG: stb_image, compiled here and only here, with private linkage and its PNG reader
// alone. JPEG goes to libjpeg-turbo instead: the JPEG reader of the stb_image release we
// build against corrupts memory on crafted Huffman tables (found by fuzzing), and downloaded
// art reaches this code.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_ONLY_PNG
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
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#elif defined(__clang__)
#pragma clang diagnostic pop
#endif
#undef memcpy

namespace plat {

namespace {

// Checked from the header, before any pixel memory is asked for.
bool sizeAllowed(long long w, long long h, std::string& err) {
    if (w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide) return true;
    err = "picture is " + std::to_string(w) + " x " + std::to_string(h) + "; each side must be 1 to " +
          std::to_string(kMaxImageSide);
    return false;
}

// libjpeg reports errors by calling error_exit, which must not return: it jumps back here.
// Only libjpeg's own C frames lie between the setjmp and the jump.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};
[[noreturn]] void jpegFail(j_common_ptr info) {
    auto* e = reinterpret_cast<JpegError*>(info->err);
    info->err->format_message(info, e->message);
    std::longjmp(e->jump, 1);
}
void jpegQuiet(j_common_ptr, int) {}  // warnings (such as a short last scan) are not printed

bool decodeJpeg(std::string_view bytes, std::vector<uint8_t>& pixels, int& width, int& height, std::string& err) {
    jpeg_decompress_struct info{};
    JpegError e{};
    info.err = jpeg_std_error(&e.mgr);
    e.mgr.error_exit = jpegFail;
    e.mgr.emit_message = jpegQuiet;
    if (setjmp(e.jump)) {
        jpeg_destroy_decompress(&info);
        err = std::string("JPEG could not be decoded: ") + e.message;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    if (!sizeAllowed(info.image_width, info.image_height, err)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    const size_t w = info.output_width, h = info.output_height;
    pixels.assign(w * h * 4, 0);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = &pixels[static_cast<size_t>(info.output_scanline) * w * 4];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (cmyk) {
        // Adobe writes CMYK inverted, which is what libjpeg hands back: each channel times K.
        for (size_t i = 0; i < w * h * 4; i += 4) {
            const unsigned k = pixels[i + 3];
            for (int c = 0; c < 3; ++c) pixels[i + c] = static_cast<uint8_t>((pixels[i + c] * k + 127) / 255);
            pixels[i + 3] = 255;
        }
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// The PNG reader sizes its buffer from a data chunk's stated length before it reads the
// chunk, so a few bytes claiming 2 GB ask for 2 GB. Refuse any chunk that runs past the end
// of the data first; chunks are walked as the reader walks them, up to IEND.
bool pngChunksFit(std::string_view bytes) {
    static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
    if (bytes.substr(0, 8) != std::string_view(kSignature, 8)) return true;  // not a PNG
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t at = 8;
    while (bytes.size() - at >= 8) {
        const uint64_t length = (uint64_t{p[at]} << 24) | (p[at + 1] << 16) | (p[at + 2] << 8) | p[at + 3];
        if (length + 12 > bytes.size() - at) return false;  // length, type, data, CRC
        if (bytes.substr(at + 4, 4) == "IEND") return true;
        at += 12 + length;
    }
    return true;
}

bool decodeStb(std::string_view bytes, std::vector<uint8_t>& pixels, int& width, int& height, std::string& err) {
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        err = "picture data is too large";
        return false;
    }
    if (!pngChunksFit(bytes)) {
        err = "PNG is damaged: a chunk runs past the end of the data";
        return false;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int len = static_cast<int>(bytes.size());
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(data, len, &w, &h, &comp)) {
        const char* why = stbi_failure_reason();
        err = std::string("not a picture this program reads") + (why ? std::string(": ") + why : std::string());
        return false;
    }
    if (!sizeAllowed(w, h, err)) return false;
    int dw = 0, dh = 0, dcomp = 0;
    stbi_uc* decoded = stbi_load_from_memory(data, len, &dw, &dh, &dcomp, 4);
    if (!decoded) {
        const char* why = stbi_failure_reason();
        err = std::string("picture could not be decoded") + (why ? std::string(": ") + why : std::string());
        return false;
    }
    // The header read above and the decoder read the same fields; this only guards the copy.
    if (dw != w || dh != h) {
        stbi_image_free(decoded);
        err = "picture size changed while decoding";
        return false;
    }
    pixels.assign(decoded, decoded + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(decoded);
    width = w;
    height = h;
    return true;
}

}  // namespace

bool decodeImage(std::string_view bytes, std::vector<uint8_t>& pixels, int& width, int& height,
                 std::string& err) {
    if (bytes.empty()) {
        err = "picture is empty";
        return false;
    }
    const bool jpeg = bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xD8;
    return jpeg ? decodeJpeg(bytes, pixels, width, height, err) : decodeStb(bytes, pixels, width, height, err);
}

}  // namespace plat
