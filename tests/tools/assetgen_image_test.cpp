/*
 * Checks the generated pictures in two ways. The first tests decode the files the build wrote with
 * stb_image and look at size, format and rough brightness or colour, which catches a picture that
 * is valid but wrong. The later ones run the generator again inside the test and compare its bytes
 * with those files, so any dependence on the thread count or on the run shows up. An intended
 * change to a picture does not upset the comparison as long as the files are built again.
 */
#include "tests/tools/assetgen_test_util.h"
#include "tools/assetgen/assetgen.h"

#include <gtest/gtest.h>

#include <cstring>

// stb's <math.h> would clash with the game's math header, which this file does not need.

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

namespace {

// channels is the number stored in the file, while px holds four bytes a pixel whatever the file
// has.
struct Decoded {
    int w = 0, h = 0, channels = 0;
    std::vector<uint8_t> px;  // RGBA
};

// Asks stb_image for four channels, copies the pixels and frees its buffer. On failure px is left
// as it was, and the caller can still read stbi_failure_reason.
bool decode(const std::vector<uint8_t>& f, Decoded& out) {
    unsigned char* p = stbi_load_from_memory(f.data(), int(f.size()), &out.w, &out.h, &out.channels, 4);
    if (!p) return false;
    out.px.assign(p, p + size_t(out.w) * out.h * 4);
    stbi_image_free(p);
    return true;
}

// A baseline JPEG has a start-of-frame 0 marker and no progressive or arithmetic frame.
bool isBaselineJpeg(const std::vector<uint8_t>& f) {
    bool sof0 = false;
    for (size_t i = 0; i + 1 < f.size(); ++i)
        if (f[i] == 0xFF) {
            // The loop stops one byte before the end, so this read stays inside the data; an empty
            // file gives false.
            uint8_t m = f[i + 1];
            if (m == 0xC0) sof0 = true;
            if (m == 0xC2 || m == 0xC9 || m == 0xCA) return false;
            if (m == 0xDA) break;  // entropy-coded data follows
        }
    return sof0;
}

}  // namespace

TEST(ImageFiles, KeyArtAndLogoDecodeAtTheirSizes) {
    const struct {
        const char* file;
        int w, h;
    } images[] = {{"keyart_day.jpg", 1920, 1080}, {"keyart_night.jpg", 1920, 1080}, {"logo.png", 800, 207}};
    for (const auto& im : images) {
        std::vector<uint8_t> f = readAsset(im.file);
        Decoded d;
        ASSERT_TRUE(decode(f, d)) << im.file << ": " << stbi_failure_reason();
        EXPECT_EQ(d.w, im.w) << im.file;
        EXPECT_EQ(d.h, im.h) << im.file;
        if (std::strstr(im.file, ".jpg")) {
            EXPECT_TRUE(isBaselineJpeg(f)) << im.file;
        }
    }
    Decoded logo;
    ASSERT_TRUE(decode(readAsset("logo.png"), logo));
    // Decoding asks for four channels in any case, so only this number proves that the file itself
    // stores transparency.
    EXPECT_EQ(logo.channels, 4);
    // Transparent ground, opaque lime bars on the left, paper-white letters after them.
    auto px = [&](int x, int y) { return &logo.px[(size_t(y) * logo.w + x) * 4]; };
    EXPECT_EQ(px(2, 2)[3], 0);
    // The last pixel of the 800 x 207 picture, the corner opposite the one checked before it.
    EXPECT_EQ(px(799, 206)[3], 0);
    size_t opaque = 0, lime = 0, paper = 0;
    for (int y = 0; y < logo.h; ++y)
        for (int x = 0; x < logo.w; ++x) {
            const uint8_t* p = px(x, y);
            // Leaves out the smoothed edges, whose partly transparent pixels would blur the
            // counts.
            if (p[3] < 250) continue;
            ++opaque;
            // Each comparison adds 0 or 1, so this counts the pixels of exactly this colour.
            lime += p[0] == 0xCD && p[1] == 0xFF && p[2] == 0x32;
            paper += p[0] == 0xF3 && p[1] == 0xF6 && p[2] == 0xF8;
        }
    EXPECT_GT(lime, 10000u);
    EXPECT_GT(paper, 10000u);
    // Most of the picture must stay see-through; a logo painted on a filled ground would fail
    // here.
    EXPECT_LT(opaque, size_t(logo.w) * logo.h / 2);
}

TEST(ImageFiles, KeyArtKeepsTheLowerPartDarkForTheStatusText) {
    for (const char* file : {"keyart_day.jpg", "keyart_night.jpg"}) {
        Decoded d;
        ASSERT_TRUE(decode(readAsset(file), d));
        // Averages the green channel over the rows y0 up to but not including y1, taking it as a
        // measure of brightness. The range must hold at least one row, since the sum is divided by
        // its size.
        auto mean = [&](int y0, int y1) {
            double s = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = 0; x < d.w; ++x) s += d.px[(size_t(y) * d.w + x) * 4 + 1];
            return s / (double(y1 - y0) * d.w);
        };
        // The lowest 15 %: for a height of 1080 these are the rows 918 to 1079.
        EXPECT_LT(mean(d.h * 85 / 100, d.h), 80.0) << file;
        // The opposite limit, because an entirely black picture would pass the check for darkness.
        EXPECT_GT(mean(0, d.h), 12.0) << file << " is black";
    }
}

TEST(Generation, OutputIsTheSameOnEveryRunAndThreadCount) {
    // The build ran the generator with several threads; one thread here must give the same bytes.
    for (const char* cheap : {"logo.png", "summit.glb", "winter.glb", "dazo-summit.glb"})
        EXPECT_EQ(generateAsset(cheap, 1), readAsset(cheap)) << cheap;
    // An unknown name gives an empty result, not an exception.
    EXPECT_TRUE(generateAsset("unknown.bin").empty());
}

TEST(Generation, FullSizePicturesAreTheSameOnEveryRun) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "full-size painting is too slow under the sanitizers; the reduced-size checks cover it";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    // Clang reports the sanitizer through __has_feature and GCC through the macro above. The check
    // is nested because a preprocessor without __has_feature could not read it in one condition.
    GTEST_SKIP() << "full-size painting is too slow under the sanitizers; the reduced-size checks cover it";
#endif
#endif
    // Two threads here and one in the test above, so the two tests also differ in how the work is
    // split.
    for (const char* file : {"alps_field_4k.hdr", "keyart_night.jpg"}) EXPECT_EQ(generateAsset(file, 2), readAsset(file)) << file;
    // Fails when an asset is added or removed, a reminder to look at which files these tests
    // cover.
    EXPECT_EQ(assetNames().size(), 9u);
}
