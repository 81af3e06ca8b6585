// The generated scenery models from the build folder, a track laid out and dressed on a
// renderer without a device, and a hash over everything the build left in the renderer and
// the scenery results.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "gfx/gfx.h"
#include "gfx/glb_loader.h"
#include "platform/files.h"
#include "race/scenery_results.h"
#include "race/track_build.h"
#include "race/track_spline.h"
#include "tests/race/fresh_state.h"
#include "world/kit/model_registry.h"
#include "world/scenery/scenery_build.h"

namespace scenery_test {

inline const GModel& loadedModel(const char* file) {
    static std::map<std::string, GModel> models;
    auto it = models.find(file);
    if (it == models.end()) {
        GModel m;
        std::string bytes, err;
        // The generated file in the build folder (loadGlb reads only embedded assets).
        EXPECT_TRUE(plat::readFile(std::string(KV_ASSET_DIR) + "/" + file, bytes)) << file;
        EXPECT_TRUE(loadGlbData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), m, err)) << err;
        it = models.emplace(file, std::move(m)).first;
    }
    return it->second;
}
inline const GModel& summit() { return loadedModel("summit.glb"); }
inline const GModel& winter() { return loadedModel("winter.glb"); }

// The rectangle the custom-track tests race on: four loops, one big and one small jump.
inline std::vector<GroundPoint> rectangleTrack() { return {{0, 0}, {600, 0}, {600, 400}, {0, 400}}; }

// Lays out track `kind` (2: customPoints) and dresses it, from the start of the shared random
// sequence, as a fresh run would.
inline std::unique_ptr<Gfx> dressed(int kind, int threads = 0, const GModel* winterModel = nullptr) {
    auto gfx = std::make_unique<Gfx>();
    gameRng() = std::mt19937(kGameRngSeed);
    buildTrackLayout(kind);
    sceneryBuildThreads = threads;
    buildScenery(*gfx, summit(), winterModel ? *winterModel : winter());
    sceneryBuildThreads = 0;
    return gfx;
}

struct Hasher {
    uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    void f(float v) { bytes(&v, 4); }
    void i(int64_t v) { bytes(&v, 8); }
    void v3(const Vec3& v) { f(v.x), f(v.y), f(v.z); }
    void v4(const Vec4& v) { f(v.x), f(v.y), f(v.z), f(v.w); }
    void material(const Material& m) {
        v4(m.base);
        f(m.metalness), f(m.roughness), f(m.clearcoat), f(m.clearcoatRoughness);
        v3(m.emissive);
        f(m.uvScale);
        i(m.texture), i(m.flags), i(m.translucent), i(m.twoSided);
    }
    void item(const DrawItem& d) {
        i(d.mesh);
        bytes(d.world.m, sizeof d.world.m);
        material(d.material);
        i(d.boneOffset), i(d.batch), i(d.castsShadow);
        v3(d.centre);
        f(d.radius);
    }
};

// Every mesh, texture, static item, instance batch and row and lamp of the level, the
// registry and the scenery results.
inline uint64_t sceneryHash(const Gfx& gfx) {
    Hasher h;
    for (const auto& v : gfx.cpuVertices) h.i(int64_t(v.size())), h.bytes(v.data(), v.size() * sizeof(Vertex));
    for (const auto& x : gfx.cpuIndices) h.i(int64_t(x.size())), h.bytes(x.data(), x.size() * 4);
    for (const CpuTexture& t : gfx.cpuTextures) h.i(t.width), h.i(t.height), h.bytes(t.pixels.data(), t.pixels.size());
    for (const DrawItem& d : gfx.staticItems) h.item(d);
    for (const InstanceBatch& b : gfx.batches) {
        h.i(b.mesh), h.material(b.material), h.i(b.firstRow), h.i(b.rowCount), h.v3(b.centre), h.f(b.radius);
        h.i(b.castsShadow), h.f(b.nearDistance), h.f(b.farDistance), h.v3(b.reference), h.i(b.tracedBeyondBand);
    }
    h.bytes(gfx.instRows.data(), gfx.instRows.size() * sizeof(Inst));
    for (const Lamp& l : gfx.staticLamps) h.v3(l.position), h.f(l.reach), h.v3(l.color), h.i(l.alwaysOn);
    for (const auto& [name, d] : modelRegistry) h.bytes(name.data(), name.size()), h.item(d);
    for (const JumpRing& r : jumpRings) h.i(r.jump), h.f(r.radius), h.v3(r.centre), h.f(r.heading);
    for (const Vec3& p : crowdPoints) h.v3(p);
    h.i(unitBoxMesh), h.i(ringMesh), h.i(slickMesh), h.material(iceRingMaterial), h.material(slickMaterial);
    return h.h;
}

// The world position of every instance of the named model.
inline std::vector<Vec3> instancesOf(const Gfx& gfx, const std::string& name) {
    std::vector<Vec3> out;
    auto it = modelRegistry.find(name);
    if (it == modelRegistry.end()) return out;
    for (const InstanceBatch& b : gfx.batches) {
        if (b.mesh != it->second.mesh) continue;
        for (int r = b.firstRow; r < b.firstRow + b.rowCount; ++r) {
            const Inst& row = gfx.instRows[size_t(r)];
            out.push_back({row.r0.w, row.r1.w, row.r2.w});
        }
    }
    return out;
}

// Ground distance from a point to the nearest centre-line sample.
inline float distanceToCentreLine(const Vec3& p) {
    float best = 1e30f;
    for (int i = 0; i < kTrackSamples; ++i) {
        float dx = p.x - track.x[size_t(i)], dz = p.z - track.z[size_t(i)];
        best = std::min(best, dx * dx + dz * dz);
    }
    return std::sqrt(best);
}

}  // namespace scenery_test
