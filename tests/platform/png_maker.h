// A minimal PNG writer (stored deflate blocks, no compression), so each test makes its
// pictures with exactly the header fields and pixels it needs.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace testpng {
inline uint32_t crc32(std::string_view s, uint32_t crc = 0) {
    crc = ~crc;
    for (unsigned char c : s) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
inline void be32(std::string& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xFF);
}
inline void chunk(std::string& png, const char* type, const std::string& body) {
    be32(png, static_cast<uint32_t>(body.size()));
    const std::string typed = std::string(type, 4) + body;
    png += typed;
    be32(png, crc32(typed));
}
inline std::string zlibStored(const std::string& raw) {
    std::string z = "\x78\x01";
    size_t at = 0;
    do {
        const size_t n = std::min<size_t>(raw.size() - at, 65535);
        z += static_cast<char>(at + n == raw.size() ? 1 : 0);
        z += static_cast<char>(n & 0xFF);
        z += static_cast<char>(n >> 8);
        z += static_cast<char>(~n & 0xFF);
        z += static_cast<char>((~n >> 8) & 0xFF);
        z.append(raw, at, n);
        at += n;
    } while (at < raw.size());
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    be32(z, (b << 16) | a);
    return z;
}
struct PngSpec {
    uint32_t width = 1, height = 1;
    int depth = 8, colorType = 6;
    std::string rows;  // filter byte 0 plus the packed row, for each row; empty: no IDAT
    std::string plte, trns;
    bool emptyFirstIdat = false;  // legal, and once undefined behaviour in the decoder
};
inline std::string makePng(const PngSpec& p) {
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    be32(ihdr, p.width);
    be32(ihdr, p.height);
    ihdr += static_cast<char>(p.depth);
    ihdr += static_cast<char>(p.colorType);
    ihdr += std::string(3, '\0');  // deflate, adaptive filtering, no interlace
    chunk(png, "IHDR", ihdr);
    if (!p.plte.empty()) chunk(png, "PLTE", p.plte);
    if (!p.trns.empty()) chunk(png, "tRNS", p.trns);
    if (p.emptyFirstIdat) chunk(png, "IDAT", "");
    if (!p.rows.empty()) chunk(png, "IDAT", zlibStored(p.rows));
    chunk(png, "IEND", "");
    return png;
}
// w x h RGBA, every pixel the colour 0xRRGGBB, opaque.
inline std::string solidPng(uint32_t w, uint32_t h, uint32_t rgb) {
    std::string row(1, '\0');
    for (uint32_t x = 0; x < w; ++x) row += {char(rgb >> 16), char(rgb >> 8), char(rgb), char(0xFF)};
    std::string rows;
    for (uint32_t y = 0; y < h; ++y) rows += row;
    return makePng({w, h, 8, 6, rows, "", ""});
}
// side x side, one bit of grey a pixel in rows that alternate 0x55 and 0xAA: a large picture
// that is cheap to send (side / 8 bytes a row) and decodes to side x side x 4 bytes of RGBA.
inline std::string stripedPng(uint32_t side) {
    std::string rows;
    for (uint32_t y = 0; y < side; ++y) rows += std::string(1, '\0') + std::string(side / 8, char(y & 1 ? 0xAA : 0x55));
    return makePng({side, side, 1, 0, rows, "", ""});
}
}  // namespace testpng
