// Frames the drawing tests compare: the swap chain's picture after a render, and the two
// measures they hold pictures to (how much they differ on the whole, and whether anything the
// one shows is missing from the other).
#pragma once
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gfx/gfx.h"
#include "platform/sdl/gl.h"

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    int at(int x, int y, int c) const { return rgba[(size_t(y) * size_t(width) + size_t(x)) * 4 + size_t(c)]; }
};

// The frame the last render drew, read before the present.
inline Picture renderedPicture(const Gfx& g) {
    Picture p;
    p.width = g.swapChain.width;
    p.height = g.swapChain.height;
    p.rgba.resize(size_t(p.width) * size_t(p.height) * 4);
    glGetTextureImage(g.swapChain.rgbaView, 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(p.rgba.size()), p.rgba.data());
    return p;
}

// Whether any channel of a pixel differs between two pictures by more than by.
inline bool pixelsDiffer(const Picture& a, const Picture& b, int x, int y, int by) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(a.at(x, y, c) - b.at(x, y, c)) > by) return true;
    return false;
}

// The pixels of a width x height picture whose whole 3 x 3 neighbourhood holds `hit`: so an
// edge moved by a pixel is let through and an object of three pixels across is not.
template <class Hit>
int blocksWhere(int width, int height, Hit hit) {
    int blocks = 0;
    for (int y = 1; y + 1 < height; ++y)
        for (int x = 1; x + 1 < width; ++x) {
            bool all = true;
            for (int dy = -1; dy <= 1 && all; ++dy)
                for (int dx = -1; dx <= 1 && all; ++dx) all = hit(x + dx, y + dy);
            blocks += all;
        }
    return blocks;
}

// Where the two pictures differ by more than a shading change would (any channel off by more
// than 48), in blocks: a missing object of three pixels across counts.
inline int missingBlocks(const Picture& a, const Picture& b) {
    return blocksWhere(a.width, a.height, [&](int x, int y) { return pixelsDiffer(a, b, x, y, 48); });
}

inline double meanAbsoluteDifference(const Picture& a, const Picture& b) {
    double sum = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int c = 0; c < 3; ++c) sum += std::abs(a.at(x, y, c) - b.at(x, y, c));
    return sum / (double(a.width) * double(a.height) * 3.0);
}
