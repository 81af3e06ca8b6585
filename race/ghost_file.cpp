#include "race/ghost_file.h"

#include <cmath>

#include "race/number_text.h"

namespace {

// No lap gives a value this large; a file that holds one was not written by the game, and blending
// with it would push the ghost's pose to infinity.
constexpr float kGhostValueLimit = 1e6f;

bool readValue(std::string_view text, size_t& pos, float& v) {
    return readNumber(text, pos, v) && std::fabs(v) <= kGhostValueLimit;
}

}  // namespace

std::string ghostFilePath(const std::string& folder, int track) {
    return folder + "/ghost" + std::to_string(track) + ".txt";
}

std::string ghostFileText(float bestTime, const std::vector<GhostSample>& samples) {
    std::string out;
    out.reserve(32 + samples.size() * 96);
    appendNumber(out, bestTime);
    out += ' ';
    out += std::to_string(samples.size());
    out += "\r\n";
    for (const GhostSample& g : samples) {
        for (float v : {g.lapTime, g.lapDistance, g.d, g.height, g.yaw, g.flipAngle, g.spinAngle, g.wheelieBlend,
                        g.stoppieBlend, g.supermanBlend}) {
            appendNumber(out, v);
            out += ' ';
        }
        out += std::to_string((g.airborne ? 1 : 0) + (g.bypassingLoop ? 2 : 0));
        out += "\r\n";
    }
    return out;
}

bool parseGhostFile(std::string_view text, float& bestTime, std::vector<GhostSample>& samples) {
    samples.clear();
    size_t pos = 0;
    float time = 0;
    int64_t count = 0;
    if (!readNumber(text, pos, time) || !readInteger(text, pos, count) || count < 0) return false;
    bestTime = time;
    // The count is only a promise: samples are appended as they are read, never reserved.
    for (int64_t i = 0; i < count; ++i) {
        GhostSample g;
        int64_t flags = 0;
        if (!readValue(text, pos, g.lapTime) || !readValue(text, pos, g.lapDistance) || !readValue(text, pos, g.d) ||
            !readValue(text, pos, g.height) || !readValue(text, pos, g.yaw) || !readValue(text, pos, g.flipAngle) ||
            !readValue(text, pos, g.spinAngle) || !readValue(text, pos, g.wheelieBlend) ||
            !readValue(text, pos, g.stoppieBlend) || !readValue(text, pos, g.supermanBlend) ||
            !readInteger(text, pos, flags))
            break;
        g.airborne = (flags & 1) != 0;
        g.bypassingLoop = (flags & 2) != 0;
        samples.push_back(g);
    }
    return true;
}
