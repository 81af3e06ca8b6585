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
// text that is not a finite number; a trailing lone value is dropped. True when the whole
// text was pairs of numbers; false otherwise, with the line where reading stopped (from 1).
bool parseCustomTrack(std::string_view text, std::vector<GroundPoint>& out, size_t* stopLine = nullptr);

// Why the player's stored track could not be read whole at start-up; empty when it was read or
// there is none. While it is set the file is kept as it is: only a save the player asks for
// writes it again, and a successful one clears it.
extern std::string unreadTrackReason;

// Writes customPoints to the file, replacing it in one step so a failed or interrupted
// save leaves the old file whole. False and a message when the file could not be written.
bool saveCustomTrack(const std::string& folder, std::string& err);
// Empties customPoints, then fills it from the file. True when the file was read whole or is
// not there; false, with why, when a file is there that could not be read whole (not a regular
// file, over the size limit, or not pairs of numbers to its end): the points before the
// damage remain.
bool loadCustomTrack(const std::string& folder, std::string& why);
// Start-up's read of the player's track: the track folder's file, and when that gives no points
// the older product's (legacyFolder, which may be empty). Sets unreadTrackReason from the track
// folder's file and returns it.
std::string loadPlayerTrack(const std::string& folder, const std::string& legacyFolder);
