#include "platform/image.h"
#include "platform/files.h"
#include "tests/platform/png_maker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {
using namespace testpng;
// 1-bit grey, all black but the given pixels, which are white.
std::string greyPng(uint32_t w, uint32_t h, std::initializer_list<std::pair<uint32_t, uint32_t>> white) {
    const size_t stride = (w + 7) / 8 + 1;
    std::string rows(stride * h, '\0');
    for (auto [x, y] : white) rows[y * stride + 1 + x / 8] |= static_cast<char>(0x80 >> (x % 8));
    return makePng({w, h, 1, 0, rows, "", ""});
}
}  // namespace

TEST(Image, LargestAcceptedSizeDecodesTopRowFirst) {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    std::string err;
    ASSERT_TRUE(plat::decodeImage(greyPng(4096, 4096, {{0, 0}, {4095, 4095}}), px, w, h, err)) << err;
    EXPECT_EQ(w, 4096);
    EXPECT_EQ(h, 4096);
    ASSERT_EQ(px.size(), 4096u * 4096u * 4u);
    auto at = [&](size_t x, size_t y) { return &px[(y * 4096 + x) * 4]; };
    EXPECT_EQ(at(0, 0)[0], 255);
    EXPECT_EQ(at(0, 0)[3], 255);
    EXPECT_EQ(at(1, 0)[0], 0);
    EXPECT_EQ(at(1, 0)[3], 255);
    EXPECT_EQ(at(4095, 4095)[2], 255);
    EXPECT_EQ(at(0, 4095)[2], 0);
}

TEST(Image, SidesAboveTheLimitAreRefusedFromTheHeader) {
    struct Case {
        uint32_t w, h;
        bool complete;
    };
    for (Case c : {Case{4097, 1, true}, Case{1, 4097, true}, Case{5000, 5000, false}, Case{100000, 100000, false},
                   Case{0x7FFFFFFF, 2, false}}) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        std::string err;
        // A complete picture for the small case; for the others only the header, which must
        // be enough to refuse them before any pixel memory is asked for.
        const std::string png = c.complete ? greyPng(c.w, c.h, {}) : makePng({c.w, c.h, 8, 6, "", "", ""});
        EXPECT_FALSE(plat::decodeImage(png, px, w, h, err));
        EXPECT_FALSE(err.empty());
        EXPECT_TRUE(px.empty());
        // Absurd sizes the decoder's header reader already refuses, in its own words.
        if (std::max(c.w, c.h) <= 5000) {
            EXPECT_NE(err.find("4096"), std::string::npos) << err;
        }
    }
}

TEST(Image, PalettePngBecomesRgbaWithItsColoursAndAlpha) {
    // 3 x 2, 8-bit indices into a palette of three colours; tRNS gives the first two alpha.
    const std::string plte("\xFF\x00\x00" "\x00\x80\x00" "\x10\x20\x30", 9);
    const std::string trns("\x40\xFF", 2);
    const std::string rows("\x00\x00\x01\x02" "\x00\x02\x02\x00", 8);
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    std::string err;
    ASSERT_TRUE(plat::decodeImage(makePng({3, 2, 8, 3, rows, plte, trns}), px, w, h, err)) << err;
    ASSERT_EQ(w, 3);
    ASSERT_EQ(h, 2);
    const std::vector<uint8_t> want = {
        0xFF, 0x00, 0x00, 0x40, 0x00, 0x80, 0x00, 0xFF, 0x10, 0x20, 0x30, 0xFF,
        0x10, 0x20, 0x30, 0xFF, 0x10, 0x20, 0x30, 0xFF, 0xFF, 0x00, 0x00, 0x40,
    };
    EXPECT_EQ(px, want);

    PngSpec split{3, 2, 8, 3, rows, plte, trns};
    split.emptyFirstIdat = true;
    std::vector<uint8_t> again;
    ASSERT_TRUE(plat::decodeImage(makePng(split), again, w, h, err)) << err;
    EXPECT_EQ(again, want);
}

