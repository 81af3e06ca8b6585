#include "app/assets.h"

#include "platform/image.h"

// The embedded data comes from an assembled object (assets/embed_assets.cmake) that only the
// game itself links. The references are weak, so every other binary that links this library
// (the tests above all) sees no assets instead of failing to link or carrying ~100 MB.
//   kv_asset_block .. kv_asset_block_end: the nine files back to back, in id order
//   kv_asset_table: nine {offset from kv_asset_block, size} pairs of 32-bit values
extern "C" {
extern const uint8_t kv_asset_block[] __attribute__((weak));
extern const uint8_t kv_asset_block_end[] __attribute__((weak));
extern const uint32_t kv_asset_table[] __attribute__((weak));
}

AssetView loadRcdata(int id) {
    const int row = id - kFirstAssetId;
    if (row < 0 || row >= kAssetCount || !kv_asset_table || !kv_asset_block) return {};
    const uint32_t offset = kv_asset_table[row * 2];
    const uint32_t size = kv_asset_table[row * 2 + 1];
    if (size == 0) return {};
    return {kv_asset_block + offset, size};
}

AssetView findEmbeddedAsset(std::string_view path) {
    const size_t cut = path.find_last_of("\\/");
    const std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
    for (int row = 0; row < kAssetCount; ++row) {
        if (name == embeddedAssets[row]) return loadRcdata(kFirstAssetId + row);
    }
    return {};
}

std::string readAsset(std::string_view path) {
    const AssetView v = findEmbeddedAsset(path);
    if (!v.data) return {};
    return std::string(reinterpret_cast<const char*>(v.data), v.size);
}

AssetView embeddedAssetBlock() {
    const auto begin = reinterpret_cast<uintptr_t>(kv_asset_block);
    const auto end = reinterpret_cast<uintptr_t>(kv_asset_block_end);
    if (begin == 0 || end <= begin) return {};
    return {kv_asset_block, static_cast<uint32_t>(end - begin)};
}

bool decodeImage(std::string_view bytes, std::vector<uint8_t>& pixels, int& width, int& height) {
    std::string err;
    return plat::decodeImage(bytes, pixels, width, height, err);
}

int badNameChar(std::string_view name) {
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        c == '_' || c == '-';
        if (!ok) return static_cast<int>(i);
    }
    return -1;
}
