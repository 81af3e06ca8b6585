// The nine regions the online service hosts races in, the region setting the lobby is told,
// and the ping measurement: every ten minutes while signed in a probe of all nine at once
// (three pings each, at most 9 s), between probes one connection to the region in use,
// pinged every 2 s for the smoothed ping the player sees. Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "app/region_names.h"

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
// The start-up log's line of a probe: "region pings" and code=ms of each region, -1 unmeasured.
std::string regionPingsLogLine();
// A probe of the nine regions is under way (the online pump's log line says so).
bool regionProbeRunning();
// Closes the ping connections and forgets every measurement and the probe schedule (tests).
void resetRegionPings();
