// Arbitrary bytes read as a settings file or progress text. Besides surviving, the reader must
// leave every clamped field in its range, and its output must read back to the same text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/settings.h"

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

bool in(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }
bool inRange(float v, float lo, float hi) { return v >= lo && v <= hi; }  // false for NaN

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Settings s;
    s.read(std::string_view(reinterpret_cast<const char*>(data), size));

    // The defaults are in range, so every field the reader clamps must still be.
    require(in(s.fpsLimit, 0, 8) && in(s.detail, 0, 2) && in(s.grade, 0, 3) && in(s.laps, 1, 9));
    require(in(s.rivals, 0, 7) && in(s.diff, 0, 2) && in(s.aggr, 0, 2) && in(s.cam, 0, 3) && in(s.region, 0, 9));
    require(inRange(s.fov, 50, 90) && inRange(s.vol, 0, 1) && inRange(s.sfx, 0, 1) && inRange(s.eng, 0, 1));
    require(inRange(s.scale, 0.5f, 1.5f));
    require(s.msaa == 1 || s.msaa == 2 || s.msaa == 4);
    require(s.shadowRes == 1024 || s.shadowRes == 2048 || s.shadowRes == 4096);
    require(in(s.cloudSteps, 8, 128) && in(s.dynfps, 0, 240) && in(s.bike, 0, 4) && in(s.finish, 0, 4));
    require(in(s.quick.mode, 0, 4) && (s.quick.track == 0 || s.quick.track == 2) && in(s.quick.timeOfDay, 0, 2));
    require(s.money >= 0 && (s.owned & 1) && (s.finOwned & 3) == 3 && (s.finOwned >> s.finish & 1));
    for (auto& bike : s.upg)
        for (int32_t level : bike) require(in(level, 0, 3));
    for (int32_t r : s.ev) require(r >= 0);
    for (int32_t best : s.stunt) require(best >= 0);
    for (float best : s.lap) require(best >= 0);  // no NaN either

    // What was read writes out as text that reads back to itself, masks and large numbers too.
    std::string text = s.fileText();
    Settings again;
    again.read(text);
    require(again.fileText() == text);
    return 0;
}
