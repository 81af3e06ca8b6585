/*
 * Reads the global race afresh at each call and turns it into the text, place or position to show,
 * keeping nothing between calls; modeCounterText picks the rider count, the clock or the lap
 * counter by mode.
 */
#include "ui/race_readouts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "race/race.h"
#include "race/race_tables.h"

std::string actionKeyLabel(int action) {
    if (action < 0 || action >= kActionCount) return keyName(0);
    const uint8_t* k = race.settings.keys[action];
    return keyName(k[0] ? k[0] : k[1]);
}

int32_t playerPlace() {
    if (!race.player) return 0;
    std::vector<Rider*> order = race.standings();
    auto at = std::find(order.begin(), order.end(), race.player);
    return at == order.end() ? 0 : int32_t(at - order.begin()) + 1;
}

std::string lapCounterText() {
    int32_t laps = race.setup.laps;
    // The last lap stays on show after the finish: 3 laps done of 3 gives 4, clamped to "3/3". The
    // inner max keeps the clamp's bounds in order when laps is 0.
    int32_t lap = std::clamp(race.lapsDone + 1, 1, std::max(laps, 1));
    return std::to_string(lap) + "/" + std::to_string(laps);
}

std::string stuntClockText(float seconds) {
    // 59.2 becomes 60 and reads "1:00"; a clock below zero reads "0:00".
    int s = std::max(int(std::ceil(seconds)), 0);
    char text[24];
    std::snprintf(text, sizeof text, "%d:%02d", s / 60, s % 60);
    return text;
}

std::string modeCounterText() {
    if (race.setup.mode == kModeElimination) return std::to_string(race.ridersRacing());
    if (race.setup.mode == kModeStuntArena) return stuntClockText(race.stuntTimer);
    return lapCounterText();
}

const char* modeName(int32_t mode) { return modeNames[std::clamp(mode, 0, kModeCount - 1)]; }
const char* trackName(int32_t t) { return trackTable[std::clamp(t, 0, kTrackCount - 1)].name; }

Vec3 riderBodyPosition(const Rider& r) {
    const RigState& rig = r.rig;
    return rig.ragdoll ? rig.ragdollPosition : rig.worldPosition(rig.hips);
}
