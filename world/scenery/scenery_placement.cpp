/*
 * Collects placed models as instance rows sorted into square ground cells, then turns each cell
 * into a renderer batch. placeModel looks a batch up by name and placeTree by species, with a
 * spacing test; both end in placeInBatch, while rods go to grids of their own. The geometry
 * helpers give points on and beside the track and tell which spots are free. Cell sizes and
 * distance bands must be set before the first placement, and flushModelBatches must come after the
 * last.
 */
#include "world/scenery/scenery_placement.h"

#include <cmath>

#include "gfx/gfx.h"
#include "gfx/records/shader_interface.h"
#include "race/scenery_results.h"
#include "race/track_query.h"
#include "world/kit/mesh_kit.h"
#include "world/kit/model_registry.h"

// The index is the tree kind, shared with treeRadius, so the two lists must keep the same order.
// The names are also the prefixes by which the batches are found.
const char* const treeSpecies[kTreeSpecies] = {"XmasFir",      "FrostSpire", "CandySpruce", "MoonCedar",
                                               "LanternBirch", "SnowPine",   "RimeFir",     "CragPine"};
const float treeRadius[kTreeSpecies] = {2.93f, 2.62f, 2.43f, 2.84f, 3.52f, 3.05f, 1.95f, 3.65f};
const std::array<const char*, 10> treePartSuffixes = {"",   "Fronds", "Snow",     "Ice",      "Deco",
                                                      "Lights", "L1", "L1Fronds", "L1Lights", "L2"};

Quat yawRotation(float yaw) { return {0, std::sin(yaw / 2), 0, std::cos(yaw / 2)}; }

// Sway and leaf are tested before tree because a batch can carry both F_LEAF and F_TREE and then
// needs the smaller cells. The result must not change once rows are placed: the flush uses it
// again to find the cell centres.
float batchCellSize(const ModelBatch& batch) {
    if (batch.cellSize > 0) return batch.cellSize;
    uint32_t f = batch.material.flags;
    if (f & (F_SWAY | F_LEAF)) return 48;
    if (f & F_TREE) return 175;
    return 100;
}

void placeModel(ModelBatches& batches, const std::string& name, const Vec3& position, float yaw, const Vec3& scale,
                float tint) {
    auto it = batches.find(name);
    if (it == batches.end()) {
        noteMissingModel(name);
        return;
    }
    placeInBatch(it->second, position, yaw, scale, tint);
}

void placeInBatch(ModelBatch& batch, const Vec3& position, float yaw, const Vec3& scale, float tint) {
    Mat4 world = Mat4::fromTRS(position, yawRotation(yaw), scale);
    float cell = batchCellSize(batch);
    // floor, not a plain cast, keeps the cells on both sides of zero apart: with 64 m cells x =
    // -10 falls in cell -1, where a cast would give 0.
    std::pair<int32_t, int32_t> key{int32_t(std::floor(position.x / cell)), int32_t(std::floor(position.z / cell))};
    batch.grid.cells[key].push_back(instanceRow(world, {tint, tint, tint, 1}));
}

float placeTree(TreeContext& trees, int kind, const Vec3& p, float yaw, const Vec3& scale, float tint) {
    if (kind < 0 || kind >= kTreeSpecies) return 0;
    const float r = treeRadius[kind] * scale.x;
    // Looking one 16 m cell around is enough only while two trees need no more than 16 m between
    // them. The largest scattered tree, 3.65 * 1.9 = 6.9 m in radius, needs about 12.1 m from its
    // equal.
    const int32_t cx = int32_t(std::floor(p.x / 16)), cz = int32_t(std::floor(p.z / 16));
    for (int32_t x = cx - 1; x <= cx + 1; ++x)
        for (int32_t z = cz - 1; z <= cz + 1; ++z) {
            auto it = trees.spacing.find({x, z});
            if (it == trees.spacing.end()) continue;
            for (const TreeSpot& t : it->second) {
                float dx = p.x - t.x, dy = p.y - t.y, dz = p.z - t.z;
                float reach = r + t.radius;
                // 0.7569 is 0.87 squared: crowns may overlap a little, so two trees of 3 m radius
                // need 5.22 m between centres.
                if (dx * dx + dy * dy + dz * dz < reach * reach * 0.7569f) return 0;
            }
        }
    trees.spacing[{cx, cz}].push_back({p.x, p.y, p.z, r});
    // The parts are looked up once per species and kept as pointers, so the batches must be
    // registered before the first tree and stay in place as long as the context is used.
    if (!trees.partsFound[kind]) {
        trees.partsFound[kind] = true;
        for (const char* suffix : treePartSuffixes) {
            auto it = trees.batches.find(std::string(treeSpecies[kind]) + suffix);
            if (it != trees.batches.end()) trees.parts[kind].push_back(&it->second);  // each species has its own set
        }
    }
    for (ModelBatch* part : trees.parts[kind]) placeInBatch(*part, p, yaw, scale, (part->material.flags & F_TREE) ? tint : 1.0f);
    return 0;
}

// A hash of the whole-metre position, so the kind takes no random draw and depends on the spot
// alone. The limits share out about 53 % kind 5, 29 % kind 6 and 18 % kind 7.
int treeKindAt(const Vec3& p) {
    uint32_t h = uint32_t(int32_t(std::floor(p.x))) * 374761393u + uint32_t(int32_t(std::floor(p.z))) * 668265263u -
                 356693144u;
    h ^= h >> 13;
    h *= 1274126177u;
    h ^= h >> 16;
    float f = float(h & 0xFFFFFFu) / 16777216.0f;
    return f < 0.53f ? 5 : f < 0.82f ? 6 : 7;
}

void addRod(InstanceGrid& grid, const Vec3& a, const Vec3& b, float radius) {
    grid.add(lookAtFrame(a, b, radius), {1, 1, 1, 1});
}

