// Screenshots as 24-bit uncompressed bottom-up BMP files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The whole file for an RGBA8 image whose rows run top to bottom, `pitch` bytes apart:
// 14-byte file header, 40-byte information header, then blue-green-red rows from the bottom
// row up, each padded with zeros to a multiple of 4 bytes. Alpha is dropped.
std::string encodeBmp(const uint8_t* rgba, int width, int height, size_t pitch);
