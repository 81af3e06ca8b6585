/*
 * Checks encodeBmp by decoding the string it returns: one test reads header fields at fixed byte
 * offsets for several sizes, the other compares pixel bytes after the 54-byte header. The two
 * readers assemble little-endian values and do no bounds checks, so each test asserts the length
 * first.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/bmp.h"

namespace {
uint32_t u32(const std::string& s, size_t at) {
    // Going through uint8_t stops a signed char of 0x80 or more from sign-extending over the
    // higher bytes.
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}
uint16_t u16(const std::string& s, size_t at) { return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8); }
}  // namespace

TEST(Bmp, HeadersAndSizesFollowTheWidth) {
    struct Case {
        int w, h;
        uint32_t row, fileSize;
    };
    // A row is three bytes per pixel rounded up to a multiple of four: 1366 * 3 = 4098 becomes
    // 4100, and 4100 * 768 + 54 = 3148854.
    const Case cases[] = {{1366, 768, 4100, 3148854}, {1920, 1080, 5760, 6220854}, {1, 1, 4, 58}, {3, 2, 12, 78}};
    for (const Case& c : cases) {
        std::vector<uint8_t> px(size_t(c.w) * size_t(c.h) * 4, 0);
        std::string f = encodeBmp(px.data(), c.w, c.h, size_t(c.w) * 4);
        ASSERT_EQ(f.size(), c.fileSize) << c.w;
        EXPECT_EQ(f.substr(0, 2), "BM");
        EXPECT_EQ(u32(f, 2), c.fileSize);
        EXPECT_EQ(u32(f, 6), 0u);
        EXPECT_EQ(u32(f, 10), 54u);
        EXPECT_EQ(u32(f, 14), 40u);
        EXPECT_EQ(u32(f, 18), uint32_t(c.w));
        EXPECT_EQ(u32(f, 22), uint32_t(c.h));
        EXPECT_EQ(u16(f, 26), 1);
        EXPECT_EQ(u16(f, 28), 24);
        EXPECT_EQ(u32(f, 30), 0u);
        EXPECT_EQ(u32(f, 34), c.row * uint32_t(c.h));
        for (size_t at = 38; at < 54; at += 4) EXPECT_EQ(u32(f, at), 0u);
    }
}

TEST(Bmp, RowsRunBottomUpInBlueGreenRedWithZeroPadding) {
    // 3 x 2, top row red, green, blue; bottom row white, black, grey. Rows are 16 bytes apart
    // in the source to check that the pitch is honoured.
    const uint8_t src[2][16] = {
        {255, 0, 0, 9, 0, 255, 0, 9, 0, 0, 255, 9, 7, 7, 7, 7},
        {255, 255, 255, 9, 0, 0, 0, 9, 128, 128, 128, 9, 7, 7, 7, 7},
    };
    std::string f = encodeBmp(&src[0][0], 3, 2, 16);
    ASSERT_EQ(f.size(), 54u + 24u);
    // The fourth source bytes (9) and the row filler (7) must not appear.
    const uint8_t expect[24] = {255, 255, 255, 0,   0, 0, 128, 128, 128, 0, 0, 0,
                                0,   0,   255, 0, 255, 0, 255, 0,   0,   0, 0, 0};
    for (size_t i = 0; i < 24; ++i) EXPECT_EQ(uint8_t(f[54 + i]), expect[i]) << i;
}
