// Fixed-function state as plain records, made once at start-up and applied per pass. GL has
// no state objects, so each record is what one Direct3D-style state object would hold.
#pragma once
#include <cstdint>

struct RasterState {
    uint8_t cullBack = 0;
    uint8_t depthClip = 1;
    uint8_t multisample = 0;
    float depthBias = 0, biasClamp = 0, slopeBias = 0;
};

struct DepthState {
    uint8_t test = 0;
    uint32_t func = 0;  // GL comparison
    uint8_t write = 0;
};

struct BlendState {
    uint8_t enable = 0;
    uint32_t srcColor = 0, dstColor = 0, srcAlpha = 0, dstAlpha = 0;  // GL factors
};

void applyRaster(const RasterState& s);
void applyDepth(const DepthState& s);
void applyBlend(const BlendState& s);
