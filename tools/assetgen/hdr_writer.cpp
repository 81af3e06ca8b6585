/*
 * Encodes a float image as Radiance HDR. writeHdr turns each row into RGBE bytes through toRgbe,
 * sorts them into four planes, one per component, and run-length encodes each plane with
 * encodeComponent.
 */
#include "tools/assetgen/hdr_writer.h"

#include <cmath>
#include <string>

void toRgbe(float r, float g, float b, uint8_t out[4]) {
    // Written so that NaN also becomes 0, since it fails the comparison.
    r = r > 0 ? r : 0;
    g = g > 0 ? g : 0;
    b = b > 0 ? b : 0;
    float v = std::max(r, std::max(g, b));
    if (!(v >= 1e-32f)) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    int e = 0;
    std::frexp(v, &e);  // v = m * 2^e with m in [0.5, 1)
    // Rounding can carry the largest mantissa to 256: then use the next exponent.
    for (int pass = 0; pass < 2; ++pass) {
        // The brightest channel fills the mantissa range: 1.0 gives e = 1, scale 128, bytes 128
        // and 129. For 0.999 the first pass rounds to 256, so the second uses e = 1 and stores
        // 128.
        double scale = std::ldexp(256.0, -e);
        long mr = std::lround(double(r) * scale), mg = std::lround(double(g) * scale), mb = std::lround(double(b) * scale);
        if ((mr > 255 || mg > 255 || mb > 255) && pass == 0) {
            ++e;
            continue;
        }
        out[0] = uint8_t(std::min(mr, 255L));
        out[1] = uint8_t(std::min(mg, 255L));
        out[2] = uint8_t(std::min(mb, 255L));
        out[3] = uint8_t(std::min(std::max(e + 128, 0), 255));
        return;
    }
}

namespace {

// Packets of one component: runs of four or more repeat bytes, literals otherwise.
void encodeComponent(const uint8_t* data, int n, std::vector<uint8_t>& out) {
    int i = 0;
    while (i < n) {
        // The cap of 127 keeps 128 + run within a byte.
        int run = 1;
        while (i + run < n && run < 127 && data[i + run] == data[i]) ++run;
        if (run >= 4) {
            out.push_back(uint8_t(128 + run));
            out.push_back(data[i]);
            i += run;
            continue;
        }
        // Literal until the next run of four or 128 bytes.
        int start = i, len = 0;
        // Takes at least one byte, because a run of four was ruled out above. 7 7 7 7 7 1 2
        // becomes 133 7, then 2 1 2.
        while (i < n && len < 128) {
            int r = 1;
            while (i + r < n && r < 4 && data[i + r] == data[i]) ++r;
            if (r >= 4) break;
            ++i;
            ++len;
        }
        out.push_back(uint8_t(len));
        out.insert(out.end(), data + start, data + start + len);
    }
}

}  // namespace

std::vector<uint8_t> writeHdr(int width, int height, const std::vector<float>& rgb) {
    std::string header = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(height) + " +X " +
                         std::to_string(width) + "\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    std::vector<uint8_t> planes(size_t(width) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float* p = &rgb[(size_t(y) * width + x) * 3];
            uint8_t e[4];
            toRgbe(p[0], p[1], p[2], e);
            for (int c = 0; c < 4; ++c) planes[size_t(c) * width + x] = e[c];
        }
        // Marks a new-style scanline, which readers accept only for widths from 8 to 32767.
        out.insert(out.end(), {2, 2, uint8_t(width >> 8), uint8_t(width & 255)});
        for (int c = 0; c < 4; ++c) encodeComponent(&planes[size_t(c) * width], width, out);
    }
    return out;
}
