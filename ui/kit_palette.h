// The fifteen kit colours of every colour row, left to right, 0xRRGGBB.
#pragma once
#include <cstdint>

inline constexpr int kKitPaletteSize = 15;
inline constexpr uint32_t kitPalette[kKitPaletteSize] = {0xD8102A, 0xFF7A00, 0xFFC400, 0x27B85A, 0x14A3A3,
                                                         0x1F8FFF, 0x2340C8, 0x8F5BFF, 0xFF3D9A, 0xF2EFE9,
                                                         0xC9CCD2, 0x6B6E75, 0x151216, 0x5A3A22, 0x0B5D3B};
