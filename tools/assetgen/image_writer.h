// Baseline JPEG and 8-bit RGBA PNG encoding of 8-bit pixel buffers held in memory.
#pragma once

#include <cstdint>
#include <vector>

std::vector<uint8_t> encodeJpeg(int width, int height, const std::vector<uint8_t>& rgb, int quality);
std::vector<uint8_t> encodePng(int width, int height, const std::vector<uint8_t>& rgba);
