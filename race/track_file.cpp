#include "race/track_file.h"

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

void parseCustomTrack(std::string_view text, std::vector<GroundPoint>& out) {
    size_t pos = 0;
    for (;;) {
        GroundPoint p;
        if (!readNumber(text, pos, p.x) || !readNumber(text, pos, p.z)) return;
        out.push_back(p);
    }
}

bool saveCustomTrack(const std::string& folder, std::string& err) {
    return plat::writeFileAtomic(customTrackPath(folder), customTrackText(customPoints), err);
}

void loadCustomTrack(const std::string& folder) {
    customPoints.clear();
    std::string bytes;
    if (!plat::readFile(customTrackPath(folder), bytes, kCustomTrackMaxBytes)) return;
    parseCustomTrack(bytes, customPoints);
}