TEST(Image, DamagedOrForeignDataFails) {
    const std::string good = greyPng(8, 8, {{3, 3}});
    const std::string cases[] = {
        "",
        "not a picture at all",
        good.substr(0, 8),                  // signature only
        good.substr(0, good.size() / 2),    // cut inside the pixel data
        makePng({0, 5, 8, 6, std::string(1, '\0'), "", ""}),  // zero width
        good.substr(0, good.size() - 13),   // the last data chunk cut short
        "#?RADIANCE\n\n-Y 1 +X 1\n\x80\x80\x80\x80",  // a format the game decodes elsewhere
        std::string("BM\x3a\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\1\0\0\0\1\0\0\0\1\0\x18\0", 30) +
            std::string(28, '\0'),  // a 1 x 1 BMP: not a format the game uses
        std::string("GIF89a\1\0\1\0\x80\0\0\0\0\0\xff\xff\xff,\0\0\0\0\1\0\1\0\0\2\2D\1\0;", 35),
    };
    for (const std::string& bytes : cases) {
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        std::string err;
        EXPECT_FALSE(plat::decodeImage(bytes, px, w, h, err)) << bytes.size() << " bytes";
        EXPECT_FALSE(err.empty());
    }
}

TEST(Image, JpegDecodesAndCraftedJpegTablesAreRefused) {
    // Fuzz seeds: a small JPEG, and two JPEGs whose Huffman table claims more than 256 codes
    // (they corrupted the memory of the JPEG reader first used here).
    struct Case {
        const char* file;
        bool ok;
        int width, height;
    };
    const Case cases[] = {
        {"tiny.jpg", true, 8, 8},
        {"jpeg-huffman-overflow.jpg", false, 0, 0},
        {"jpeg-fill-then-huffman-overflow.jpg", false, 0, 0},  // fill bytes before the start marker
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string bytes;
        ASSERT_TRUE(plat::readFile(std::string(KV_SOURCE_DIR) + "/tests/fuzz/corpus/image/" + c.file, bytes));
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        std::string err;
        EXPECT_EQ(plat::decodeImage(bytes, px, w, h, err), c.ok) << err;
        if (c.ok) {
            EXPECT_EQ(w, c.width);
            EXPECT_EQ(h, c.height);
            ASSERT_EQ(px.size(), static_cast<size_t>(w * h * 4));
            EXPECT_EQ(px[3], 255);  // opaque
        } else {
            EXPECT_FALSE(err.empty());
        }
    }
    // An Adobe CMYK JPEG (stored inverted: C, M, Y, K = 255, 128, 0, 128) comes out as RGB.
    {
        std::string cmyk;
        ASSERT_TRUE(plat::readFile(std::string(KV_SOURCE_DIR) + "/tests/fuzz/corpus/image/tiny-cmyk.jpg", cmyk));
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        std::string err;
        ASSERT_TRUE(plat::decodeImage(cmyk, px, w, h, err)) << err;
        ASSERT_EQ(px.size(), 8u * 8u * 4u);
        EXPECT_NEAR(px[0], 128, 3);
        EXPECT_NEAR(px[1], 64, 3);
        EXPECT_NEAR(px[2], 0, 3);
        EXPECT_EQ(px[3], 255);
    }
    // The same small JPEG with its frame header claiming 4097 columns: refused from the header.
    std::string wide;
    ASSERT_TRUE(plat::readFile(std::string(KV_SOURCE_DIR) + "/tests/fuzz/corpus/image/tiny.jpg", wide));
    const size_t sof = wide.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    wide[sof + 7] = '\x10';  // width, big-endian: 0x1001
    wide[sof + 8] = '\x01';
    {
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        std::string err;
        EXPECT_FALSE(plat::decodeImage(wide, px, w, h, err));
        EXPECT_NE(err.find("4097 x 8"), std::string::npos) << err;
        EXPECT_TRUE(px.empty());
    }
    // The smallest form of the fault: one table of 16 x 255 codes right after the start.
    std::string jpeg("\xFF\xD8\xFF\xC4\x00\x13\x00", 7);
    jpeg += std::string(16, '\xFF');
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    std::string err;
    EXPECT_FALSE(plat::decodeImage(jpeg, px, w, h, err));
    EXPECT_FALSE(err.empty());
}

TEST(Image, PngChunkClaimingMoreThanTheDataIsRefusedBeforeAnyBufferIsSized) {
    // A data chunk stating 2 GB in a file of a hundred bytes (the decoder would ask for the
    // 2 GB first), and the fuzz seed that found it.
    std::string png = greyPng(8, 8, {{1, 1}});
    const size_t idat = png.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    png.replace(idat - 4, 4, "\x7F\xFF\xFF\xF0", 4);
    std::string seed;
    ASSERT_TRUE(plat::readFile(std::string(KV_SOURCE_DIR) + "/tests/fuzz/corpus/image/png-chunk-longer-than-file.png", seed));
    for (const std::string& bytes : {png, seed}) {
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        std::string err;
        EXPECT_FALSE(plat::decodeImage(bytes, px, w, h, err));
        EXPECT_NE(err.find("chunk runs past"), std::string::npos) << err;
    }
}
