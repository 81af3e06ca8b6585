/*
 * Builds small Radiance HDR images byte by byte and checks what decodeHdr makes of them: header,
 * resolution line, shared exponents, run-length and flat rows, and damaged data. The helpers at
 * the top compose the pixels, and decode gathers the result, the sizes and the floats for the
 * tests to compare. A refused file must leave both sizes at 0 and no pixels.
 */
#include "app/hdr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {
// Appends value by value, so zero bytes stay in the string, where a plain C string would end at
// the first.
std::string bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v) s += static_cast<char>(b);
    return s;
}
// One pixel's R, G, B, E.
std::string rgbe(int r, int g, int b, int e) { return bytes({r, g, b, e}); }

// The sizes start at -1, which lets a test tell a 0 written by decodeHdr from a size it never
// touched.
struct Decoded {
    bool ok = false;
    int width = -1, height = -1;
    std::vector<float> rgb;
};
Decoded decode(const std::string& file) {
    Decoded d;
    d.ok = decodeHdr(file, d.width, d.height, d.rgb);
    return d;
}
}  // namespace

// Each call takes one line off the front of cur and drops its newline. An empty result can mean an
// empty line or the end of the data, so only cur.empty() tells them apart.
TEST(Hdr, ReadLineKeepsCarriageReturnsAndStopsAtTheEnd) {
    std::string_view cur("a\r\n\nlast");
    EXPECT_EQ(hdrReadLine(cur), "a\r");
    EXPECT_EQ(hdrReadLine(cur), "");
    EXPECT_EQ(hdrReadLine(cur), "last");
    EXPECT_TRUE(cur.empty());
    EXPECT_EQ(hdrReadLine(cur), "");
}

TEST(Hdr, HeaderAndResolutionLine) {
    // At exponent 136 the scale is 2^0, so the mantissas 1, 2, 3 decode to exactly those floats.
    const std::string px = rgbe(1, 2, 3, 136);
    struct Case {
        const char* what;
        std::string file;
        bool ok;
        int width, height;
    };
    // The header ends at the first empty line. With CR LF that line reads as a lone carriage
    // return, which is not empty, so the search runs to the end of the data and fails.
    const Case cases[] = {
        {"empty line right after the first", "#?\n\n-Y 1 +X 1\n" + px, true, 1, 1},
        {"header lines skipped", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\nGAMMA=1\n# comment\n\n-Y 1 +X 1\n" + px, true, 1, 1},
        {"signs not interpreted", "#?RGBE\n\n+Y 1 -X 1\n" + px, true, 1, 1},
        {"tokens are not checked", "#?\n\nab 1 cd 1\n" + px, true, 1, 1},
        {"extra blanks", "#?\n\n -Y   1\t+X 1 \n" + px, true, 1, 1},
        {"CR LF header never ends", "#?RADIANCE\r\nFORMAT=32-bit_rle_rgbe\r\n\r\n-Y 1 +X 1\r\n" + px, false, 0, 0},
        {"first line not #?", "#RADIANCE\n\n-Y 1 +X 1\n" + px, false, 0, 0},
        {"first line too short", "#\n\n-Y 1 +X 1\n" + px, false, 0, 0},
        {"empty file", "", false, 0, 0},
        {"header runs to the end", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n", false, 0, 0},
        {"three fields", "#?\n\n-Y 1 +X\n" + px, false, 0, 0},
        {"token longer than three", "#?\n\n-YYY 1 +X 1\n" + px, false, 0, 0},
        {"number does not fit an int", "#?\n\n-Y 99999999999 +X 1\n" + px, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = decode(c.file);
        EXPECT_EQ(d.ok, c.ok);
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.height, c.height);
        if (c.ok) {
            EXPECT_EQ(d.rgb, (std::vector<float>{1, 2, 3}));
        } else {
            EXPECT_TRUE(d.rgb.empty());
        }
    }
}

TEST(Hdr, HeightComesFirstAndRowsStayInFileOrder) {
    // Two rows of three pixels, each with its own values: pixel 4 holds 40, 41, 42. The +Y sign
    // must not turn the rows over.
    std::string file = "#?\n\n+Y 2 +X 3\n";
    for (int i = 0; i < 6; ++i) file += rgbe(10 * i, 10 * i + 1, 10 * i + 2, 136);
    const Decoded d = decode(file);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 3);
    EXPECT_EQ(d.height, 2);
    // Stops here on a wrong size, because the loop below would index past the end.
    ASSERT_EQ(d.rgb.size(), 18u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(d.rgb[i * 3], 10.0f * i);
        EXPECT_EQ(d.rgb[i * 3 + 2], 10.0f * i + 2);
    }
}

// A component is its mantissa times 2^(e - 136): 128 at exponent 128 gives 128 / 256 = 0.5. The
// last two rows go near the ends of the float range, down to 2^-135 and up to 255 * 2^119, and
// must still be exact.
TEST(Hdr, ExponentScalesTheMantissas) {
    struct Case {
        int r, g, b, e;
        float wr, wg, wb;
    };
    const Case cases[] = {
        {128, 64, 0, 136, 128, 64, 0},
        {255, 200, 1, 0, 0, 0, 0},  // exponent 0: black whatever the mantissas
        {255, 0, 128, 128, 255.0f / 256, 0, 0.5f},
        {1, 2, 255, 1, std::ldexp(1.0f, -135), std::ldexp(1.0f, -134), std::ldexp(255.0f, -135)},
        {255, 1, 0, 255, std::ldexp(255.0f, 119), std::ldexp(1.0f, 119), 0},
    };
    std::string file = "#?\n\n-Y 1 +X 5\n";  // stored flat: the first pixel does not start 2, 2
    for (const Case& c : cases) file += rgbe(c.r, c.g, c.b, c.e);
    const Decoded d = decode(file);
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.rgb.size(), 15u);
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d.rgb[i * 3], cases[i].wr);
        EXPECT_EQ(d.rgb[i * 3 + 1], cases[i].wg);
        EXPECT_EQ(d.rgb[i * 3 + 2], cases[i].wb);
    }
}

