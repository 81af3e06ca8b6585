// A race to film on the real renderer, small: the embedded sky and models, the race started on
// Frostbite Circuit, with its winter dressing when dressed is set, the renderer at the given
// client size. For the capture's drawing test and its benchmark; the game's own start-up does
// the same at 1920 x 1080.
#pragma once
#include <string>
#include <vector>

#include "app/random.h"
#include "audio/audio_engine.h"
#include "gfx/gfx.h"
#include "gfx/glb_loader.h"
#include "race/models.h"
#include "race/race.h"
#include "race/track_select.h"
#include "world/rig_drawing.h"
#include "world/scenery/scenery_build.h"

namespace capture_scene {

inline AudioEngine& silentAudio() {
    static AudioEngine a;
    return a;
}

// False with the reason when an asset cannot be read or the race cannot start.
inline bool filmSet(Gfx& g, int width, int height, bool dressed, std::string& err) {
    g.onClientResize(width, height);
    static bool loaded = false;
    if (!loaded) {
        if (!g.loadSky("assets/alps_field_4k.hdr", err)) return false;
        if (!loadGlb("assets/dazo-summit.glb", bikeModel, err) || !loadGlb("assets/summit.glb", summitModel, err) ||
            !loadGlb("assets/winter.glb", winterModel, err))
            return false;
        loaded = true;
    }
    gameRng().seed(kGameRngSeed);
    builtTrackId = -1;
    trackScene = {};
    trackScene.resetLevel = [&g] { g.resetLevel(); };
    if (dressed) trackScene.buildScenery = [&g] { dressBuiltTrack(g); };
    race.settings = Settings{};
    race.settings.msaa = 1;
    GraphicsSettings gs;
    copyGraphicsBlock(gs, race.settings);
    gs.vsync = 0;
    g.applySettings(gs);
    if (!race.init(&g, &silentAudio(), err)) return false;
    // The race's start builds its rig again each time, always alike: the meshes uploaded for
    // the first build serve every later one, which would otherwise draw no bikes.
    static std::vector<int32_t> rigMeshes;
    if (rigMeshes.empty()) {
        uploadRigMeshes(race.rig, g);
        for (const RigBatch& b : race.rig.batches) rigMeshes.push_back(b.mesh);
        g.baseMeshCount = g.meshes.size();
        g.baseTextureCount = g.textures.size();
    } else {
        if (rigMeshes.size() != race.rig.batches.size()) {
            err = "the rig was built with other batches than the first time";
            return false;
        }
        for (size_t i = 0; i < rigMeshes.size(); ++i) {
            RigBatch& b = race.rig.batches[i];
            b.mesh = rigMeshes[i];
            std::vector<Vertex>().swap(b.vertices);
            std::vector<uint32_t>().swap(b.indices);
        }
    }
    buildTrack(0);
    return true;
}

// The renderer's settings of a graphics preset, as the settings record has them, without the
// swap wait.
inline void usePreset(Gfx& g, int preset) {
    Settings s;
    s.applyPreset(preset);
    GraphicsSettings gs;
    copyGraphicsBlock(gs, s);
    gs.vsync = 0;
    g.applySettings(gs);
}

// The default race on the film set's track, held on its starting grid: the countdown started,
// the camera settled behind the player over a few small steps, the scene submitted. Call
// Gfx::render next.
inline void startGrid(Gfx& g) {
    RaceSetup s;
    startRace(s, -1);
    for (int i = 0; i < 20; ++i) race.update(1.0f / 240.0f);
    race.submitScene();
    g.time = race.now;
}

}  // namespace capture_scene
