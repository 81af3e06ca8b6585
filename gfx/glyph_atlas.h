// The glyph atlas painted on the CPU: one 8-bit coverage image holding the four text sizes
// and the white block the solid shapes sample.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/gfx.h"

// Paints every size slot of fontPx (codes 32..127, 127 as a middle dot) into a zeroed
// kAtlasW x kAtlasH buffer and fills the glyph tables. False with err when no font opens;
// the buffer then holds only the white block.
bool paintGlyphAtlas(std::vector<uint8_t>& atlas, Glyph (&glyphs)[4][128], const float (&fontPx)[4],
                     std::string& family, std::string& err);

// The atlas slot serving a text size, and the scale applied to it.
int textSlot(const float (&fontPx)[4], float px, float& scale);
