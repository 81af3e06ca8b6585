/*
 * Converts control points to text and back, and moves them between customPoints and the player's
 * file. Saving formats the points and replaces the file; loading reads the bytes and parses them
 * straight into customPoints. loadPlayerTrack runs the load for the track folder first, then the
 * legacy folder, and records only the first one's failure in unreadTrackReason.
 */
#include "race/track_file.h"

#include <algorithm>

#include "platform/files.h"
#include "race/number_text.h"

std::string customTrackPath(const std::string& folder) { return folder + "/custom_track.txt"; }

std::string customTrackText(const std::vector<GroundPoint>& points) {
    std::string out;
    out.reserve(points.size() * 16);
    for (const GroundPoint& p : points) {
        appendNumber(out, p.x);
        out += ' ';
        appendNumber(out, p.z);
        out += "\r\n";
    }
    return out;
}

bool parseCustomTrack(std::string_view text, std::vector<GroundPoint>& out, size_t* stopLine) {
    size_t pos = 0;
    for (;;) {
        GroundPoint p;
        size_t start = pos;
        if (!readNumber(text, pos, p.x) || !readNumber(text, pos, p.z)) {
            size_t rest = text.find_first_not_of(" \t\r\n\v\f", start);
            if (rest == std::string_view::npos) return true;
            if (stopLine) *stopLine = size_t(std::count(text.begin(), text.begin() + std::ptrdiff_t(rest), '\n')) + 1;
            return false;
        }
        out.push_back(p);
    }
}

std::string unreadTrackReason;

bool saveCustomTrack(const std::string& folder, std::string& err) {
    if (!plat::writeFileAtomic(customTrackPath(folder), customTrackText(customPoints), err)) return false;
    unreadTrackReason.clear();
    return true;
}

bool loadCustomTrack(const std::string& folder, std::string& why) {
    // Cleared before the read, so a missing or refused file leaves no points from an earlier load.
    customPoints.clear();
    std::string bytes;
    switch (plat::readStoredFile(customTrackPath(folder), bytes, kCustomTrackMaxBytes)) {
    case plat::FileRead::Missing: return true;
    case plat::FileRead::Refused: why = "it is not a track file of 1 MiB or less"; return false;
    case plat::FileRead::Read: break;
    }
    size_t line = 0;
    if (parseCustomTrack(bytes, customPoints, &line)) return true;
    why = "line " + std::to_string(line) + " is not a pair of numbers";
    return false;
}

std::string loadPlayerTrack(const std::string& folder, const std::string& legacyFolder) {
    std::string why;
    unreadTrackReason = loadCustomTrack(folder, why) ? std::string() : why;
    // A damaged file that still gave some points keeps them, and the legacy file is not read. A
    // failure here changes only why, not the stored reason.
    if (customPoints.empty() && !legacyFolder.empty()) loadCustomTrack(legacyFolder, why);
    return unreadTrackReason;
}
