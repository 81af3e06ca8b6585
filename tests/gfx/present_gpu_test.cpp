/*
 * Draws 2D shapes, pictures and text on the shared offscreen renderer, has `present` write the
 * frame to a BMP file, and checks pixels read back from that file. The pixel tests size the client
 * area, clear the back buffer, queue draws, present, then read. The queue (`uiVerts`, `uiBatches`)
 * lives in the shared renderer and `present` empties it, so a test that left draws behind would
 * leak them into the next one. Other tests cover the vertex limit, paths that can and cannot be
 * written, and the reuse of picture indices.
 */
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gpu_fixture.h"
#include "platform/files.h"
#include "platform/sdl/gl.h"

namespace {
struct Bmp {
    int width = 0, height = 0;
    std::string bytes;
    // Blue, green, red of client pixel (x, y), y down.
    const uint8_t* at(int x, int y) const {
        // Rows are padded to a multiple of 4 bytes (5 pixels take 15 bytes, stored as 16) and
        // stored bottom row first, hence `height - 1 - y`. Nothing checks x and y against the
        // picture.
        size_t row = (size_t(width) * 3 + 3) & ~size_t(3);
        return reinterpret_cast<const uint8_t*>(bytes.data()) + 54 + size_t(height - 1 - y) * row + size_t(x) * 3;
    }
};

Bmp readBmp(const std::string& path) {
    Bmp b;
    EXPECT_TRUE(plat::readFile(path, b.bytes)) << path;
    // Too short for a header: width and height stay 0, which a caller's width check catches before
    // any pixel is read.
    if (b.bytes.size() < 54) return b;
    auto u32 = [&](size_t at) {
        // Little-endian. The `uint8_t` casts keep bytes of 128 and more from sign-extending over
        // the others.
        return int(uint8_t(b.bytes[at]) | uint8_t(b.bytes[at + 1]) << 8 | uint8_t(b.bytes[at + 2]) << 16 |
                   uint8_t(b.bytes[at + 3]) << 24);
    };
    b.width = u32(18);
    b.height = u32(22);
    return b;
}

void clearBackBuffer(Gfx& g) {
    // Cleared by name, so the framebuffer binding the renderer left is not disturbed.
    const float black[4] = {0, 0, 0, 1};
    glClearNamedFramebufferfv(g.backBufferView, GL_COLOR, 0, black);
}

void expectRgb(const Bmp& b, int x, int y, int r, int gr, int bl, int tol = 0) {
    // Pixels are stored blue first, so red is `p[2]`.
    const uint8_t* p = b.at(x, y);
    EXPECT_NEAR(p[2], r, tol) << "red at " << x << "," << y;
    EXPECT_NEAR(p[1], gr, tol) << "green at " << x << "," << y;
    EXPECT_NEAR(p[0], bl, tol) << "blue at " << x << "," << y;
}

std::string shotPath(const char* name) { return testing::TempDir() + "/" + name + ".bmp"; }
}  // namespace

