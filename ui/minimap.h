// The race HUD's minimap: the outline kept for the track just built, and the round,
// heading-up map drawn from the centre line every frame.
#pragma once
#include <vector>

struct MinimapPoint {
    float x = 0, z = 0;  // 0..1 across the larger side of the track's bounding box
};
extern std::vector<MinimapPoint> minimapOutline;

// Every 16th centre-line sample of the built track (200 points), moved to the bounding box's
// corner and scaled by 1 / its larger side.
void buildMinimap();

// The map of the 430 m round the player, centred at (cx, cy) with radius R in pixels: the
// road, the start line, the loops, the other riders, the lap ring, north, the player's arrow
// and the track's name under it.
void drawMinimap(float cx, float cy, float R);
