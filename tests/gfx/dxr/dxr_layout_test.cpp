// The ray tracer's arithmetic: buffer sizes, the frame slot's layout and the frame top level's
// growth, dispatch sizes, the static upload layout and the batch rule, mip chains, the static
// key, materials and the status texts.
#include <gtest/gtest.h>

#include "gfx/dxr/dxr.h"
#include "gfx/gfx.h"

TEST(DxrLayout, BufferSizesRoundUpTo256) {
    const uint64_t cases[][2] = {{0, 256}, {1, 256}, {256, 256}, {257, 512}, {1000, 1024}};
    for (const auto& c : cases) EXPECT_EQ(dxrBufferSize(c[0]), c[1]) << c[0];
}

TEST(DxrLayout, TheFrameSlotAndTheFrameTopLevelGrowWithHeadroom) {
    // No bones, no instances: the materials after the bone rows' start at 512, room for one
    // record each.
    DxrFrameLayout none = dxrFrameLayout(0, 0);
    EXPECT_EQ(none.materialsAt, 576u);
    EXPECT_EQ(none.instancesAt, 640u);
    EXPECT_EQ(none.needed, 704u);
    DxrFrameLayout some = dxrFrameLayout(3, 5);
    EXPECT_EQ(some.materialsAt, (48u * 3 + 591) & ~63u);
    EXPECT_EQ(some.instancesAt, (64u * 5 + some.materialsAt + 127) & ~63u);
    EXPECT_EQ(some.needed, some.instancesAt + 5 * 64);
    EXPECT_EQ(some.materialsAt % 64, 0u);
    // 130 instances make room for 259; 131 fit in it.
    EXPECT_EQ(dxrFrameCapacity(130), 259u);
    EXPECT_GE(dxrFrameCapacity(130), 131u + 1);
}

TEST(DxrLayout, DispatchesCoverTheTargets) {
    uint32_t x = 0, y = 0;
    dxrShadowGroups(1920, 1080, x, y);
    EXPECT_EQ(x, 120u);
    EXPECT_EQ(y, 68u);
    dxrTraceGroups(1920, 1080, x, y);
    EXPECT_EQ(x, 240u);
    EXPECT_EQ(y, 135u);
    dxrShadowGroups(1, 1, x, y);
    EXPECT_EQ(x, 1u);
    EXPECT_EQ(y, 1u);
    // The half-size targets of an odd render size.
    EXPECT_EQ(halfSize(1281), 641);
    EXPECT_EQ(halfSize(721), 361);
}

TEST(DxrLayout, TheStaticUploadHoldsAtLeastOneOfEverything) {
    DxrStaticLayout empty = dxrStaticLayout(0, 0);
    EXPECT_EQ(empty.transformOffset, 256u);
    EXPECT_EQ(empty.instancesAt, 512u);
    EXPECT_EQ(empty.size, 576u);
    DxrStaticLayout l = dxrStaticLayout(10, 3);
    EXPECT_EQ(l.transformOffset, 768u);
    EXPECT_EQ(l.instancesAt, 1280u);
    EXPECT_EQ(l.size, 1280u + 3 * 64);
}

TEST(DxrLayout, BatchesMergeUnlessPigmentedSmallOrHeavy) {
    EXPECT_TRUE(dxrInstancePerRow(0, 15, 1000));
    EXPECT_FALSE(dxrInstancePerRow(0, 16, 1000));
    EXPECT_FALSE(dxrInstancePerRow(0, 400, 1000));
    EXPECT_TRUE(dxrInstancePerRow(0, 401, 1000));
    EXPECT_TRUE(dxrInstancePerRow(F_PIGMENT, 100, 12));
}

TEST(DxrLayout, MipChainsAverageTheBytesWithClampedEdges) {
    // 5 x 3: levels 5 x 3, 2 x 1, 1 x 1; the 2 x 1 level from columns 0 to 3, rows 0 and 1.
    std::vector<uint8_t> px(5 * 3 * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t((i * 37) % 251);
    std::vector<DxrMipLevel> chain = dxrMipChain(px, 5, 3);
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[1].width, 2);
    EXPECT_EQ(chain[1].height, 1);
    EXPECT_EQ(chain[2].width, 1);
    auto at = [&](int x, int y, int c) { return unsigned(px[size_t((y * 5 + x) * 4 + c)]); };
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(chain[1].pixels[size_t(c)], (at(0, 0, c) + at(1, 0, c) + at(0, 1, c) + at(1, 1, c) + 2) / 4);
        EXPECT_EQ(chain[1].pixels[size_t(4 + c)], (at(2, 0, c) + at(3, 0, c) + at(2, 1, c) + at(3, 1, c) + 2) / 4);
    }
    // 1 x 3: the next level is 1 x 1 from rows 0 and 1, column 0 counted twice.
    std::vector<uint8_t> tall = {10, 20, 30, 40, 11, 21, 31, 41, 200, 200, 200, 200};
    chain = dxrMipChain(tall, 1, 3);
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[1].pixels, (std::vector<uint8_t>{11, 21, 31, 41}));
}