TEST(GfxPresent, DrawsShapesPicturesAndTextInCallOrder) {
    Gfx& g = sharedGfx();
    g.onClientResize(64, 48);
    clearBackBuffer(g);

    g.drawRect(0, 0, 32, 16, {1, 0, 0, 1});
    g.drawRect(32, 0, 32, 16, {0.5f, 0.5f, 0.5f, 1});
    g.drawRect(40, 4, 8, 8, {1, 1, 1, 0.5f});  // half-covered white over grey
    g.drawTriangle(0, 16, 16, 16, 0, 32, {0, 0, 1, 1});

    // A 2 x 2 picture filled into 16 x 16 at (32, 16): one quadrant per texel.
    const uint8_t quad[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    int pic = g.addUiImage(quad, 2, 2);
    ASSERT_GE(pic, 0);
    g.drawImage(pic, 32, 16, 16, 16, 1, true);
    // The same picture fitted into a 16 x 8 box: a centred 8 x 8 square, empty bands beside it.
    g.drawImage(pic, 48, 16, 16, 8, 1, false);
    g.drawRect(20, 20, 4, 4, {0, 1, 0, 1});  // after the pictures: back on the atlas

    std::string path = shotPath("present_shapes");
    g.present(path);
    EXPECT_EQ(g.occluded, 0);
    EXPECT_TRUE(g.uiVerts.empty());
    EXPECT_TRUE(g.uiBatches.empty());

    Bmp b = readBmp(path);
    ASSERT_EQ(b.width, 64);
    ASSERT_EQ(b.height, 48);
    // A row is 64 * 3 = 192 bytes, already a multiple of 4, so there is no padding: 54 + 192 * 48
    // = 9270.
    ASSERT_EQ(b.bytes.size(), 54u + 64u * 3u * 48u);
    expectRgb(b, 2, 2, 255, 0, 0);
    expectRgb(b, 30, 14, 255, 0, 0);
    // Display-encoded 0.5 goes through linear light and comes back as itself.
    expectRgb(b, 34, 2, 128, 128, 128, 2);
    // 50 % white over that grey, blended in linear light.
    expectRgb(b, 44, 8, 205, 205, 205, 3);
    // The slanted edge runs where x + (y - 16) = 16: this point gives 4 and lies inside, the next
    // gives 28.
    expectRgb(b, 2, 18, 0, 0, 255);
    expectRgb(b, 14, 30, 0, 0, 0);  // outside the triangle's hypotenuse
    // The four samples sit near the picture's corners, away from the seams at x 40 and y 24 where
    // filtering could mix texels.
    expectRgb(b, 33, 17, 255, 0, 0);
    expectRgb(b, 46, 17, 0, 255, 0);
    expectRgb(b, 33, 30, 0, 0, 255);
    expectRgb(b, 46, 30, 255, 255, 255);
    // The fitted square covers x 52 to 59 of the box's 48 to 63.
    expectRgb(b, 50, 20, 0, 0, 0);  // left band of the fitted picture
    expectRgb(b, 53, 17, 255, 0, 0);
    expectRgb(b, 62, 20, 0, 0, 0);  // right band
    expectRgb(b, 22, 22, 0, 255, 0);
    expectRgb(b, 10, 40, 0, 0, 0);
}

TEST(GfxPresent, TextCoversItsMeasuredBox) {
    Gfx& g = sharedGfx();
    g.onClientResize(96, 40);
    clearBackBuffer(g);
    float w = g.drawText(4, 4, 28, {1, 1, 1, 1}, "HH", 0, 0);
    EXPECT_NEAR(w, g.textWidth(28, "HH"), 1e-4f);
    std::string path = shotPath("present_text");
    g.present(path);
    Bmp b = readBmp(path);
    ASSERT_EQ(b.width, 96);
    int lit = 0, outside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 96; ++x) {
            bool bright = b.at(x, y)[1] > 128;
            // Three columns of slack, since `int(w)` drops the fraction and glyph edges may spill
            // a little.
            bool inside = x >= 4 && x < 4 + int(w) + 3 && y >= 4 && y < 4 + int(g.glyphs[3][int('H')].height);
            if (bright && inside) ++lit;
            if (bright && !inside) ++outside;
        }
    // Without this, a frame with no text at all would pass the check below.
    EXPECT_GT(lit, 40);
    EXPECT_EQ(outside, 0);
}

TEST(GfxPresent, DrawsNoMoreThanTheVertexBufferHolds) {
    Gfx& g = sharedGfx();
    g.onClientResize(16, 16);
    clearBackBuffer(g);
    g.drawRect(0, 0, 8, 8, {1, 0, 0, 1});
    while (g.uiVerts.size() < size_t(uiVertexCapacity)) g.drawRect(-10, -10, 1, 1, {1, 1, 1, 1});
    // The filler lies off screen yet still takes up vertices, so the red rectangle queued first
    // must show and this one must not.
    g.drawRect(8, 8, 8, 8, {0, 1, 0, 1});  // past the capacity: not drawn
    std::string path = shotPath("present_capacity");
    g.present(path);
    Bmp b = readBmp(path);
    ASSERT_EQ(b.width, 16);
    expectRgb(b, 2, 2, 255, 0, 0);
    expectRgb(b, 12, 12, 0, 0, 0);
}

