// Falling snow: every flake is a pure function of its number, the race clock and the eye, so
// nothing is stored and the box of flakes stays centred on the camera wherever it goes.
#pragma once
#include <cstdint>
#include <vector>

#include "app/math.h"
#include "gfx/records/shader_interface.h"

uint32_t flakeHash(uint32_t w);  // a 24-bit value
// Appends this frame's flakes (light snow for weather 0, a blizzard otherwise) to parts.
void addSnowfall(std::vector<Part>& parts, const Vec3& eye, float now, uint8_t weather);
