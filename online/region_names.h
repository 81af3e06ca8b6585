// The regions the online service hosts races in, by the `region` setting's value: 0 lets the
// client choose, 1 to 9 are fixed. Header-only (kv_online_records): the settings screen lists
// them below the online client.
#pragma once

inline constexpr int kRegionCount = 10;
inline constexpr const char* kRegionNames[kRegionCount] = {
    "Automatic",   "North America West", "North America East", "South America", "Europe West",
    "Europe East", "Middle East",        "Africa",             "Asia",          "Oceania"};
