// One view of a far card as the atlas holds it: boxed down from the view as drawn, every mip
// level made with the coverage in mind. Colour (sRGB) and coverage; the shape (normal, depth)
// and look (roughness, foliage). Pixels RGBA8, rows top to bottom.
#pragma once
#include <cstdint>
#include <vector>

struct CardLevel {
    int width = 0, height = 0;
    std::vector<uint8_t> colour, shape, look;
};

struct CardPicture {
    std::vector<CardLevel> levels;  // full size first, down to 1 x 1
};

// One level of a coverage alone (a byte a pixel).
struct CoverageLevel {
    int width = 0, height = 0;
    std::vector<uint8_t> cover;
};

// From a view drawn at scale times the card's size (width and height multiples of scale).
// Colours, shapes and looks are averaged over the covered pixels only (colour in linear
// light), and carried out into the uncovered pixels round them, so filtering at an edge never
// reads the empty background; each level's coverage in the colour is raised so that as much of
// it passes the half-way cut as of the full-size picture, so a far card does not thin out.
CardPicture cardPicture(const std::vector<uint8_t>& colour, const std::vector<uint8_t>& shape,
                        const std::vector<uint8_t>& look, int width, int height, int scale);
// The same levels of one channel of an RGBA8 view taken as a coverage (raised alike), for the
// views that keep nothing else.
std::vector<CoverageLevel> coveragePicture(const std::vector<uint8_t>& rgba, int channel, int width, int height,
                                           int scale);
