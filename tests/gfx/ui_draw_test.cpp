/*
 * Checks the vertices and batch markers that the 2D drawing calls append, without any GL texture.
 * Plain shapes and pictures share one vertex list; a picture adds a marker before and after its
 * vertices to say which image applies from that index on. Since the lists keep growing, the tests
 * find later shapes by their offset or clear the list first.
 */
#include <gtest/gtest.h>

#include "gfx/gfx.h"

namespace {
// Images without textures: the geometry needs only their sizes.
Gfx withImages(std::initializer_list<std::pair<int, int>> sizes) {
    Gfx g;
    // Texture name 0 is enough because drawing here just records geometry; the size decides the
    // aspect ratio.
    for (auto [w, h] : sizes) g.uiImages.push_back({0, w, h});
    return g;
}
}  // namespace

TEST(UiDraw, ShapesAppendPlainTrianglesWithTheWhiteTexel) {
    Gfx g;
    g.whiteUv[0] = 1.0f / 512;
    g.whiteUv[1] = 1.0f / 1024;
    Vec4 red{1, 0, 0, 1};
    g.drawQuad(0, 0, 10, 0, 10, 10, 0, 10, red);
    EXPECT_EQ(g.uiVerts.size(), 6u);
    g.drawTriangle(0, 0, 1, 0, 0, 1, red);
    EXPECT_EQ(g.uiVerts.size(), 9u);
    g.drawRect(5, 6, 7, 8, red);
    ASSERT_EQ(g.uiVerts.size(), 15u);
    // Plain shapes point at the white texel, so they need no image of their own and add no marker.
    EXPECT_TRUE(g.uiBatches.empty());
    // The rectangle: a, b, c, a, c, d from its corners clockwise from the top-left.
    const float expect[6][2] = {{5, 6}, {12, 6}, {12, 14}, {5, 6}, {12, 14}, {5, 14}};
    // Skips the quad's 6 and the triangle's 3 vertices. The rectangle's far corner is 5 + 7 = 12,
    // 6 + 8 = 14.
    for (int i = 0; i < 6; ++i) {
        const UiVertex& v = g.uiVerts[9 + size_t(i)];
        EXPECT_EQ(v.x, expect[i][0]);
        EXPECT_EQ(v.y, expect[i][1]);
        EXPECT_EQ(v.u, 1.0f / 512);
        EXPECT_EQ(v.v, 1.0f / 1024);
        EXPECT_EQ(v.r, 1.0f);
        EXPECT_EQ(v.a, 1.0f);
    }
}

TEST(UiDraw, FitShowsTheWholePictureAndFillCropsIt) {
    Gfx g = withImages({{1600, 400}});
    // A 4:1 picture fitted into 400 x 400 becomes 400 x 100, and centring leaves 150 above and
    // below.
    g.drawImage(0, 0, 0, 400, 400, 0.5f, false);
    ASSERT_EQ(g.uiVerts.size(), 6u);
    const UiVertex& tl = g.uiVerts[0];
    const UiVertex& br = g.uiVerts[2];
    EXPECT_FLOAT_EQ(tl.y, 150);
    EXPECT_FLOAT_EQ(br.y, 250);
    EXPECT_FLOAT_EQ(tl.x, 0);
    EXPECT_FLOAT_EQ(br.x, 400);
    EXPECT_FLOAT_EQ(tl.u, 0);
    EXPECT_FLOAT_EQ(br.u, 1);
    EXPECT_FLOAT_EQ(tl.a, 0.5f);
    EXPECT_FLOAT_EQ(tl.r, 1.0f);

    g.drawImage(0, 0, 0, 400, 400, 1, true);
    // New references are taken after the second draw, because appending may move the vector's
    // storage. Filling scales the picture to 1600 x 400, so the middle quarter remains: u from
    // 0.375 to 0.625.
    const UiVertex& ftl = g.uiVerts[6];
    const UiVertex& fbr = g.uiVerts[8];
    EXPECT_FLOAT_EQ(ftl.x, 0);
    EXPECT_FLOAT_EQ(ftl.y, 0);
    EXPECT_FLOAT_EQ(fbr.x, 400);
    EXPECT_FLOAT_EQ(fbr.y, 400);
    EXPECT_FLOAT_EQ(ftl.u, 0.375f);
    EXPECT_FLOAT_EQ(fbr.u, 0.625f);
    EXPECT_FLOAT_EQ(ftl.v, 0);
    EXPECT_FLOAT_EQ(fbr.v, 1);

    // A tall picture in a wide box: fit narrows and centres, fill crops top and bottom.
    Gfx t = withImages({{100, 200}});
    // Fitting gives 50 x 100 with a margin of (200 - 50) / 2 = 75 on either side. Filling gives
    // 200 x 400, of which the middle 100 rows show.
    t.drawImage(0, 10, 20, 200, 100, 1, false);
    EXPECT_FLOAT_EQ(t.uiVerts[0].x, 10 + 75);
    EXPECT_FLOAT_EQ(t.uiVerts[2].x, 10 + 125);
    t.drawImage(0, 10, 20, 200, 100, 1, true);
    EXPECT_FLOAT_EQ(t.uiVerts[6].v, 0.375f);
    EXPECT_FLOAT_EQ(t.uiVerts[8].v, 0.625f);
}

