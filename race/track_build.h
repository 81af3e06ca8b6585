// Turning a loop of control points into the built track: the equally spaced centre line,
// then loops, jumps, boost pads, nitro orbs and item rows on the straightest stretches.
#pragma once
#include <vector>

#include "race/track.h"

// A 240 m stretch of road and the largest curvature sampled in it.
struct StraightWindow {
    float position = 0;  // centre-line distance of the window's start
    float score = 0;
};

// A placed feature and how much road it needs kept clear behind and ahead of it.
struct FeatureClearance {
    float position = 0, before = 0, after = 0;
};

// Rebuilds track from trackControlPoints(kind) (kind 1 is built and stored as 0). Draws the
// single pads' lanes, the orbs and the item rows from the shared random engine. Trusts its
// input: a custom layout is validated by the caller first.
void buildTrackLayout(int kind);

// Walks the windows (sorted straightest first) and takes up to maxCount spots, each window
// start + offset, at least minFromLine from the start line and clear of every feature in
// clearances; appends one clearance per spot. Returns the spots ascending.
std::vector<float> pickFeatureSpots(const std::vector<StraightWindow>& windows,
                                    std::vector<FeatureClearance>& clearances, int maxCount,
                                    float minFromLine, float offset, float before, float after);
