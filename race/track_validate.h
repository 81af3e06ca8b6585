// Whether a drawn layout may be raced: enough points, a sensible length, no corner too
// tight to ride and no place where the road crosses or touches itself.
#pragma once
#include <string>
#include <vector>

#include "race/track_spline.h"

// True with an empty message when points may be raced; otherwise false and the message of
// the first rule that fails, in the order: point count, length, corners, crossings.
bool validateTrack(const std::vector<GroundPoint>& points, std::string& message);
// The same for customPoints (the editor, the quick-race screen and buildTrack ask this).
bool validateTrack(std::string& message);
