// kv_app_tests links no embedded data, as every binary but the game itself: each asset must
// then read as absent rather than fail. Look-up on real embedded bytes: tests/assets.
#include "app/assets.h"

#include <gtest/gtest.h>

TEST(Assets, WithoutEmbeddedDataEveryAssetIsAbsent) {
    for (int row = 0; row < kAssetCount; ++row) {
        const AssetView v = findEmbeddedAsset(std::string("assets/") + std::string(embeddedAssets[row]));
        EXPECT_EQ(v.data, nullptr);
        EXPECT_EQ(v.size, 0u);
        EXPECT_EQ(loadRcdata(kFirstAssetId + row).data, nullptr);
    }
    EXPECT_EQ(readAsset("summit.glb"), "");
    EXPECT_EQ(embeddedAssetBlock().data, nullptr);
    EXPECT_EQ(embeddedAssetBlock().size, 0u);
}

TEST(Assets, BadNameChar) {
    struct Case {
        std::string name;
        int want;
    };
    const Case cases[] = {
        {"abc def", 3},
        {"Rider_07-X", -1},
        {"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_-", -1},
        {"\xc3\xa9mile", 0},  // non-ASCII first byte
        {"", -1},
        {"ab.", 2},
        {std::string("ab\0c", 4), 2},
        {"a/b", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(badNameChar(c.name), c.want);
    }
}
