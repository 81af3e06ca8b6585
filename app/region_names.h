// The regions the online service hosts races in, by the `region` setting's value: 0 lets the
// client choose, 1 to 9 are fixed. Beside the setting, so the settings screen can list them
// and the online client can name them.
#pragma once

inline constexpr int kRegionCount = 10;
inline constexpr const char* kRegionNames[kRegionCount] = {
    "Automatic",   "North America West", "North America East", "South America", "Europe West",
    "Europe East", "Middle East",        "Africa",             "Asia",          "Oceania"};
