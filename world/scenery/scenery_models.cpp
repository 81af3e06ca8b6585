// Every mesh node of the two scenery models becomes a registry template and a
// model batch, with shader flags read from its material and node names, and the batches get
// their camera distance bands.
#include <cstring>
#include <string>
#include <vector>

#include "gfx/gfx.h"
#include "gfx/records/glb_model.h"
#include "gfx/records/shader_interface.h"
#include "world/kit/mesh_kit.h"
#include "world/kit/model_registry.h"
#include "world/scenery/scenery_placement.h"
#include "world/scenery/scenery_stages.h"

bool startsWith(const std::string& s, const char* head) { return s.rfind(head, 0) == 0; }
bool endsWith(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

namespace {

uint32_t materialNameFlags(const std::string& m) {
    if (m == "SummitPulse") return F_PULSE;
    if (m == "WinterSnow" || m == "WinterRime") return F_SNOW;
    if (m == "WinterIce" || m == "WinterGlassIce") return F_ICE;
    if (m == "WinterGlow" || m == "WinterFilament") return F_TWINKLE;
    if (m == "WinterFrond") return F_NEEDLE | F_TREE;
    return 0;
}

uint32_t nodeNameFlags(const std::string& n) {
    uint32_t f = 0;
    if (startsWith(n, "Fan")) f |= F_FAN;
    if (startsWith(n, "Sward")) f |= F_SWAY;
    if (n == "Fir" || n == "Cedar" || n == "Birch") f |= F_TREE;
    if (endsWith(n, "Tips")) f |= F_TREE | F_LEAF;
    return f;
}

// The winter trees' flags: the first species the name begins with marks a bough.
uint32_t speciesFlags(const std::string& node, const std::string& material) {
    for (const char* species : treeSpecies)
        if (startsWith(node, species)) return F_BOUGH | (material == "WinterNeedle" ? F_TREE : 0u);
    return 0;
}

// The props, stands and loops seen from afar are drawn from coarser copies of their own mesh,
// where there are enough triangles to save. Not the trees, whose far shapes are models of
// their own, nor the lights, whose glints stay bright at any size.
bool mergedFromAfar(const Mesh& geometry, const Material& m) {
    if (geometry.indices.size() / 3 <= 256) return false;
    if (m.flags & (F_BOUGH | F_TREE | F_LEAF | F_SWAY | F_PULSE | F_TWINKLE)) return false;
    return m.emissive.x <= 0 && m.emissive.y <= 0 && m.emissive.z <= 0;
}

void registerModel(SceneryBuild& b, const GModel& model, bool winter) {
    for (const GNode& node : model.nodes) {
        if (node.mesh < 0 || size_t(node.mesh) >= model.meshes.size()) continue;
        const std::vector<GPrimitive>& prims = model.meshes[size_t(node.mesh)];
        if (prims.empty()) continue;
        const GPrimitive& prim = prims[0];
        if (prim.material < 0 || size_t(prim.material) >= model.materials.size()) continue;
        const GMaterial& gm = model.materials[size_t(prim.material)];

        Material m;
        m.base = gm.baseColor;
        m.metalness = gm.metallic;
        m.roughness = gm.roughness;
        m.emissive = gm.emissive;
        m.flags = F_PIGMENT | materialNameFlags(gm.name);
        if (winter) m.flags |= speciesFlags(node.name, gm.name);
        m.flags |= nodeNameFlags(node.name);

        Mesh geometry;
        std::vector<Mesh> coarser;  // the same shape for far instances, finest first
        // The seated crowd is drawn only within 36 m, where its full model shows, and the
        // loops' frames stand out far along the track with struts a merge would thin away:
        // their coarser copies serve the shadow slices alone.
        const bool casterOnly = startsWith(node.name, "Fan") || startsWith(node.name, "Helix");
        if (winter && node.name == "CandyCane") {
            latheCandyCane(geometry);
            coarser.resize(2);
            latheCandyCane(coarser[0], 1);
            latheCandyCane(coarser[1], 2);
            m.flags = F_CANDY;
            m.base = {1, 1, 1, 1};
            m.metalness = 0;
            m.roughness = 0.3f;
            m.clearcoat = 0.22f;
            m.clearcoatRoughness = 0.18f;
        } else {
            geometry.vertices = prim.vertices;
            geometry.indices = prim.indices;
            if (winter && (startsWith(node.name, "Snowbank") || node.name == "CandyCaneSnow"))
                subdivide(geometry, &coarser);
            else if (mergedFromAfar(geometry, m))
                coarser = coarserCopies(geometry, 4, casterOnly ? MergeKind::ShapeOnly : MergeKind::Shaded);
        }
        const int mesh = uploadMesh(geometry, b.gfx);
        const int coarsest = uploadCoarserCopies(coarser, mesh, b.gfx, casterOnly);
        // The canes' shadows in the far slices, out to 450 m, from their coarsest shape merged
        // further still.
        if (winter && (node.name == "CandyCane" || node.name == "CandyCaneSnow"))
            uploadCoarserCopies(coarserCopies(coarser.back(), 2, MergeKind::ShapeOnly), coarsest, b.gfx, true);

        DrawItem& entry = modelRegistryEntry(node.name);
        entry = DrawItem{};
        entry.mesh = mesh;
        entry.material = m;
        entry.castsShadow = (m.flags & F_PULSE) ? 0 : 1;
        // The model's own sphere, so culling a 30 m loop or a 10 m tree by it is safe.
        const GpuMesh& gpu = b.gfx.meshes[size_t(mesh)];
        entry.centre = gpu.centre;
        entry.radius = gpu.radius;

        ModelBatch batch;
        batch.mesh = mesh;
        batch.material = m;
        b.batches[node.name] = std::move(batch);
    }
}

}  // namespace

void setBatchLod(ModelBatches& batches, const std::string& name, float lodNear, float lodFar, float cellSize,
                 bool rayTraced) {
    auto it = batches.find(name);
    if (it == batches.end()) return;
    it->second.lodNear = lodNear;
    it->second.lodFar = lodFar;
    it->second.cellSize = cellSize;
    it->second.rayTraced = rayTraced;
}

void registerSceneryModels(SceneryBuild& b, const GModel& summit, const GModel& winter) {
    registerModel(b, summit, false);
    registerModel(b, winter, true);
}

void setSceneryBands(ModelBatches& batches) {
    for (const char* s : treeSpecies) {
        const std::string S = s;
        for (const char* part : {"", "Fronds", "Deco", "Lights", "Snow", "Ice"}) setBatchLod(batches, S + part, 0, 57, 40, false);
        setBatchLod(batches, S + "L1", 57, 340, 40, true);
        setBatchLod(batches, S + "L1Fronds", 57, 340, 40, true);
        setBatchLod(batches, S + "L1Lights", 57, 340, 40, false);
        setBatchLod(batches, S + "L2", 340, 1e9f, 40, false);
    }
    for (int i = 0; i < 10; ++i) setBatchLod(batches, "Fan" + std::to_string(i), 0, 36, 24, false);
    for (int i = 0; i < 4; ++i) setBatchLod(batches, "FanLow" + std::to_string(i), 36, 1e9f, 24, true);
    for (int i = 0; i < 3; ++i) {
        setBatchLod(batches, "Snowbank" + std::to_string(i), 0, 240, 64, true);
        setBatchLod(batches, "Gift" + std::to_string(i), 0, 160, 64, true);
    }
    for (const char* n : {"CandyCane", "CandyCaneSnow"}) setBatchLod(batches, n, 0, 450, 64, true);
    setBatchLod(batches, "CandyCaneHolly", 0, 120, 64, false);
    for (const char* n : {"Snowman", "SnowmanTrim", "Gingerbread", "GingerbreadGlow"}) setBatchLod(batches, n, 0, 320, 64, true);
    setBatchLod(batches, "IceCrystal", 0, 260, 64, true);
    setBatchLod(batches, "Wreath", 0, 220, 64, true);
    setBatchLod(batches, "WreathLights", 0, 220, 64, false);
}
