// Arbitrary bytes read as a ghost file. Besides surviving, the reader must keep only finite
// samples of plausible size, never more than the text can hold, and what it read must write out
// as text that reads back to the same samples.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "race/ghost_file.h"

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

bool sane(float v) { return std::isfinite(v) && std::fabs(v) <= 1e6f; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    float time = 0;
    std::vector<GhostSample> samples;
    if (!parseGhostFile(text, time, samples)) {
        require(samples.empty());
        return 0;
    }
    require(std::isfinite(time));
    require(samples.size() * 22 <= size + 1);  // eleven values and their blanks per sample
    for (const GhostSample& g : samples)
        for (float v : {g.lapTime, g.lapDistance, g.d, g.height, g.yaw, g.flipAngle, g.spinAngle, g.wheelieBlend,
                        g.stoppieBlend, g.supermanBlend})
            require(sane(v));

    std::string out = ghostFileText(time, samples);
    float again = 0;
    std::vector<GhostSample> back;
    require(parseGhostFile(out, again, back) && back.size() == samples.size());
    require(ghostFileText(again, back) == out);
    return 0;
}