TEST(DxrLayout, TheStaticKeyMixesTheCounts) {
    uint64_t k = dxrStaticKey(3, 5, 7, 2, 1);
    EXPECT_EQ(k, (3u * 7919u) ^ (5u * 1000003u) ^ 7u ^ (2ull << 40) ^ 2654435761ull);
    EXPECT_NE(dxrStaticKey(3, 5, 8, 2, 1), k);
    // The version is sign-extended before it is multiplied.
    EXPECT_EQ(dxrStaticKey(0, 0, 0, 0, 0xFFFFFFFFu), ~0ull * 2654435761ull);
}

TEST(DxrLayout, MaterialsTakeTheRowColourAndAValidTextureOnly) {
    Dxr d;
    d.textureCount = 2;
    d.indexOffset = {0, 36};
    Material m;
    m.base = {0.5f, 0.4f, 0.3f, 1};
    m.texture = 1;
    m.flags = F_ROAD;
    Vec4 row{2, 1, 0.5f, 0.5f};
    RtMaterial r = d.instanceMaterial(m, &row, 1, false, 99);
    EXPECT_EQ(r.base[0], 1.0f);
    EXPECT_EQ(r.base[2], 0.15f);
    EXPECT_EQ(r.base[3], 0.5f);
    EXPECT_EQ(r.texture, 1);
    EXPECT_EQ(uint32_t(r.flags), F_ROAD | F_TEX);
    EXPECT_EQ(r.firstVertex, 99);
    EXPECT_EQ(r.indexOffset, 36);
    // A texture index equal to the texture count is no texture.
    m.texture = 2;
    r = d.instanceMaterial(m, nullptr, 0, true, 5);
    EXPECT_EQ(r.texture, 0);
    EXPECT_EQ(uint32_t(r.flags), F_ROAD);
    EXPECT_EQ(r.skinned, 1);
}

// Each slot's register is its place in its table's range, its binding the layer's rule for its
// view; the tables' ranges follow the slots.
TEST(DxrLayout, TheSlotsTakeTheirBindingsFromTheirPlacesInTheTables) {
    struct Want {
        const char* define;
        int binding;
    };
    const Want want[] = {{"DXR_STATIC_SCENE", 16},     {"DXR_MERGED_VERTICES", 9},   {"DXR_MERGED_INDICES", 10},
                         {"DXR_SKINNED_VERTICES", 11}, {"DXR_STATIC_MATERIALS", 12}, {"DXR_DEPTH_BITS", 21},
                         {"DXR_NORMAL_ROUGH", 22},     {"DXR_MOVING_SCENE", 23},     {"DXR_FRAME_MATERIALS", 16},
                         {"DXR_TRANSFORM_ROWS", 17},   {"DXR_OCCLUSION", 0},         {"DXR_REFLECTION", 1},
                         {"DXR_SKIN_SOURCE", 8},       {"DXR_SKIN_BONES", 9},        {"DXR_SKIN_OUTPUT", 24},
                         {"DXR_CONSTANTS", 8},         {"DXR_SCENE_TEXTURES", 32}};
    std::vector<DxrBinding> bindings = dxrBindings();
    ASSERT_EQ(bindings.size(), std::size(want));
    std::string defines = dxrSlotDefines();
    for (size_t i = 0; i < bindings.size(); ++i) {
        EXPECT_STREQ(bindings[i].define, want[i].define);
        EXPECT_EQ(bindings[i].binding, want[i].binding) << want[i].define;
        std::string line = std::string("#define ") + want[i].define + " " + std::to_string(want[i].binding) + "\n";
        EXPECT_NE(defines.find(line), std::string::npos) << line;
    }
    std::vector<RqRange> trace = dxrTableRanges(kDxrTraceTable), skin = dxrTableRanges(kDxrSkinTable);
    ASSERT_EQ(trace.size(), 2u);
    ASSERT_EQ(skin.size(), 2u);
    EXPECT_TRUE(!trace[0].uav && trace[0].count == 10 && trace[1].uav && trace[1].count == 2);
    EXPECT_TRUE(!skin[0].uav && skin[0].count == 2 && skin[1].uav && skin[1].count == 1);
    EXPECT_EQ(dxrSlotIndex(1, kSlotSkinOutput), 30u);
}

TEST(DxrLayout, StatusTexts) {
    EXPECT_EQ(dxrStatistics("DXR 1.1 on llvmpipe - 3 static (1 instances) + 0 moving objects", 4, 2, 7, 1, 0.126f, 2.5f),
              "DXR 1.1 on llvmpipe - 4 static (2 instances) + 7 moving objects, 1 skinned, build 0.13 ms, trace 2.50 ms");
    EXPECT_EQ(dxrStatistics("DXR 1.1 on x", 0, 0, 0, 0, 0, 0),
              "DXR 1.1 on x - 0 static (0 instances) + 0 moving objects, 0 skinned, build 0.00 ms, trace 0.00 ms");
    EXPECT_EQ(dxrAdapterStatus("llvmpipe (LLVM 15.0.6, 256 bits)"), "DXR 1.1 on llvmpipe (LLVM 15.0.6, 256 bits)");
    // A description past 127 bytes is cut, never inside a character.
    std::string longName = std::string(126, 'a') + "\xc3\xa9" + "bc";
    EXPECT_EQ(dxrAdapterStatus(longName), "DXR 1.1 on " + std::string(126, 'a'));
}
