#include "online/regions.h"

#include <algorithm>
#include <cmath>

#include "online/client_messages.h"
#include "online/online_session.h"
#include "race/race.h"

const char* const regionCodes[kRegionCount] = {"auto", "wnam", "enam", "sam", "weur", "eeur", "me", "afr", "apac", "oc"};
double regionPings[kRegionCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

namespace {
int32_t regionSetting() { return std::clamp(race.settings.region, 0, kRegionCount - 1); }
}  // namespace

std::string regionName(const std::string& code) {
    for (int i = 1; i < kRegionCount; ++i)
        if (code == regionCodes[i]) return kRegionNames[i];
    return "your region";
}

int32_t suggestedRegion() {
    for (int i = 1; i < kRegionCount; ++i)
        if (session.suggestedRegionCode == regionCodes[i]) return i;
    return 0;
}

int32_t chooseRegion() {
    if (int32_t set = regionSetting()) return set;
    int32_t best = 0;
    for (int i = 1; i < kRegionCount; ++i)
        if (regionPings[i] > 0 && (best == 0 || regionPings[i] < regionPings[best])) best = i;
    return best ? best : suggestedRegion();
}

void sendRegion() {
    int32_t i = regionSetting();
    session.regionSent = i;
    lobbySocket.send(msgRegion(regionCodes[i]));
}

void sendPingReport() {
    std::string pings;
    for (int i = 1; i < kRegionCount; ++i) {
        if (!(regionPings[i] > 0)) continue;
        pings += pings.empty() ? "{" : ",";
        pings += std::string("\"") + regionCodes[i] + "\":" + std::to_string(std::llround(regionPings[i]));
    }
    if (pings.empty()) return;
    lobbySocket.send(msgPings(pings + "}"));
}

void updateRegionPings(bool) {}
