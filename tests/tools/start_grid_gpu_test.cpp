// The dressed starting grid drawn at presets 0 and 2, held against pictures of the same frame
// that the renderer drew before it learned to cull single instances, skip tiny shadow
// casters and draw far props with coarser meshes: those must not change what the frame shows.
// The pictures are tests/tools/start_grid_p<preset>.png; KV_WRITE_REFERENCE=1 writes them
// from this run instead of comparing.
#include <gtest/gtest.h>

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
