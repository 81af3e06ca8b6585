// A tournament of the online service's list, with its rewards; the list, its reader and the
// server clock are in online/tournaments.h.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct TournamentReward {
    std::string kind;
    std::string label;  // shown, and used in the reward toast
    int32_t value = 0;
    int32_t money = 0;
    int32_t finish = -1;  // -1: no finish
};

struct Tournament {
    std::string id, name, format, region, details;
    double start = 0, end = 0;  // ms since 1970 UTC
    int32_t laps = 1;
    int32_t pointsPerHit = 0;
    std::vector<int32_t> placement;  // points by finishing place, first place first
    std::vector<TournamentReward> rewards;
    uint32_t theme[3] = {0xD8102A, 0xFFC653, 0x1A0A12};  // 0xRRGGBB, first to third
    bool hasArt = false, hasLogo = false;
    double artVersion = 0;

    // start <= server time < end; defined by the online client.
    bool isLive() const;
};
