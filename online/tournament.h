// A tournament of the online service's list, as far as the screens draw one so far: its name
// and its three theme colours. The list, its reader and the art downloads are not built yet.
// Header-only (kv_online_records), so the screens below the online client can draw one.
#pragma once
#include <cstdint>
#include <string>

struct Tournament {
    std::string name;
    uint32_t theme[3] = {0xD8102A, 0xFFC653, 0x1A0A12};  // 0xRRGGBB, first to third
    double start = 0, end = 0;  // ms since 1970 UTC
};
