// Held items and the hazards they leave on the road. The race step drives both through
// Race::updateItems; these are the pieces it is made of, and the tables the HUD shows.
#pragma once
#include <cstdint>

#include "app/math.h"

struct Race;
struct Rider;

inline constexpr int32_t kItemCount = 8;  // id 0 is "no item"
// The item ids a rider's heldItem holds.
enum ItemId : int32_t {
    kNoItem = 0,
    kOilSlick = 1,
    kShockwave = 2,
    kEmp = 3,
    kGoldenDuck = 4,
    kDuckBlock = 5,
    kMegaSlick = 6,
    kDecoyBox = 7,
};
// Shown when an item is picked up and held, by item id; id 0 is empty.
extern const char* const itemNames[kItemCount];
// What a box gives: entry (raw draw mod 12), the same table everywhere on the track.
extern const int32_t itemWeights[12];

// Where the rider's bike stands in the world: its rig's root translation.
Vec3 rootTranslation(const Rider& r);
// Gain of an item or hazard sound played at p: fades with the distance from the camera.
float itemSoundGain(const Race& rc, const Vec3& p);
// Not crashed, not out, on the ground and off every loop: the riders a hazard can meet.
bool inPlay(const Rider& r);

// One step of each hazard list, in the order the race step runs them.
void stepSlicks(Race& rc, float dt);
void stepGoldenDucks(Race& rc, float dt);
void stepDuckBlocks(Race& rc, float dt);
void stepDecoys(Race& rc, float dt);