TEST(GfxPresent, AMarkerForAMissingPictureDrawsWithTheAtlas) {
    Gfx& g = sharedGfx();
    g.onClientResize(16, 16);
    clearBackBuffer(g);
    // Goes in ahead of the rectangle, so the rectangle's vertices follow a marker whose picture
    // index is not in use.
    g.uiBatches.push_back({0, 999});
    g.drawRect(0, 0, 16, 16, {0, 0, 1, 1});
    std::string path = shotPath("present_marker");
    g.present(path);
    Bmp b = readBmp(path);
    ASSERT_EQ(b.width, 16);
    expectRgb(b, 8, 8, 0, 0, 255);
}

TEST(GfxPresent, AScreenshotThatCannotBeWrittenStillPresents) {
    Gfx& g = sharedGfx();
    // A folder that cannot be made, even by root: a plain file stands where it should be.
    std::string blocker = "/tmp/kv_present_blocker_" + std::to_string(::getpid());
    std::string err;
    ASSERT_TRUE(plat::writeFileAtomic(blocker, "a file", err)) << err;
    g.drawRect(0, 0, 4, 4, {1, 1, 1, 1});
    EXPECT_FALSE(g.present(blocker + "/shots/shot.bmp"));
    // The queue is emptied even though the file failed, so the next frame starts clean.
    EXPECT_TRUE(g.uiVerts.empty());
    EXPECT_FALSE(plat::fileExists(blocker + "/shots/shot.bmp"));
    plat::removeFile(blocker);
}

TEST(GfxPresent, AScreenshotMakesTheFoldersItsPathNames) {
    Gfx& g = sharedGfx();
    std::string root = "/tmp/kv_present_folders_" + std::to_string(::getpid());
    std::string path = root + "/build/shot1/f00000.bmp";
    EXPECT_TRUE(g.present(path));
    std::string bytes;
    EXPECT_TRUE(plat::readFile(path, bytes));
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    plat::removeFile(path);
    // Innermost first, because `rmdir` removes only empty folders; the last, empty suffix is the
    // root itself.
    for (const char* f : {"/build/shot1", "/build", ""}) ::rmdir((root + f).c_str());
}

// A released picture gives its texture back and its index to the next picture; drawing the
// released index draws nothing.
TEST(GfxPresent, AReleasedPictureFreesItsTextureAndItsIndex) {
    Gfx& g = sharedGfx();
    g.onClientResize(16, 16);
    const uint8_t red[4] = {255, 0, 0, 255}, green[4] = {0, 255, 0, 255};
    int a = g.addUiImage(red, 1, 1), b = g.addUiImage(red, 1, 1);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // Kept now because releasing sets `view` to 0, and the texture name is needed to ask GL
    // whether it still exists.
    uint32_t texture = g.uiImages[size_t(a)].view;
    size_t count = g.uiImages.size();
    g.releaseUiImage(a);
    EXPECT_FALSE(glIsTexture(texture));
    EXPECT_EQ(g.uiImages[size_t(a)].view, 0u);
    g.releaseUiImage(a);  // twice, and indices that hold nothing: left alone
    g.releaseUiImage(-1);
    // One past the last valid index.
    g.releaseUiImage(int(count));
    g.drawImage(a, 0, 0, 16, 16, 1, true);
    EXPECT_TRUE(g.uiBatches.empty());
    EXPECT_TRUE(g.uiVerts.empty());

    // Green rather than red, so the pixel check below can tell the new picture from leftovers of
    // the old one.
    EXPECT_EQ(g.addUiImage(green, 1, 1), a);
    EXPECT_EQ(g.uiImages.size(), count);
    clearBackBuffer(g);
    g.drawImage(a, 0, 0, 16, 16, 1, true);
    std::string path = shotPath("present_reused");
    g.present(path);
    expectRgb(readBmp(path), 8, 8, 0, 255, 0);
    g.releaseUiImage(a);
    g.releaseUiImage(b);
}