TEST(UiDraw, AMatchingAspectDrawsUnchangedInBothModes) {
    // Picture and box are both 2:1, so neither margins nor cropping may appear.
    Gfx g = withImages({{200, 100}});
    for (bool fill : {false, true}) {
        g.uiVerts.clear();
        g.drawImage(0, 3, 4, 60, 30, 1, fill);
        const float corners[6][4] = {{3, 4, 0, 0},   {63, 4, 1, 0},  {63, 34, 1, 1},
                                     {3, 4, 0, 0},   {63, 34, 1, 1}, {3, 34, 0, 1}};
        for (int i = 0; i < 6; ++i) {
            EXPECT_FLOAT_EQ(g.uiVerts[size_t(i)].x, corners[i][0]);
            EXPECT_FLOAT_EQ(g.uiVerts[size_t(i)].y, corners[i][1]);
            EXPECT_FLOAT_EQ(g.uiVerts[size_t(i)].u, corners[i][2]);
            EXPECT_FLOAT_EQ(g.uiVerts[size_t(i)].v, corners[i][3]);
        }
    }
}

TEST(UiDraw, PicturesBracketThemselvesWithMarkers) {
    Gfx g = withImages({{10, 10}, {20, 10}});
    g.drawRect(0, 0, 1, 1, {1, 1, 1, 1});
    g.drawImage(0, 0, 0, 10, 10, 1, false);
    g.drawImage(1, 0, 0, 10, 10, 1, false);
    ASSERT_EQ(g.uiBatches.size(), 4u);
    // Pairs of first vertex and image index, with -1 for a return to plain drawing. The rectangle
    // fills vertices 0 to 5, the pictures 6 to 11 and 12 to 17. Both markers at 12 are kept, the
    // closing one before the opening one.
    const std::pair<uint64_t, int> expect[4] = {{6, 0}, {12, -1}, {12, 1}, {18, -1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g.uiBatches[size_t(i)].start, expect[i].first);
        EXPECT_EQ(g.uiBatches[size_t(i)].image, expect[i].second);
    }
}

// Covers a negative index, an index equal to the image count, a zero width and a negative height.
// Neither vertices nor markers may be left behind, as a lone marker would affect later shapes.
TEST(UiDraw, RejectedPicturesAppendNothing) {
    Gfx g = withImages({{10, 10}});
    g.drawImage(-1, 0, 0, 10, 10, 1, false);
    g.drawImage(1, 0, 0, 10, 10, 1, false);
    g.drawImage(0, 0, 0, 0, 10, 1, false);
    g.drawImage(0, 0, 0, 10, -5, 1, true);
    EXPECT_TRUE(g.uiVerts.empty());
    EXPECT_TRUE(g.uiBatches.empty());
    // Without pixels or with an empty size there is no picture to add.
    const uint8_t px[4] = {1, 2, 3, 4};
    EXPECT_EQ(g.addUiImage(px, 0, 1), -1);
    EXPECT_EQ(g.addUiImage(px, 1, 0), -1);
    EXPECT_EQ(g.addUiImage(nullptr, 1, 1), -1);
    // The one image from withImages is still alone, so a refused picture takes no index.
    EXPECT_EQ(g.uiImages.size(), 1u);
}
