// custom_track.txt: the player's control points, one "x z" line each, lines ending in
// CR LF, each value in printf's %g form (6 significant digits, whole numbers bare).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "race/track_spline.h"

// A custom track file is one short line per control point, some tens of them; a file larger
// than this is not a track the editor made and is read as a damaged one.
inline constexpr size_t kCustomTrackMaxBytes = 1u << 20;

// The file's full path inside folder (the track folder, with no trailing separator).
std::string customTrackPath(const std::string& folder);

// The bytes of the file for points.
std::string customTrackText(const std::vector<GroundPoint>& points);
// Appends to out every (x, z) pair read from text, stopping at the end or at the first
// text that is not a finite number; a trailing lone value is dropped.
void parseCustomTrack(std::string_view text, std::vector<GroundPoint>& out);

// Writes customPoints to the file, replacing it in one step so a failed or interrupted
// save leaves the old file whole. False and a message when the file could not be written.
bool saveCustomTrack(const std::string& folder, std::string& err);
// Empties customPoints, then fills it from the file; a missing, unreadable or oversized file
// leaves it empty.
void loadCustomTrack(const std::string& folder);
