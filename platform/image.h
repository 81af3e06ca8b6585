// Picture decoding (JPEG and PNG, the formats the game uses) into 8-bit RGBA. The bytes may
// come from the network, so the size is checked from the header before anything is allocated.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {
inline constexpr int kMaxImageSide = 4096;  // larger pictures are refused

// pixels: width * height * 4 bytes, R G B A (straight alpha), rows top to bottom, no gap
// between rows. On false err says why, and pixels, width and height are not to be relied on.
bool decodeImage(std::string_view bytes, std::vector<uint8_t>& pixels, int& width, int& height,
                 std::string& err);
}  // namespace plat
