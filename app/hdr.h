// Radiance HDR sky images (RGBE pixels, run-length-encoded or flat scanlines) decoded into
// linear float RGB. Only what the embedded skies need: the header is skipped, the resolution
// line read (height first, then width; orientation signs not interpreted: rows stay in file
// order), old-style run-length encoding is not recognised.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

// Limits on what a file may claim before anything is allocated: generous next to the
// 4096 x 2048 skies (the pixel cap is four of them, about 400 MB of floats).
inline constexpr int kMaxHdrSide = 16384;
inline constexpr int64_t kMaxHdrPixels = int64_t{1} << 25;

// rgb: width * height * 3 floats, pixel (x, y) at (y * width + x) * 3. On false (unknown
// name, missing asset, damaged data) width and height are 0 and rgb is empty.
bool loadHdr(std::string_view path, int& width, int& height, std::vector<float>& rgb);
bool decodeHdr(std::string_view bytes, int& width, int& height, std::vector<float>& rgb);

// The bytes up to the next line feed (or the end), moving cursor past the line feed. A
// carriage return stays part of the line.
std::string_view hdrReadLine(std::string_view& cursor);
