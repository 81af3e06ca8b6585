// Key art for the loading and update screens, 1920 x 1080: a rider at speed on a snowy pass,
// under the day sky or the night city's sky. The subject sits centre-right, the top right stays
// calm for the logo and the lower part darkens for the status text.
#pragma once

#include "tools/assetgen/raster2d.h"

constexpr int kKeyArtWidth = 1920, kKeyArtHeight = 1080;
Canvas paintKeyArt(bool night, int width = kKeyArtWidth, int height = kKeyArtHeight, int threads = 1);
