#include "ui/minimap.h"

#include <algorithm>

#include "race/track.h"

std::vector<MinimapPoint> minimapOutline;

void buildMinimap() {
    float minX = track.x[0], maxX = track.x[0], minZ = track.z[0], maxZ = track.z[0];
    for (int i = 1; i < kTrackSamples; ++i) {
        minX = std::min(minX, track.x[i]);
        maxX = std::max(maxX, track.x[i]);
        minZ = std::min(minZ, track.z[i]);
        maxZ = std::max(maxZ, track.z[i]);
    }
    float side = std::max(maxX - minX, maxZ - minZ);
    float scale = side > 0 ? 1.0f / side : 0.0f;  // a track of one point draws as a dot
    minimapOutline.clear();
    for (int i = 0; i < kTrackSamples; i += 16)
        minimapOutline.push_back({(track.x[i] - minX) * scale, (track.z[i] - minZ) * scale});
}
