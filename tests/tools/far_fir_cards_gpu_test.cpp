// The far firs drawn as cards against the same frame drawn with their meshes: the view from
// 20 m over the roadside out across the forest, at presets 0 (one sample) and 2 (four), where
// nearly every tree beyond the first hundred metres is a card in view and every far shadow
// slice casts from cards. The cards must cut the frame's triangles and keep its picture:
// little difference on the whole, and no tree the meshes show missing from the cards' frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "race/track_query.h"
#include "tests/gfx/gpu_fixture.h"
#include "tests/tools/capture_scene.h"
#include "tests/tools/frame_pictures.h"

namespace {

struct Frame {
    Picture picture;
    uint64_t triangles = 0;  // of the main passes and the shadow slices over four frames
};

// Four frames, so every shadow slice is drawn again as this frame has it, then the picture.
Frame drawForest(Gfx& g) {
    Frame f;
    for (int k = 0; k < 5; ++k) {
        g.render();  // counts the frame before
        if (k > 0) f.triangles += g.trisMain + g.trisShadow;
        if (k == 4) f.picture = renderedPicture(g);
        g.present();
    }
    return f;
}

// Where the meshes show a tree (off the frame without the far trees by more than 48 in a
// channel) and the cards show none (within 24 of it): blocks of 3 x 3 such pixels, so that no
// tree of three pixels across goes missing.
int treesMissing(const Picture& meshes, const Picture& cards, const Picture& bare) {
    return blocksWhere(meshes.width, meshes.height, [&](int x, int y) {
        return pixelsDiffer(meshes, bare, x, y, 48) && !pixelsDiffer(cards, bare, x, y, 24);
    });
}

}  // namespace

TEST(FarFirCards, TheForestDrawnWithCardsLooksAsItDoesWithItsMeshes) {
    Gfx& g = sharedGfx();
    std::string err;
    ASSERT_TRUE(capture_scene::filmSet(g, 320, 180, true, err)) << err;
    capture_scene::startGrid(g);
    ASSERT_FALSE(g.cards.empty());
    const TrackSample& at = trackAt(400);
    const Vec3 lateral{-std::cos(at.heading), 0, std::sin(at.heading)};
    const Vec3 eye = Vec3{at.x, 20, at.z} + lateral * 12.0f;
    g.setCamera(eye, eye + lateral + Vec3{0, -0.12f, 0}, {0, 1, 0}, g.fov, g.nearZ);
    std::vector<int> layers, casterLayers;
    for (const Card& c : g.cards) {
        layers.push_back(c.firstLayer);
        casterLayers.push_back(c.casterLayer);
    }
    auto useCards = [&](bool on) {
        for (size_t i = 0; i < g.cards.size(); ++i) {
            g.cards[i].firstLayer = on ? layers[i] : -1;  // as if never drawn: the meshes everywhere
            g.cards[i].casterLayer = on ? casterLayers[i] : -1;
        }
    };
    for (int preset : {0, 2}) {
        SCOPED_TRACE("preset " + std::to_string(preset));
        capture_scene::usePreset(g, preset);
        const Frame cards = drawForest(g);
        useCards(false);
        const Frame meshes = drawForest(g);
        // The far trees left out: the bands that cards stand in for moved out of reach.
        std::vector<float> nearAt;
        for (InstanceBatch& b : g.batches) {
            nearAt.push_back(b.nearDistance);
            if (g.meshes[size_t(b.mesh)].card >= 0 && b.nearDistance > 0) b.nearDistance = 1e9f;
        }
        const Frame bare = drawForest(g);
        for (size_t i = 0; i < g.batches.size(); ++i) g.batches[i].nearDistance = nearAt[i];
        useCards(true);
        EXPECT_LT(double(cards.triangles), 0.75 * double(meshes.triangles));
        EXPECT_LT(meanAbsoluteDifference(cards.picture, meshes.picture), 2.0);
        EXPECT_GT(meanAbsoluteDifference(bare.picture, meshes.picture), 4.0) << "the far trees are in view";
        EXPECT_EQ(treesMissing(meshes.picture, cards.picture, bare.picture), 0);
    }
    race.gfx = nullptr;
}
