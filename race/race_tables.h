// The game's constant tables: bikes and their prices, career events, rivals, and the names
// of modes, tracks and times of day.
#pragma once
#include <cstdint>

#include "race/race_types.h"

inline constexpr int kBikeCount = 5;
inline constexpr int kCareerEventCount = 8;
inline constexpr int kRivalCount = 7;
inline constexpr int kModeCount = 5;
inline constexpr int kTrackCount = 3;
inline constexpr int kTimeOfDayCount = 3;

extern const BikeSpec bikes[kBikeCount];
extern const int32_t bikePrices[kBikeCount];
extern const CareerEvent careerEvents[kCareerEventCount];

extern const char* const rivalNames[kRivalCount];
extern const int32_t rivalColors[kRivalCount];
// The bike row rival k (0..6) rides: (3k + 1) mod 5.
inline int rivalBike(int k) { return (3 * k + 1) % kBikeCount; }

extern const char* const modeNames[kModeCount];
extern const char* const modeTexts[kModeCount];
extern const char* const timeOfDayNames[kTimeOfDayCount];

struct TrackInfo {
    const char* name;
    const char* text;
    int32_t sceneryKind;  // 2 = winter
};
extern const TrackInfo trackTable[kTrackCount];
