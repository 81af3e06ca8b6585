// The placement layer every scenery stage shares: one model instance into its batch's ground
// cell, trees with their spacing test and all their parts, the clearance tests that keep the
// scenery off the road, out of loops and jumps and away from the stands, track-relative
// points and the loop curves.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/math.h"
#include "gfx/records/scene_types.h"
#include "world/scenery/scenery_stages.h"

inline constexpr int kTreeSpecies = 8;
extern const char* const treeSpecies[kTreeSpecies];
extern const float treeRadius[kTreeSpecies];
// Tried in this order for every tree; the empty suffix is the trunk model itself.
extern const std::array<const char*, 10> treePartSuffixes;

// Appends one instance of the named model: yaw about +y, per-axis scale, grey tint. A name
// without a batch places nothing and is logged once.
void placeModel(ModelBatches& batches, const std::string& name, const Vec3& position, float yaw, const Vec3& scale,
                float tint);
// placeModel into a batch already found.
void placeInBatch(ModelBatch& batch, const Vec3& position, float yaw, const Vec3& scale, float tint);
// The cell size placeModel uses for a batch.
float batchCellSize(const ModelBatch& batch);

struct TreeSpot {
    float x, y, z, radius;
};
struct TreeContext {
    explicit TreeContext(ModelBatches& b) : batches(b) {}
    std::map<std::pair<int32_t, int32_t>, std::vector<TreeSpot>> spacing;  // by 16 m cell
    ModelBatches& batches;
    // The part batches of each species in suffix order, looked up on its first tree.
    std::vector<ModelBatch*> parts[kTreeSpecies];
    bool partsFound[kTreeSpecies] = {};
};
// Refuses a tree closer than 0.87 of the summed spacing radii to one already planted;
// otherwise plants every part model the species has. The result is always 0.
float placeTree(TreeContext& trees, int kind, const Vec3& position, float yaw, const Vec3& scale, float tint);
// 5, 6 or 7 from a hash of the floored position: the far forest's mix of species.
int treeKindAt(const Vec3& position);

// One instance of the unit cylinder stretched from a to b, radius r, white.
void addRod(InstanceGrid& grid, const Vec3& a, const Vec3& b, float radius);

// The centre line decimated to every 4th sample, (x, z) in x and z; y unused.
std::vector<Vec3> trackOutline();
// True when every outline point is at least `distance` away in the ground plane and every
// crowd point at least 43 m away in space; a point exactly at a limit is clear.
bool clearOfTrackAndCrowds(const std::vector<Vec3>& outline, const Vec3& position, float distance);
// True inside a loop's or jump's span widened by the margins (both ends exclusive).
bool nearTrackFeature(float s, float before, float after);

// 3201 world points along the centre line at a lateral offset and height; the last
// repeats the first.
std::vector<Vec3> offsetLine(float lateral, float height);
// The world point `along` metres past centre-line distance c at a lateral offset and height;
// also leaves (x, z) in the track's shared point record.
Vec3 featurePoint(float c, float along, float lateral, float height);
// A point on the ground at centre-line distance s and lateral offset d.
Vec3 groundPoint(float s, float d);
// Rotation about +y.
Quat yawRotation(float yaw);

// A grandstand's frame: across grows away from the road on either side.
struct StandFrame {
    Vec3 origin;
    Quat rotation;
    float side = 1;
};
Vec3 standPoint(const StandFrame& frame, float across, float up, float along);

// The loop curves over t = 0 .. 2 pi: forward advance, height (28 m at the top) and the
// sideways drift from -7 m to +7 m.
float loopForward(float t);
float loopHeight(float t);
float loopSide(float t);
