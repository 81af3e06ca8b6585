// The game's data files (sky images, models, key art, logo) are built into the executable;
// nothing is read from the disk. A path is reduced to its file name and looked up in a
// fixed table of nine names; row i holds the data with id 101 + i.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kFirstAssetId = 101;
inline constexpr int kAssetCount = 9;

// The order is the embedding order and must not change: ids, the data layout in the
// program file and the self-update's reuse of that stretch all follow it.
inline constexpr std::string_view embeddedAssets[kAssetCount] = {
    "alps_field_4k.hdr", "spruit_sunrise_4k.hdr", "shanghai_bund_4k.hdr",
    "dazo-summit.glb",   "summit.glb",            "winter.glb",
    "keyart_day.jpg",    "keyart_night.jpg",      "logo.png",
};

// Read-only bytes inside the loaded program; valid for the whole run, never freed.
// Missing data is {nullptr, 0}. The bytes have no particular alignment.
struct AssetView {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

AssetView loadRcdata(int id);  // id 101..109; anything else, or data not built in: null view
// path is UTF-8; only the part after the last '\\' or '/' counts, compared exactly
// (case-sensitive). No match: null view.
AssetView findEmbeddedAsset(std::string_view path);
// A copy of the asset's bytes; empty when there is no match or the asset is missing or empty.
std::string readAsset(std::string_view path);
// The whole embedded stretch, from the first byte of asset 101 to the last byte of 109, as
// laid out contiguously in the program file; null view when nothing is built in.
AssetView embeddedAssetBlock();

// A JPEG or PNG as width * height * 4 bytes of RGBA, rows top to bottom; either side above
// 4096 fails. On false the outputs are not to be relied on.
bool decodeImage(std::string_view bytes, std::vector<uint8_t>& pixels, int& width, int& height);

// Index of the first byte of name outside [0-9A-Za-z_-], or -1 when there is none (also
// for an empty name).
int badNameChar(std::string_view name);
