#include "race/track_file.h"

#include <charconv>
#include <cmath>

#include "platform/files.h"

std::string customTrackPath(const std::string& folder) { return folder + "/custom_track.txt"; }

namespace {

void appendNumber(std::string& out, float v) {
    char buf[32];
    // The general form with 6 significant digits is printf's %g, independent of locale.
    auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::general, 6);
    out.append(buf, res.ptr);
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Reads one number at pos as a stream would: blanks skipped, then the longest number that
// starts there. False, pos unchanged, when no finite float starts there.
bool readNumber(std::string_view text, size_t& pos, float& value) {
    size_t p = pos;
    while (p < text.size() && isBlank(text[p])) ++p;
    size_t start = p;
    bool plus = p < text.size() && text[p] == '+';
    if (plus) ++start;
    if (start >= text.size() || (plus && text[start] == '-')) return false;
    float v = 0;
    auto res = std::from_chars(text.data() + start, text.data() + text.size(), v, std::chars_format::general);
    if (res.ec != std::errc() || !std::isfinite(v)) return false;
    value = v;
    pos = static_cast<size_t>(res.ptr - text.data());
    return true;
}

}  // namespace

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
    if (!plat::readFile(customTrackPath(folder), bytes)) return;
    parseCustomTrack(bytes, customPoints);
}
