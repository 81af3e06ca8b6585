/*
 * Writes an RGBA picture into one string as a BMP file: the headers go in by byte offset through
 * put16 and put32, then the rows are copied in reverse order.
 */
#include "gfx/bmp.h"

namespace {
// Low byte first whatever the machine's own order; the caller's string must already reach past at
// + 1.
void put16(std::string& s, size_t at, uint32_t v) {
    s[at] = char(v & 0xFF);
    s[at + 1] = char((v >> 8) & 0xFF);
}
void put32(std::string& s, size_t at, uint32_t v) {
    put16(s, at, v & 0xFFFF);
    put16(s, at + 2, v >> 16);
}
}  // namespace

std::string encodeBmp(const uint8_t* rgba, int width, int height, size_t pitch) {
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    // Rounds up to a multiple of 4: width 5 gives 15 colour bytes and a row of 16.
    size_t rowSize = (size_t(width) * 3 + 3) & ~size_t(3);
    size_t imageSize = rowSize * size_t(height);
    // The zero fill supplies the row padding and every header field not written below.
    std::string out(54 + imageSize, '\0');
    out[0] = 'B';
    out[1] = 'M';
    put32(out, 2, uint32_t(54 + imageSize));
    put32(out, 10, 54);
    put32(out, 14, 40);
    put32(out, 18, uint32_t(width));
    put32(out, 22, uint32_t(height));
    put16(out, 26, 1);
    put16(out, 28, 24);
    put32(out, 34, uint32_t(imageSize));
    for (int r = 0; r < height; ++r) {
        const uint8_t* src = rgba + size_t(r) * pitch;
        char* dst = out.data() + 54 + size_t(height - 1 - r) * rowSize;
        for (int x = 0; x < width; ++x) {
            dst[3 * x] = char(src[4 * x + 2]);
            dst[3 * x + 1] = char(src[4 * x + 1]);
            dst[3 * x + 2] = char(src[4 * x]);
        }
    }
    return out;
}
