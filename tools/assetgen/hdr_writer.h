// Radiance HDR writer: LF-only header, "-Y h +X w", every scanline new-style run-length encoded.
#pragma once

#include <cstdint>
#include <vector>

// rgb holds width * height * 3 linear floats, the first row at the top.
std::vector<uint8_t> writeHdr(int width, int height, const std::vector<float>& rgb);
// One pixel as RGBE with the mantissas rounded to nearest.
void toRgbe(float r, float g, float b, uint8_t out[4]);
