// Deterministic hashing and value noise for the procedural generators (no shared random state).
#pragma once

#include <cstdint>

uint32_t hash32(uint32_t a, uint32_t b = 0, uint32_t c = 0);
// Uniform in [0, 1) from a hash of the three keys.
float hashUnit(uint32_t a, uint32_t b = 0, uint32_t c = 0);
// Periodic 1-D value noise in [-1, 1]: `cells` lattice values around one period, x in periods.
float periodicNoise(float x, int cells, uint32_t seed);
// 2-D value noise in [-1, 1], smooth (cubic fade).
float valueNoise(float x, float y, uint32_t seed);
// Sum of octaves of valueNoise, roughly in [-1, 1].
float fbm(float x, float y, int octaves, uint32_t seed);
float smoothstep(float e0, float e1, float x);
