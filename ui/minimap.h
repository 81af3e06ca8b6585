// The race HUD's minimap outline, rebuilt after every track build.
#pragma once
#include <vector>

struct MinimapPoint {
    float x = 0, z = 0;  // 0..1 across the larger side of the track's bounding box
};
extern std::vector<MinimapPoint> minimapOutline;

// Every 16th centre-line sample of the built track (200 points), moved to the bounding box's
// corner and scaled by 1 / its larger side.
void buildMinimap();
