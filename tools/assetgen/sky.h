// The three equirectangular sky panoramas: a clear-sky model (Perez luminance distribution with
// turbidity) with a sun disc, mountain ridges and ground for the day and the sunrise, and a city
// skyline with moon and stars for the night.
#pragma once

#include "app/math.h"

#include <cstdint>
#include <vector>

enum class SkyKind { Day, Sunrise, Night };

struct SkyPanorama {
    int width = 0, height = 0;
    std::vector<float> rgb;  // linear, row 0 at the zenith
};

// Image-frame direction of a panorama pixel position (u, v in [0, 1]).
Vec3 panoramaDirection(float u, float v);
// Where the brightest light of the sky sits: the centre of a 16 x 16 block, as (u, v).
void skyLightPosition(SkyKind kind, float& u, float& v);
// Elevation in radians of the terrain's top edge at azimuth u (0 for the night city's water).
float skyRidgeElevation(SkyKind kind, float u);
// Radiance seen along an image-frame direction; `terrain` tells whether it hit ground or ridge.
// pixelAngle widens the sun disc so it never falls between samples.
Vec3 skyRadiance(SkyKind kind, const Vec3& dir, float pixelAngle, bool* terrain = nullptr);
// The whole panorama, with its colours kept apart the way the ridge mask separates them.
// Rendered over `threads` threads; the result does not depend on their number.
SkyPanorama renderSky(SkyKind kind, int width, int height, int threads = 1);
// The reference brightness the renderer takes from rows 55 to 70 degrees from the zenith.
float panoramaReferenceBrightness(const SkyPanorama& img);
inline float luminance(float r, float g, float b) { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }
