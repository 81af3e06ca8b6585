// The dressed starting grid drawn at presets 0 and 2, held against pictures of the same frame
// that the renderer drew before it learned to cull single instances, skip tiny shadow
// casters and draw far props with coarser meshes: those must not change what the frame shows.
// The pictures are tests/tools/start_grid_p<preset>.png; KV_WRITE_REFERENCE=1 writes them
// from this run instead of comparing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/image.h"
#include "platform/sdl/gl.h"
#include "tests/gfx/gpu_fixture.h"
#include "tests/tools/capture_scene.h"
#include "tests/tools/frame_pictures.h"
#include "tools/assetgen/image_writer.h"

namespace {

constexpr int kW = 256, kH = 144;

std::string referencePath(int preset) {
    return std::string(KV_SOURCE_DIR) + "/tests/tools/start_grid_p" + std::to_string(preset) + ".png";
}

// One frame of the grid at the preset with the renderer's own settings of it.
Picture drawGrid(Gfx& g, int preset) {
    capture_scene::usePreset(g, preset);
    g.render();
    Picture p = renderedPicture(g);
    g.present();
    return p;
}

// The pixels of two pictures that differ at all.
int differentPixels(const Picture& a, const Picture& b) {
    int n = 0;
    for (size_t i = 0; i + 3 < a.rgba.size(); i += 4) n += !std::equal(&a.rgba[i], &a.rgba[i] + 3, &b.rgba[i]);
    return n;
}

size_t valuesApart(const std::vector<float>& a, const std::vector<float>& b) {
    size_t n = a.size() == b.size() ? 0 : std::max(a.size(), b.size());
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += a[i] != b[i];
    return n;
}

std::vector<float> readDepth(uint32_t texture, int width, int height) {
    std::vector<float> d(size_t(width) * size_t(height));
    glGetTextureSubImage(texture, 0, 0, 0, 0, width, height, 1, GL_DEPTH_COMPONENT, GL_FLOAT,
                         GLsizei(d.size() * sizeof(float)), d.data());
    return d;
}

}  // namespace

TEST(StartGridGpu, TheDressedGridLooksAsItDidBeforeAtPresetsZeroAndTwo) {
    Gfx& g = sharedGfx();
    std::string err;
    ASSERT_TRUE(capture_scene::filmSet(g, kW, kH, true, err)) << err;
    capture_scene::startGrid(g);
    const bool write = std::getenv("KV_WRITE_REFERENCE") != nullptr;
    for (int preset : {0, 2}) {
        SCOPED_TRACE("preset " + std::to_string(preset));
        Picture now = drawGrid(g, preset);
        ASSERT_EQ(now.width, kW);
        ASSERT_EQ(now.height, kH);
        if (write) {
            std::vector<uint8_t> png = encodePng(now.width, now.height, now.rgba);
            std::string bytes(png.begin(), png.end());
            ASSERT_TRUE(plat::writeFileAtomic(referencePath(preset), bytes, err)) << err;
            continue;
        }
        std::string bytes;
        ASSERT_TRUE(plat::readFile(referencePath(preset), bytes)) << referencePath(preset);
        Picture before;
        ASSERT_TRUE(plat::decodeImage(bytes, before.rgba, before.width, before.height, err)) << err;
        ASSERT_EQ(before.width, kW);
        ASSERT_EQ(before.height, kH);
        EXPECT_LT(meanAbsoluteDifference(now, before), 1.0);
        EXPECT_EQ(missingBlocks(now, before), 0);
    }
    race.gfx = nullptr;
}

// Software GL shades without the full depth pre-pass: only the alpha-cut items lay their depth
// down first, the others write theirs as they are shaded, nearest first. What a pixel shows is
// its nearest surface either way; only surfaces at exactly the same depth may change places.
// With the screen-space lighting the pre-pass's depth and normals, which the lighting, the
// reflections and the tracer read, come out the same too.
TEST(StartGridGpu, TheGridLooksTheSameWithAndWithoutTheFullDepthPrePass) {
    Gfx& g = sharedGfx();
    std::string err;
    ASSERT_TRUE(capture_scene::filmSet(g, kW, kH, true, err)) << err;
    capture_scene::startGrid(g);
    Picture frames[2];
    std::vector<float> preDepth[2], sceneDepth[2];
    uint64_t depthOnlyDraws[2] = {};
    for (int full : {0, 1}) {
        g.depthPrepassChoice = full;
        frames[full] = drawGrid(g, 0);
        sceneDepth[full] = readDepth(g.sceneDepth, g.renderW, g.renderH);
        depthOnlyDraws[full] = g.passCounts[kPassZpre].draws;
    }
    EXPECT_LT(depthOnlyDraws[0] * 4, depthOnlyDraws[1]) << "the cut items alone are a small part";
    const int pixels = kW * kH;
    EXPECT_LT(differentPixels(frames[0], frames[1]), pixels / 500);
    EXPECT_EQ(missingBlocks(frames[0], frames[1]), 0);
    EXPECT_EQ(valuesApart(sceneDepth[0], sceneDepth[1]), 0u);

    // The screen-space lighting's pre-pass, with one sample, and its depth handed to the shading.
    Settings s;
    s.applyPreset(4);
    s.msaa = 1;
    GraphicsSettings gs;
    copyGraphicsBlock(gs, s);
    gs.vsync = 0;
    gs.hwrt = 0;
    g.applySettings(gs);
    std::vector<float> normals[2];
    for (int full : {0, 1}) {
        g.depthPrepassChoice = full;
        g.render();
        g.present();
        preDepth[full] = readDepth(g.gDepth.texture, g.renderW, g.renderH);
        sceneDepth[full] = readDepth(g.sceneDepth, g.renderW, g.renderH);
        normals[full].resize(size_t(g.renderW) * size_t(g.renderH) * 4);
        glGetTextureSubImage(g.gNorm.texture, 0, 0, 0, 0, g.renderW, g.renderH, 1, GL_RGBA, GL_FLOAT,
                             GLsizei(normals[full].size() * sizeof(float)), normals[full].data());
        EXPECT_EQ(valuesApart(sceneDepth[full], preDepth[full]), 0u) << "the shading takes the pre-pass depth";
    }
    EXPECT_EQ(valuesApart(preDepth[0], preDepth[1]), 0u);
    size_t normalsApart = 0;
    for (size_t i = 0; i < normals[0].size(); i += 4)
        normalsApart += !std::equal(&normals[0][i], &normals[0][i] + 4, &normals[1][i]);
    EXPECT_LT(normalsApart, size_t(pixels / 500));
    g.depthPrepassChoice = -1;
    race.gfx = nullptr;
}
