// The scenery's textures as pixels, before the upload: the scenery build uploads them in
// this order (uploadSceneryTextures). Exposed so they can be looked at outside a build.
#pragma once
#include <vector>

#include "world/kit/texture_kit.h"

inline constexpr const char* kSceneryTextureNames[13] = {
    "road",    "plain_white", "snowfield", "shoulder_snow", "kerb",         "chevron",     "hazard_stripes",
    "banner",  "chequer",     "concrete",  "kestrel_board", "loop_warning", "jump_warning"};

// Paints all thirteen on `threads` workers (0: one per hardware thread); the same pixels
// for every count.
std::vector<Image> paintSceneryTextures(int threads);
