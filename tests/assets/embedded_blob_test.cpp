// This binary links a blob built by the program's own embedding rule from small fixture
// files (assets/CMakeLists.txt), so the layout the self-update relies on and the look-up
// are checked on real embedded bytes.
#include "app/assets.h"
#include "app/hdr.h"
#include "platform/files.h"
#include "platform/folders.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
std::string fixture(std::string_view name) {
    std::string bytes;
    plat::readFile(std::string(KV_ASSET_FIXTURES) + "/" + std::string(name), bytes);
    return bytes;
}
std::string_view viewText(AssetView v) { return {reinterpret_cast<const char*>(v.data), v.size}; }
}  // namespace

TEST(EmbeddedBlob, EachIdHoldsItsFileAndMissingOrEmptyFilesAreAbsent) {
    for (int row = 0; row < kAssetCount; ++row) {
        SCOPED_TRACE(embeddedAssets[row]);
        const std::string want = fixture(embeddedAssets[row]);
        const AssetView v = loadRcdata(kFirstAssetId + row);
        if (want.empty()) {
            EXPECT_EQ(v.data, nullptr);
            EXPECT_EQ(v.size, 0u);
        } else {
            ASSERT_NE(v.data, nullptr);
            EXPECT_EQ(viewText(v), want);
        }
    }
    // The fixture set leaves one file out and one empty, so both forms of absence are here.
    EXPECT_EQ(loadRcdata(106).data, nullptr);
    EXPECT_EQ(loadRcdata(108).data, nullptr);
    EXPECT_EQ(loadRcdata(100).data, nullptr);
    EXPECT_EQ(loadRcdata(110).data, nullptr);
}

TEST(EmbeddedBlob, FilesAreContiguousInIdOrderAndTheBlockSpansThemAll) {
    const AssetView block = embeddedAssetBlock();
    ASSERT_NE(block.data, nullptr);
    const uint8_t* next = block.data;
    uint32_t total = 0;
    for (int id = kFirstAssetId; id < kFirstAssetId + kAssetCount; ++id) {
        const AssetView v = loadRcdata(id);
        if (!v.data) continue;
        EXPECT_EQ(v.data, next) << "asset " << id << " does not follow the one before it";
        next = v.data + v.size;
        total += v.size;
    }
    EXPECT_EQ(block.size, total);
    EXPECT_EQ(block.data + block.size, next);
    EXPECT_EQ(block.data, loadRcdata(101).data);
    // The same stretch, byte for byte, is one piece of the program file.
    std::string program;
    ASSERT_TRUE(plat::readFile(plat::executablePath(), program));
    EXPECT_NE(program.find(std::string_view(reinterpret_cast<const char*>(block.data), block.size)), std::string::npos);
}

TEST(EmbeddedBlob, LookUpUsesOnlyTheExactFileName) {
    const AssetView summit = loadRcdata(105);
    ASSERT_NE(summit.data, nullptr);
    struct Case {
        const char* path;
        bool found;
    };
    const Case cases[] = {
        {"C:\\Games\\Kestrelvox\\assets\\summit.glb", true},
        {"/opt/kestrelvox/assets/summit.glb", true},
        {"mixed/folder\\summit.glb", true},
        {"summit.glb", true},
        {"Summit.glb", false},
        {"summit.GLB", false},
        {"assets/summit.glb/", false},
        {"assets\\summit.glb\\", false},
        {"summit.glb ", false},
        {"xsummit.glb", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const AssetView v = findEmbeddedAsset(c.path);
        EXPECT_EQ(v.data, c.found ? summit.data : nullptr);
        EXPECT_EQ(v.size, c.found ? summit.size : 0u);
    }
}

TEST(EmbeddedBlob, ReadAssetCopiesTheBytesOrGivesEmpty) {
    EXPECT_EQ(readAsset("assets/logo.png"), fixture("logo.png"));
    EXPECT_EQ(readAsset("assets/alps_field_4k.hdr"), fixture("alps_field_4k.hdr"));
    EXPECT_EQ(readAsset("assets/winter.glb"), "");         // not built in
    EXPECT_EQ(readAsset("assets/keyart_night.jpg"), "");   // built in, but empty
    EXPECT_EQ(readAsset("assets/nothing.png"), "");
}

TEST(EmbeddedBlob, LoadHdrDecodesTheEmbeddedSky) {
    // The fixture sky: two flat pixels "ABCD" and "EFGH" (R, G, B, exponent).
    int w = 0, h = 0;
    std::vector<float> rgb;
    ASSERT_TRUE(loadHdr("C:\\Kestrelvox\\assets\\alps_field_4k.hdr", w, h, rgb));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    const float a = std::ldexp(1.0f, 'D' - 136), b = std::ldexp(1.0f, 'H' - 136);
    EXPECT_EQ(rgb, (std::vector<float>{'A' * a, 'B' * a, 'C' * a, 'E' * b, 'F' * b, 'G' * b}));
    EXPECT_FALSE(loadHdr("assets/winter.glb", w, h, rgb));       // not built in
    EXPECT_FALSE(loadHdr("assets/logo.png", w, h, rgb));         // not an HDR
    EXPECT_FALSE(loadHdr("assets/Alps_field_4k.hdr", w, h, rgb));
}