TEST(Hdr, RunLengthRowsMatchTheirFlatForm) {
    // Width 4; each component a different mix of runs and literals, including a run of one
    // (0x81) and an empty literal packet (0), which is skipped.
    const std::string rle = bytes({2, 2, 0, 4,
                                   0x84, 7,                         // red: run of 4
                                   2, 1, 2, 0x82, 9,                // green: literal 2, run 2
                                   0x81, 5, 0, 3, 6, 7, 8,          // blue: run 1, literal 0, literal 3
                                   0, 0x83, 136, 0x81, 137});       // exponent: literal 0, run 3, run 1
    // The same row pixel by pixel, where the run-length form stores all reds, then greens, blues
    // and exponents. The last pixel's exponent of 137 doubles its mantissas 7, 9, 8 to 14, 18, 16.
    const std::string flat = rgbe(7, 1, 5, 136) + rgbe(7, 2, 6, 136) + rgbe(7, 9, 7, 136) + rgbe(7, 9, 8, 137);
    // One image mixes both row forms, in either order, so the form has to be recognised row by
    // row.
    const Decoded a = decode("#?\n\n-Y 2 +X 4\n" + rle + flat);
    const Decoded b = decode("#?\n\n-Y 2 +X 4\n" + flat + rle);
    ASSERT_TRUE(a.ok);
    ASSERT_TRUE(b.ok);
    const std::vector<float> row = {7, 1, 5, 7, 2, 6, 7, 9, 7, 14, 18, 16};
    std::vector<float> both = row;
    both.insert(both.end(), row.begin(), row.end());
    EXPECT_EQ(a.rgb, both);
    EXPECT_EQ(b.rgb, both);
    // The width in the row mark is not compared with the resolution line.
    std::string otherWidth = rle;
    // The mark now claims 99 pixels while the packets still fill 4.
    otherWidth[3] = 99;
    EXPECT_TRUE(decode("#?\n\n-Y 1 +X 4\n" + otherWidth).ok);
}

TEST(Hdr, DamagedDataIsRefused) {
    const std::string px = rgbe(1, 1, 1, 128);
    // A row mark of four bytes, then a run of 2 for each component: 12 bytes, so cutting it to 11
    // loses the value of the last run.
    const std::string goodRle = bytes({2, 2, 0, 2, 0x82, 1, 0x82, 1, 0x82, 1, 0x82, 128});
    auto image = [](int h, int w) { return "#?\n\n-Y " + std::to_string(h) + " +X " + std::to_string(w) + "\n"; };
    // Proves that the undamaged row decodes, so the refusals below come from the damage and not
    // from the way the files are built.
    ASSERT_TRUE(decode(image(1, 2) + goodRle).ok);
    struct Case {
        const char* what;
        std::string file;
    };
    // For the run after a partial literal, one value is already in the row when a run of 2
    // arrives, and 3 exceeds the width of 2; the bytes behind it keep the data from simply ending
    // there. Two sides at kMaxHdrSide each pass the side limit, so the pixel count needs a limit
    // of its own.
    const Case cases[] = {
        {"run past the row", image(1, 2) + bytes({2, 2, 0, 2, 0x83, 1, 0x82, 1, 0x82, 1, 0x82, 128})},
        {"literal past the row", image(1, 2) + bytes({2, 2, 0, 2, 3, 1, 1, 1, 0x82, 1, 0x82, 1, 0x82, 128})},
        {"run after a partial literal", image(1, 2) + bytes({2, 2, 0, 2, 1, 5, 0x82, 1}) + std::string(8, '\x81')},
        {"ends inside a packet", image(1, 2) + goodRle.substr(0, 11)},
        // Rows before the last take more than the least a row can take, so these end inside
        // the last row rather than failing the up-front length check.
        {"ends after the row mark start", image(2, 2) + goodRle + bytes({2, 2, 0})},
        {"ends inside a flat row", image(2, 2) + goodRle + px + px.substr(0, 3)},
        {"too short for the rows claimed", image(2, 2) + px + px + px},
        {"fewer rows than the height", image(3, 2) + goodRle + goodRle},
        {"zero width", image(1, 0) + px},
        {"zero height", image(0, 1) + px},
        {"negative width", image(1, -1) + px},
        {"negative height", image(-2, 1) + px},
        {"side above the limit", image(1, kMaxHdrSide + 1) + px},
        {"too many pixels", image(kMaxHdrSide, kMaxHdrSide) + px},
        {"huge claim, little data", image(2048, 4096) + goodRle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = decode(c.file);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.width, 0);
        EXPECT_EQ(d.height, 0);
        // Rows decoded before the damage must not be left behind: the file that ends inside a flat
        // row has a whole good row before it.
        EXPECT_TRUE(d.rgb.empty());
    }
}

TEST(Hdr, LoadWithoutEmbeddedDataFails) {
    // This binary links no embedded data; tests/assets loads one through the blob.
    int w = -1, h = -1;
    // Starts with three floats, so that an empty vector afterwards shows the failed load cleared
    // it.
    std::vector<float> rgb(3);
    EXPECT_FALSE(loadHdr("assets\\alps_field_4k.hdr", w, h, rgb));
    EXPECT_EQ(w, 0);
    EXPECT_TRUE(rgb.empty());
}
