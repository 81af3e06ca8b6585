// What the ray-query layer asks of a context: the first thing a driver falls short of is
// named, so the tracer's status can say why hardware ray tracing is off.
#include "gfx/rq/rq_device.h"

#include <gtest/gtest.h>

namespace {

// What llvmpipe offers, with room to spare.
RqLimits enough() {
    RqLimits l;
    l.version = 45;
    l.computeShaders = true;
    l.storageBindings = 32;
    l.computeStorageBlocks = 16;
    l.textureUnits = 96;
    l.computeTextureUnits = 32;
    l.computeImages = 32;
    l.arrayLayers = 2048;
    l.storageOffsetAlignment = 16;
    l.storageBlockSize = 128ll << 20;
    l.textureBufferTexels = 128ll << 20;
    return l;
}

}  // namespace

TEST(RqDevice, TheFirstCapabilityAContextLacksIsNamed) {
    EXPECT_EQ(rqMissingCapability(enough()), "");
    struct Case {
        void (*change)(RqLimits&);
        const char* missing;
    };
    const Case cases[] = {
        {[](RqLimits& l) { l.version = 43; }, "no OpenGL 4.5"},
        {[](RqLimits& l) { l.computeShaders = false; }, "no compute shaders"},
        // Without compute shaders their limits say nothing: the shaders are named.
        {[](RqLimits& l) { l.computeShaders = false, l.computeStorageBlocks = 0, l.computeImages = 0; },
         "no compute shaders"},
        {[](RqLimits& l) { l.storageBindings = 30; }, "fewer than 31 storage-buffer bindings"},
        {[](RqLimits& l) { l.computeStorageBlocks = 7; }, "fewer than 8 storage buffers in a compute shader"},
        {[](RqLimits& l) { l.textureUnits = 32; }, "fewer than 33 texture units"},
        {[](RqLimits& l) { l.computeTextureUnits = 3; }, "fewer than 4 textures in a compute shader"},
        {[](RqLimits& l) { l.computeImages = 1; }, "fewer than 2 images in a compute shader"},
        {[](RqLimits& l) { l.arrayLayers = 2047; }, "fewer than 2048 array texture layers"},
        {[](RqLimits& l) { l.storageOffsetAlignment = 256; }, "storage-buffer offsets aligned to more than 64 bytes"},
        {[](RqLimits& l) { l.storageBlockSize = (64ll << 20) - 1; }, "storage blocks under 64 MiB"},
        {[](RqLimits& l) { l.textureBufferTexels = (8ll << 20) - 1; }, "texture buffers smaller than storage blocks"},
    };
    for (const Case& c : cases) {
        RqLimits l = enough();
        c.change(l);
        EXPECT_EQ(rqMissingCapability(l), c.missing);
    }
    // At the limits themselves nothing is missing.
    RqLimits edge = enough();
    edge.storageBindings = 31, edge.textureUnits = 33, edge.storageOffsetAlignment = 64;
    edge.storageBlockSize = 64ll << 20, edge.textureBufferTexels = 4ll << 20;
    EXPECT_EQ(rqMissingCapability(edge), "");
}

// A texture goes into the array from the largest level that keeps its shorter side within a
// layer and its longer one within 16 layers, in as many pieces (with their margins) as keep
// every texel of that level.
TEST(RqDevice, ALongTextureIsCutIntoPiecesThatKeepEveryTexelOfItsLevel) {
    struct Case {
        int width, height, mips;
        int level, pieces, axis;
    };
    const Case cases[] = {
        {256, 256, 9, 0, 1, 0},   {1024, 1024, 11, 2, 1, 0},  // square: the level that fits one layer
        {1, 1, 1, 0, 1, 0},       {64, 256, 9, 0, 1, 1},      // fits a layer as it is
        {256, 64, 9, 0, 1, 0},    {300, 200, 9, 0, 2, 0},     // 300 columns and margins take two
        {1024, 128, 11, 0, 5, 0}, {2048, 128, 12, 0, 10, 0},  // banners keep all their rows
        {512, 1024, 11, 1, 3, 1}, {4096, 64, 13, 1, 10, 0},   // too long for 16 layers: one level down
        {4096, 16, 1, 0, 16, 0},  {16, 4096, 1, 0, 16, 1},    // no level to go down to: as many as allowed
    };
    for (const Case& c : cases) {
        RqTexturePieces p = rqTexturePieces(c.width, c.height, c.mips);
        EXPECT_EQ(p.level, c.level) << c.width << " x " << c.height;
        EXPECT_EQ(p.pieces, c.pieces) << c.width << " x " << c.height;
        EXPECT_EQ(p.axis, c.axis) << c.width << " x " << c.height;
    }
}
