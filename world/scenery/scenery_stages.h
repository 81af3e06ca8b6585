// What the stages of one scenery build share: the batches of model instances, the three rod
// grids, the shared cylinders and Materials, the textures, and the stage functions in the
// order the build calls them (buildScenery). The order is fixed: the meshes and Materials get
// their indices in it, and the stages that scatter things draw from the shared random sequence
// in turn, so the same track gives the same scenery. Lives for one build.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gfx/records/scene_types.h"
#include "race/track.h"
#include "world/kit/instance_grid.h"
#include "world/kit/texture_kit.h"

struct Gfx;
struct GModel;

// Every instance of one model node placed during the build, grouped by ground cell, with the
// camera distance band it is drawn in.
struct ModelBatch {
    int32_t mesh = -1;
    Material material;
    InstanceGrid grid;
    float lodNear = 0;
    float lodFar = 0;    // 0: drawn at every distance
    float cellSize = 0;  // 0: the placement's default for the Material
    bool rayTraced = false;
};
using ModelBatches = std::map<std::string, ModelBatch>;

// Model names are matched by their heads and tails.
bool startsWith(const std::string& s, const char* head);
bool endsWith(const std::string& s, const char* tail);

// Sets the band of the named batch; a name without a batch is left alone.
void setBatchLod(ModelBatches& batches, const std::string& name, float lodNear, float lodFar, float cellSize,
                 bool rayTraced);

struct SceneryTextures {
    int road = -1, white = -1, snowfield = -1, shoulderSnow = -1, kerb = -1, chevron = -1, hazard = -1, banner = -1,
        chequer = -1, concrete = -1, board = -1, loopWarning = -1, jumpWarning = -1;
};

struct SceneryBuild {
    explicit SceneryBuild(Gfx& g) : gfx(g) {}
    Gfx& gfx;
    int threads = 1;
    ModelBatches batches;
    // Eight-sided metal posts; six-sided dark rods and small parts.
    InstanceGrid postGrid, rodGrid, partsGrid;
    int32_t cylinder8 = -1, cylinder6 = -1;
    Material metal, darkMetal, concrete, loopDeck;
    SceneryTextures textures;
};

// The two scenery models: one registry template and one batch per model node; then the
// camera distance bands of the batches.
void registerSceneryModels(SceneryBuild& b, const GModel& summit, const GModel& winter);
void setSceneryBands(ModelBatches& batches);
// The indices the thirteen textures get when they are uploaded in their fixed order
// (paintSceneryTextures); the build paints them on workers meanwhile and uploads them once
// painted, and adds no other texture, so the later stages can name them first.
SceneryTextures reserveSceneryTextures(const Gfx& gfx);
void uploadSceneryTextures(Gfx& gfx, const std::vector<Image>& images, const SceneryTextures& reserved);
// The flat surfaces: the ground, the road with its shoulders and kerbs, the start line.
void buildGround(SceneryBuild& b);
void buildRoad(SceneryBuild& b);
void buildStartLine(SceneryBuild& b);
// The cylinders, unit box and metal and concrete Materials the later stages share.
void makeSharedParts(SceneryBuild& b);
// One loop's models, riding surface and lamps; one jump's ramp, rails, lip light, ring and
// ice.
void buildLoop(SceneryBuild& b, const TrackLoop& loop);
void buildJump(SceneryBuild& b, int index);
// The gate with a warning board over the track at centre-line distance s.
void buildWarningGate(SceneryBuild& b, float s, int texture);
// The structures beside the road, placed by centre-line distance and lateral offset.
void buildBoostPads(SceneryBuild& b);
void buildStartGate(SceneryBuild& b);
void buildGrandstands(SceneryBuild& b);
void buildAdBoards(SceneryBuild& b);
void buildLampPosts(SceneryBuild& b);
// The season's roadside and forest (random placement, in a fixed order of draws).
void buildWinterRoadside(SceneryBuild& b);
// Last: the grids and batches into instance batches; the trees' far cards; then the prop
// meshes and Materials and the one upload of the instance rows.
void flushModelBatches(SceneryBuild& b);
// Whether the instances of a batch drawn in a distance band cast shadows.
bool bandedBatchCastsShadow(const std::string& name, const ModelBatch& batch);
void makeTreeCards(SceneryBuild& b);
void makePropMeshes(Gfx& gfx);
