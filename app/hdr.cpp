#include "app/hdr.h"

#include "app/assets.h"

#include <cmath>
#include <cstring>
#include <new>

std::string_view hdrReadLine(std::string_view& cursor) {
    const size_t lf = cursor.find('\n');
    const std::string_view line = cursor.substr(0, lf);
    cursor.remove_prefix(lf == std::string_view::npos ? cursor.size() : lf + 1);
    return line;
}

namespace {

// The resolution line is read as "%3s %d %3s %d" would read it, but without the C library's
// undefined behaviour on numbers that do not fit an int (they fail here).
struct ResolutionScan {
    std::string_view s;
    size_t at = 0;

    static bool space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    void skipSpace() {
        while (at < s.size() && space(s[at])) ++at;
    }
    bool token() {  // %3s
        skipSpace();
        const size_t start = at;
        while (at < s.size() && at - start < 3 && !space(s[at])) ++at;
        return at > start;
    }
    bool number(int& v) {  // %d
        skipSpace();
        bool negative = false;
        if (at < s.size() && (s[at] == '+' || s[at] == '-')) negative = s[at++] == '-';
        const size_t start = at;
        int64_t n = 0;
        while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
            n = n * 10 + (s[at++] - '0');
            if (n > INT32_MAX) return false;
        }
        if (at == start) return false;
        v = static_cast<int>(negative ? -n : n);
        return true;
    }
};

bool readResolution(std::string_view line, int& height, int& width) {
    // The C reader sees a string: it ends at the first NUL byte.
    ResolutionScan scan{line.substr(0, line.find('\0'))};
    return scan.token() && scan.number(height) && scan.token() && scan.number(width);
}

// The fewest bytes a scanline of this width can take: flat, or four run-length-encoded
// components of 127-byte runs behind the 4-byte row mark.
int64_t smallestRow(int64_t width) {
    const int64_t flat = width * 4;
    const int64_t encoded = 4 + 4 * 2 * ((width + 126) / 127);
    return flat < encoded ? flat : encoded;
}

// One component of a run-length-encoded scanline into line[x * 4 + c]; false when a packet
// would run past the row or the data ends first.
bool decodeComponent(const uint8_t*& p, const uint8_t* end, uint8_t* line, int width, int c) {
    int x = 0;
    while (x < width) {
        if (p == end) return false;
        int n = *p++;
        if (n > 128) {
            n -= 128;
            if (n > width - x || p == end) return false;
            const uint8_t v = *p++;
            for (int k = 0; k < n; ++k) line[(x + k) * 4 + c] = v;
        } else {
            if (n > width - x || end - p < n) return false;
            for (int k = 0; k < n; ++k) line[(x + k) * 4 + c] = p[k];
            p += n;
        }
        x += n;
    }
    return true;
}

}  // namespace

bool decodeHdr(std::string_view bytes, int& width, int& height, std::vector<float>& rgb) {
    width = 0;
    height = 0;
    rgb.clear();
    if (bytes.empty()) return false;
    std::string_view cursor = bytes;
    const std::string_view first = hdrReadLine(cursor);
    if (first.size() < 2 || first[0] != '#' || first[1] != '?') return false;
    while (!cursor.empty() && !hdrReadLine(cursor).empty()) {
    }
    int h = 0, w = 0;
    if (!readResolution(hdrReadLine(cursor), h, w)) return false;
    if (w <= 0 || h <= 0 || w > kMaxHdrSide || h > kMaxHdrSide) return false;
    if (int64_t{w} * h > kMaxHdrPixels) return false;
    // Refuse data too short to hold the rows it claims before asking for their memory.
    if (static_cast<int64_t>(cursor.size()) < smallestRow(w) * h) return false;

    auto fail = [&rgb] {
        rgb = {};  // release the memory too, not only the contents
        return false;
    };
    std::vector<uint8_t> line;
    try {
        rgb.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 0.0f);
        line.assign(static_cast<size_t>(w) * 4, 0);
    } catch (const std::bad_alloc&) {
        return fail();
    }
    // mantissa / 256 * 2^(e - 128), without the half-step offset some readers add.
    float factor[256];
    factor[0] = 0.0f;
    for (int e = 1; e < 256; ++e) factor[e] = static_cast<float>(std::ldexp(1.0, e - 136));

    const auto* p = reinterpret_cast<const uint8_t*>(cursor.data());
    const uint8_t* const end = p + cursor.size();
    float* out = rgb.data();
    for (int y = 0; y < h; ++y) {
        if (end - p >= 3 && p[0] == 2 && p[1] == 2 && p[2] < 0x80) {
            // The width in bytes 3 and 4 is not compared with the resolution line.
            bool ok = end - p >= 4;
            if (ok) p += 4;
            for (int c = 0; ok && c < 4; ++c) ok = decodeComponent(p, end, line.data(), w, c);
            if (!ok) return fail();
        } else {
            if (end - p < int64_t{w} * 4) return fail();
            std::memcpy(line.data(), p, static_cast<size_t>(w) * 4);
            p += static_cast<size_t>(w) * 4;
        }
        for (int x = 0; x < w; ++x) {
            const uint8_t* px = &line[static_cast<size_t>(x) * 4];
            const float f = factor[px[3]];
            out[0] = px[0] * f;
            out[1] = px[1] * f;
            out[2] = px[2] * f;
            out += 3;
        }
    }
    width = w;
    height = h;
    return true;
}

bool loadHdr(std::string_view path, int& width, int& height, std::vector<float>& rgb) {
    const AssetView v = findEmbeddedAsset(path);
    if (!v.data || v.size == 0) {
        width = 0;
        height = 0;
        rgb.clear();
        return false;
    }
    return decodeHdr({reinterpret_cast<const char*>(v.data), v.size}, width, height, rgb);
}
