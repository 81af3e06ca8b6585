// A small stroke alphabet (capitals, digits shown elsewhere as segments, "/" and "?") shared by
// the logo painter and the modelled display and item marks. Glyph space: x 0..0.6, y 0..1 up.
#pragma once

#include <array>
#include <vector>

using Stroke = std::vector<std::array<float, 2>>;

// Polylines of one glyph; empty for characters the alphabet lacks.
const std::vector<Stroke>& glyphStrokes(char c);
