#include "world/scenery/scenery_build.h"

#include <cmath>
#include <future>
#include <system_error>
#include <vector>

#include "gfx/gfx.h"
#include "gfx/records/glb_model.h"
#include "gfx/records/shader_interface.h"
#include "race/models.h"
#include "race/scenery_results.h"
#include "race/track.h"
#include "race/track_query.h"
#include "world/kit/mesh_kit.h"
#include "world/kit/model_registry.h"
#include "world/kit/static_items.h"
#include "world/scenery/scenery_stages.h"
#include "world/scenery/scenery_textures.h"

int sceneryBuildThreads = 0;

void makeSharedParts(SceneryBuild& b) {
    b.cylinder8 = uploadMesh(makeCylinder(8, 1, false), b.gfx);
    b.cylinder6 = uploadMesh(makeCylinder(6, 1, false), b.gfx);
    // Far posts and rods from prisms of half the sides, each within its cylinder.
    uploadCoarserCopies({makeCylinder(4, 1, false)}, b.cylinder8, b.gfx);
    uploadCoarserCopies({makeCylinder(3, 1, false)}, b.cylinder6, b.gfx);
    unitBoxMesh = uploadMesh(makeBox(1, 1, 1), b.gfx);
    b.metal = makeMaterial({0.42f, 0.4f, 0.44f}, 0.38f, 0.85f, -1, 0, 0);
    b.darkMetal = makeMaterial({0.2f, 0.19f, 0.22f}, 0.45f, 0.75f, -1, 0, 0);
    b.concrete = makeMaterial({1, 1, 1}, 0.9f, 0, b.textures.concrete, 0, 0);
    b.loopDeck = makeMaterial({1, 1, 1}, 0.85f, 0, b.textures.road, 0, F_ROAD);
}

void buildScenery(Gfx& gfx, const GModel& summit, const GModel& winter) {
    SceneryBuild b(gfx);
    b.threads = sceneryBuildThreads;

    // The textures draw no random numbers and depend on nothing the stages make: they are
    // painted on workers while the stages run, and uploaded in their order at the end. With no
    // thread to spare they are painted here at the upload, to the same images.
    openSignFont();
    std::future<std::vector<Image>> painted;
    try {
        painted = std::async(std::launch::async, paintSceneryTextures, b.threads);
    } catch (const std::system_error&) {
        painted = std::async(std::launch::deferred, paintSceneryTextures, b.threads);
    }

    gfx.gapCount = gapBoxes(gfx.gapA, gfx.gapB);
    clearModelRegistry();
    registerSceneryModels(b, summit, winter);
    setSceneryBands(b.batches);
    jumpRings.clear();
    b.textures = reserveSceneryTextures(gfx);
    buildGround(b);
    buildRoad(b);
    buildStartLine(b);
    makeSharedParts(b);

    const float L = track.length;
    for (const TrackLoop& loop : track.loops) {
        buildLoop(b, loop);
        buildWarningGate(b, std::fmod(loop.centre - 70 + L, L), b.textures.loopWarning);
    }
    for (size_t i = 0; i < track.jumps.size(); ++i) {
        buildJump(b, int(i));
        buildWarningGate(b, std::fmod(track.jumps[i].centre - 40 + L, L), b.textures.jumpWarning);
    }
    buildBoostPads(b);
    buildStartGate(b);
    buildGrandstands(b);
    buildAdBoards(b);
    buildLampPosts(b);
    buildWinterRoadside(b);
    flushModelBatches(b);
    makeTreeCards(b);
    uploadSceneryTextures(gfx, painted.get(), b.textures);
    makePropMeshes(gfx);
}

void dressBuiltTrack(Gfx& gfx) {
    gfx.winter = track.sceneryKind == 2;
    buildScenery(gfx, summitModel, winterModel);
}
