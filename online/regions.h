// The nine regions the online service hosts races in, and the region setting the lobby is
// told. The ping measurement of the regions is not built yet: no region is ever measured, so
// the automatic choice is the region the service suggested.
#pragma once
#include <cstdint>
#include <string>

#include "online/region_names.h"

// The service's code of each region; 0 is "Automatic".
extern const char* const regionCodes[kRegionCount];
// Measured ping per region in ms; -1 not measured. Entry 0 is never written.
extern double regionPings[kRegionCount];

// The display name of the region with this code among 1..9, else "your region".
std::string regionName(const std::string& code);
int32_t suggestedRegion();
int32_t chooseRegion();
// Sends the clamped setting as "region" and remembers it in regionSent.
void sendRegion();
// Sends the measured pings, when any region has one.
void sendPingReport();
// Once a frame: the region probe and the ping connection.
void updateRegionPings(bool inOnlineRace);