std::vector<Vec3> trackOutline() {
    std::vector<Vec3> out;
    out.reserve(kTrackSamples / 4);
    for (int i = 0; i < kTrackSamples; i += 4) out.push_back({track.x[size_t(i)], 0, track.z[size_t(i)]});
    return out;
}

// distance applies to the track alone, measured on the ground to the outline's points. Crowds
// always get 43 m, the root of 1849.
bool clearOfTrackAndCrowds(const std::vector<Vec3>& outline, const Vec3& p, float distance) {
    const float limit = distance * distance;
    for (const Vec3& o : outline) {
        float dx = p.x - o.x, dz = p.z - o.z;
        if (dx * dx + dz * dz < limit) return false;
    }
    for (const Vec3& c : crowdPoints)
        if ((p - c).lengthSq() < 1849.0f) return false;
    return true;
}

// 17.27876 m is the loop's length along the track, loopForward at a full turn. For a jump at 100
// of length 20, margins of 25 and 15 block s between 75 and 135.
bool nearTrackFeature(float s, float before, float after) {
    for (const TrackLoop& l : track.loops)
        if (l.centre - before < s && s < l.centre + 17.27876f + after) return true;
    for (const TrackJump& j : track.jumps)
        if (j.centre - before < s && s < j.centre + j.length + after) return true;
    return false;
}

std::vector<Vec3> offsetLine(float lateral, float height) {
    std::vector<Vec3> line;
    line.reserve(kTrackSamples + 1);
    // One step more than there are samples, wrapped by the modulo: the last point repeats the
    // first and closes the line.
    for (int i = 0; i <= kTrackSamples; ++i) {
        size_t k = size_t(i % kTrackSamples);
        float h = track.heading[k];
        line.push_back({track.x[k] + std::cos(h) * lateral, height, track.z[k] - std::sin(h) * lateral});
    }
    return line;
}

Vec3 featurePoint(float c, float along, float lateral, float height) {
    const TrackSample& t = trackAt(c + along);
    float x = t.x + std::cos(t.heading) * lateral, z = t.z - std::sin(t.heading) * lateral;
    track.point = {x, z};
    return {x, height, z};
}

Vec3 groundPoint(float s, float d) {
    const GroundPoint& g = trackPoint(s, d);
    return {g.x, 0, g.z};
}

Vec3 standPoint(const StandFrame& f, float across, float up, float along) {
    return f.origin + f.rotation.rotate({across * f.side, up, along});
}

// t runs from 0 to 2 pi over one loop. The height peaks at 28 m at pi and is back at 0 at the end,
// while the side moves evenly from -7 to +7 m, so the way out clears the way in.
float loopForward(float t) { return 2.75f * t + 1.375f * std::sin(2 * t) + 14 * std::sin(t); }
float loopHeight(float t) { return 14 * (1 - std::cos(t)) + 2.75f * std::sin(t) * std::sin(t); }
float loopSide(float t) { return 2.2281692f * t - 7; }

// The limit of 300 leaves out the "L2" crowns, whose band starts at 340 m, and keeps the "L1"
// parts from 57 m.
bool bandedBatchCastsShadow(const std::string& name, const ModelBatch& batch) {
    const uint32_t f = batch.material.flags;
    return !(f & (F_ICE | F_TWINKLE)) && batch.lodNear < 300 && !startsWith(name, "Snowbank") &&
           name != "CandyCaneHolly" && !endsWith(name, "L1Fronds");
}

void flushModelBatches(SceneryBuild& b) {
    size_t rowTotal = b.postGrid.rowCount() + b.partsGrid.rowCount() + b.rodGrid.rowCount();
    for (const auto& [name, batch] : b.batches) rowTotal += batch.grid.rowCount();
    size_t cells = b.postGrid.cells.size() + b.partsGrid.cells.size() + b.rodGrid.cells.size();
    for (const auto& [name, batch] : b.batches) cells += batch.grid.cells.size();
    b.gfx.instRows.reserve(b.gfx.instRows.size() + rowTotal);
    b.gfx.batches.reserve(b.gfx.batches.size() + cells);
    b.postGrid.flush(b.gfx, b.cylinder8, b.metal, 1);
    b.partsGrid.flush(b.gfx, b.cylinder6, b.darkMetal, 1);
    b.rodGrid.flush(b.gfx, b.cylinder6, b.darkMetal, 1);
    for (auto& [name, batch] : b.batches) {
        const uint32_t f = batch.material.flags;
        if (batch.lodFar <= 0) {
            batch.grid.flush(b.gfx, batch.mesh, batch.material, (f & (F_SWAY | F_PULSE | F_LEAF | F_TWINKLE)) ? 0 : 1);
            continue;
        }
        const bool shadow = bandedBatchCastsShadow(name, batch);
        const float cell = batchCellSize(batch);
        for (const auto& [key, rows] : batch.grid.cells) {
            int index = b.gfx.addInstances(batch.mesh, batch.material, rows, shadow ? 1 : 0);
            if (index < 0) continue;
            // This reference is good only until the next addInstances, which may move the array.
            InstanceBatch& ib = b.gfx.batches[size_t(index)];
            ib.nearDistance = batch.lodNear;
            ib.farDistance = batch.lodFar;
            ib.tracedBeyondBand = batch.rayTraced ? 1 : 0;
            // Distance is taken from the cell's centre, so a whole cell changes band at once: key
            // (-1, 2) with 40 m cells gives (-20, 0, 100). Parts of a species share the cell size,
            // so one band ends where the next begins.
            ib.reference = {(float(key.first) + 0.5f) * cell, 0, (float(key.second) + 0.5f) * cell};
        }
        batch.grid.cells.clear();
    }
}
