// The ghost files: the best Time Attack lap of each built-in track, "ghost<track>.txt" in the
// profiles folder. Line 1: the lap time and the sample count; then one line per sample, ten floats
// in printf's %g form and the flags (1 airborne + 2 bypassing a loop). Lines end in CR LF; any
// whitespace between values is read.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "race/race_records.h"

// A ghost file bigger than this is refused unread: a lap that long is not a lap.
inline constexpr size_t kGhostFileMaxBytes = 32u << 20;

std::string ghostFilePath(const std::string& folder, int track);
std::string ghostFileText(float bestTime, const std::vector<GhostSample>& samples);
// Reads the lap time and then up to the promised number of samples, stopping at the first value
// that cannot be read; a sample counts only when all eleven values were read. False (nothing read)
// when the first line is unreadable.
bool parseGhostFile(std::string_view text, float& bestTime, std::vector<GhostSample>& samples);
