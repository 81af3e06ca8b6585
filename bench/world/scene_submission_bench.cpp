// The scene submission of one race frame on the processor: eight riders on the shipped bike
// model, a full particle pool of 3200, the tyre-track list at its 5200 marks and a blizzard's
// snowfall. The renderer has no device, so the lists are filled and nothing is uploaded.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "gfx/gfx.h"
#include "gfx/glb_loader.h"
#include "race/models.h"
#include "tests/race/race_harness.h"
#include "world/rig_drawing.h"
#include "world/tyre_tracks.h"

namespace {
void sceneSubmission(benchmark::State& state) {
    GModel bike;
    std::string err;
    std::ifstream file(std::string(KV_ASSET_DIR) + "/dazo-summit.glb", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!loadGlbData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), bike, err)) {
        state.SkipWithError(err.c_str());
        return;
    }
    harness::Harness h;
    RaceSetup setup;
    setup.rivals = 7;
    setup.weather = 1;
    h.start(setup);
    Gfx gfx;
    gfx.clientW = 1280;
    gfx.clientH = 720;
    bikeModel = bike;
    race.rig = RigTemplate{};
    if (!race.rig.build(bikeModel, err)) {
        state.SkipWithError(err.c_str());
        return;
    }
    uploadRigMeshes(race.rig, gfx);
    tyreMeshSlot = gfx.addDynamicMesh();
    for (Rider& r : race.riderStore) {
        r.rig.init(race.rig, r.paintLinear);
        r.rig.poseRider(static_cast<char>(r.bike->letter));
    }
    for (int i = 0; i < 600; ++i) h.step();
    race.gfx = &gfx;
    race.submitScene();  // the lists reach their size once
    // Fill the pool and the ruts to their caps around the player.
    Vec3 at = race.player->rig.translations[race.rig.rootPivot];
    while (race.particles.size() < kParticleCap)
        race.emitParticle(at, {1, 2, 0}, 5, 0.4f, {1, 1, 1}, 1, 0.5f, 1, false, 0.5f);
    race.tyreMarks.clear();
    for (int i = 0; i < kTyreMarkCap; ++i) {
        TyreMark m;
        m.position = at + Vec3{10, 0.026f, -0.32f * static_cast<float>(i % 2600)};
        m.side = {-1, 0, 0};
        m.width = 0.19f;
        m.length = 0.32f * static_cast<float>(i % 2600);
        m.time = race.now;
        m.strength = 1;
        m.strip = i / 2600;
        race.tyreMarks.push_back(m);
    }
    for (auto _ : state) {
        race.submitScene();
        benchmark::DoNotOptimize(gfx.frameItems.data());
    }
    state.counters["items"] = static_cast<double>(gfx.frameItems.size());
    state.counters["particles"] = static_cast<double>(gfx.particles.size());
    state.counters["bones"] = static_cast<double>(gfx.bones.size());
    race.gfx = nullptr;
    tyreMeshSlot = -1;
}
BENCHMARK(sceneSubmission)->Unit(benchmark::kMillisecond);
}  // namespace
