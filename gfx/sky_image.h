// Turns a decoded sky panorama (equirectangular, linear RGB floats, row 0 at the zenith) into
// what the sky pass and the ambient light need: half-float texels with a sky mask in alpha,
// the sun found in the photo and nine irradiance coefficients. No GPU work happens here, so
// the processing can be tested on small synthetic panoramas; the renderer's sky upload takes
// a SkyImage as it is.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/math.h"

// The result of processing one panorama. The fields carry the names of the renderer fields
// they end up in (skyMips, sunDir, sunColor, sh, envIntensity); skyTexels is the data of the
// sky texture's top level. The upload creates a width x height RGBA16F texture with skyMips
// levels, copies skyTexels into level 0 (row pitch width * 8 bytes) and lets the GPU
// generate the rest of the chain.
struct SkyImage {
    int width = 0;
    int height = 0;
    std::vector<uint16_t> skyTexels;  // width * height * 4 halves: R, G, B, sky mask
    int skyMips = 1;                  // 1 + floor(log2(max(width, height)))
    Vec3 sunDir{0, 1, 0};             // unit, towards the sun, in world space
    Vec3 sunColor{1, 1, 1};
    Vec3 sh[9];                       // irradiance / pi, in the shaders' basis order
    float envIntensity = 1;
};

// The one failure text of reading a sky, whatever file was asked for.
inline constexpr const char* kSkyReadError = "could not read the sky image (assets\\alps_field_4k.hdr)";

// Luminance used throughout the sky processing.
inline float skyLum(float r, float g, float b) { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }

// 32-bit float to half by truncation: too small (and denormal) values become a signed zero,
// 65536 and above (infinities and NaNs too) the largest finite half with its sign.
uint16_t floatToHalf(float f);

// Number of levels of a full mip chain for a width x height texture.
int skyMipCount(int width, int height);

// Median brightness of the band 20 to 35 degrees above the horizon (one pixel in 32).
float skyReferenceBrightness(int width, int height, const float* rgb);
// Per column, the first row of the photographed terrain, or the horizon row where the scan
// between 30 degrees from the zenith and 2 degrees below the horizon finds none.
std::vector<int> skyRidgeRows(int width, int height, const float* rgb, float reference);
// The 31-column median of the ridge rows, wrapping round the image's left and right edges.
std::vector<int> smoothRidge(const std::vector<int>& ridge);

// World direction of a panorama direction at polar angle theta from straight up and azimuth
// phi, with the sky turned by hdriYaw about the vertical axis.
Vec3 skyDirection(float theta, float phi, float hdriYaw);

// Reads the embedded panorama named by the path's file name and processes it with the sky
// turned by hdriYaw; false with kSkyReadError when it cannot be read. Needs no renderer.
bool readSky(const std::string& path, float hdriYaw, SkyImage& sky, std::string& error);

// Processes a width x height panorama of width * height * 3 floats. False with kSkyReadError
// (and out untouched) when the sizes are not positive or do not match the data.
bool processSky(int width, int height, const std::vector<float>& rgb, float hdriYaw, SkyImage& out,
                std::string& err);
