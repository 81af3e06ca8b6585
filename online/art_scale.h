// A downloaded picture brought down to the size the screens can show of it: the pixels of a
// 4096-pixel key art cost 64 MiB, of which a card or the details' picture side shows a
// fraction.
#pragma once
#include <cstdint>
#include <vector>

// Scales the RGBA picture (width x height, rows top to bottom) down, keeping its aspect, to
// the smallest size that still covers boxW x boxH, when it is larger than that; each new
// pixel is the area average of the pixels it covers, weighted by their alpha so that
// transparent pixels lend no colour. A picture that already fits is left as it is.
void shrinkToCover(std::vector<uint8_t>& rgba, int& width, int& height, int boxW, int boxH);
