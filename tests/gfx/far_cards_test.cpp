// Far cards on a renderer without a GL context: which parts carry a model's card, where the
// card stands in for the meshes (and where the two fade over), and which rows each pass then
// draws of the model's parts and of its card.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gfx/frame_stats.h"
#include "gfx/gfx.h"
#include "tests/gfx/box_scene.h"
#include "tests/gfx/culling_scene.h"

namespace {

// A drawable mesh whose typical triangle is `size` metres.
int addPart(Gfx& g, float size) { return addDrawable(g, size * 1.4142136f); }

Material flagged(uint32_t flags) {
    Material m;
    m.flags = flags;
    return m;
}

constexpr float kFocal = 329.49f;  // pixels a metre covers at 1 m (lookDownMinusZ)

// Of the items a pass draws with mesh (or, with mesh -1, with a card): the z of every row's
// translation and its colour's alpha.
struct Drawn {
    float z, alpha;
    bool operator==(const Drawn& o) const { return z == o.z && std::abs(alpha - o.alpha) < 1e-3f; }
};
std::vector<Drawn> rowsOf(const Gfx& g, const std::vector<DrawItem>& items, int mesh, bool fading) {
    std::vector<Drawn> out;
    for (const DrawItem& it : items) {
        if ((mesh >= 0 ? it.mesh != mesh || it.card >= 0 : it.card < 0) || bool(it.material.flags & F_FADE) != fading)
            continue;
        for (int r = it.frameRow; r < it.frameRow + it.frameRowCount; ++r)
            out.push_back({g.frameRows[size_t(r)].r2.w, g.frameRows[size_t(r)].color.w});
    }
    return out;
}

}  // namespace

TEST(FarCards, TheFirstTintedPartCarriesTheCardInViewAndTheFirstCasterInTheShadows) {
    Gfx g;
    const int bark = addPart(g, 0.2f), needles = addPart(g, 1.0f), lights = addPart(g, 0.05f);
    const int card = g.addCard(
        {{bark, flagged(F_BOUGH), 1}, {needles, flagged(F_TREE | F_NEEDLE), 0}, {lights, flagged(F_TWINKLE), 0}});
    ASSERT_EQ(card, 0);
    EXPECT_NEAR(g.cards[0].detail, 1.0f, 1e-5f) << "the coarsest part's typical triangle";
    EXPECT_EQ(g.meshes[size_t(bark)].card, 0);
    EXPECT_EQ(g.meshes[size_t(bark)].cardCarrier, kCarriesCardShadow);
    EXPECT_EQ(g.meshes[size_t(needles)].cardCarrier, kCarriesCard);
    EXPECT_EQ(g.meshes[size_t(lights)].cardCarrier, 0);
    // A part of one card cannot join another; without a part there is no card.
    EXPECT_EQ(g.addCard({{bark, Material{}, 1}}), -1);
    EXPECT_EQ(g.addCard({}), -1);
    EXPECT_EQ(g.addCard({{99, Material{}, 1}}), -1);
    // Nothing tinted, nothing casting: the first part is seen, none casts.
    const int plain = addPart(g, 0.5f);
    ASSERT_EQ(g.addCard({{plain, Material{}, 0}}), 1);
    EXPECT_EQ(g.meshes[size_t(plain)].cardCarrier, kCarriesCard);
}

TEST(FarCards, ACardStandsInWhereTheDetailFallsUnderAPixelAndInTheFarCascades) {
    Gfx g;
    const int part = addPart(g, 0.5f);
    ASSERT_EQ(g.addCard({{part, Material{}, 1}}), 0);
    // Not drawn into the atlas yet: the meshes everywhere.
    EXPECT_EQ(g.cardShare(part, false, -1, 0.1f), 0);
    EXPECT_EQ(g.cardShare(part, true, 3, 1), 0);
    g.cards[0].firstLayer = 0;
    struct Case {
        bool shadow;
        int cascade;
        float pixelsPerMetre;  // the 0.5 m detail covers half of it
        float share;
    };
    const Case cases[] = {
        {false, -1, 2.6f, 0},        {false, -1, 2.5f, 0}, {false, -1, 2.25f, 0.5f}, {false, -1, 2.0f, 1},
        {false, -1, 0.5f, 1},        {false, -1, 0, 0},    {true, 0, 0.1f, 0},       {true, 1, 0.1f, 0},
        {true, kFarCascade, 100, 1}, {true, 3, 100, 1},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(g.cardShare(part, c.shadow, c.cascade, c.pixelsPerMetre), c.share, 1e-5f)
            << c.shadow << " " << c.cascade << " " << c.pixelsPerMetre;
    // A card kept out of view only ever casts.
    const int nearPart = addPart(g, 0.5f);
    ASSERT_EQ(g.addCard({{nearPart, Material{}, 1}}, false), 1);
    g.cards[1].firstLayer = 8;
    EXPECT_EQ(g.cardShare(nearPart, false, -1, 0.01f), 0);
    EXPECT_EQ(g.cardShare(nearPart, true, 3, 100), 1);
    // A mesh of no card, or none at all.
    EXPECT_EQ(g.cardShare(addPart(g, 0.5f), false, -1, 0.01f), 0);
    EXPECT_EQ(g.cardShare(-1, false, -1, 0.01f), 0);
}

TEST(FarCards, EachPassDrawsTheMeshesNearTheCardFarAndBothOverTheFade) {
    Gfx g;
    lookDownMinusZ(g);
    g.cardQuad = addPart(g, 1);
    const int bark = addPart(g, 0.2f), needles = addPart(g, 1.0f);
    const Material barkMat = flagged(F_BOUGH), needleMat = flagged(F_TREE | F_NEEDLE);
    ASSERT_EQ(g.addCard({{bark, barkMat, 1}, {needles, needleMat, 0}}), 0);
    g.cards[0].firstLayer = 0;
    // Trees straight ahead: the 1 m needles cover 1 pixel at 329.5 m, 1.25 at 263.6 m.
    const float zs[] = {-100, -290, -500};
    const float shareAt290 = (1.25f - kFocal / 290) / 0.25f;
    std::vector<Inst> rows;
    for (float z : zs) rows.push_back(scaledRow(1, {0, 0, z}));
    const int barkBatch = g.addInstances(bark, barkMat, rows, 1);
    const int needleBatch = g.addInstances(needles, needleMat, rows, 0);
    g.uploadInstances();
    Vec4 planes[5];
    frustumPlanes(g.proj.mul(g.view), planes);
    const std::vector<DrawItem> items = {itemOf(g, barkBatch), itemOf(g, needleBatch)};
    std::vector<DrawItem> out;
    g.cullBatchRows(items, false, -1, planes, 5, out);
    // Each part near whole, over the fade with the mesh's share; the card carried by the
    // needles' rows, over the fade with its own share, then whole.
    for (int mesh : {bark, needles}) {
        EXPECT_EQ(rowsOf(g, out, mesh, false), (std::vector<Drawn>{{-100, 1}})) << mesh;
        EXPECT_EQ(rowsOf(g, out, mesh, true), (std::vector<Drawn>{{-290, 1 - shareAt290}})) << mesh;
    }
    EXPECT_EQ(rowsOf(g, out, -1, false), (std::vector<Drawn>{{-500, 1}}));
    EXPECT_EQ(rowsOf(g, out, -1, true), (std::vector<Drawn>{{-290, shareAt290}}));
    for (const DrawItem& it : out) {
        if (it.card < 0) continue;
        EXPECT_EQ(it.mesh, g.cardQuad);  // one quad in view
        EXPECT_TRUE(it.material.flags & F_CARD);
        EXPECT_EQ(it.batch, needleBatch);
    }
    EXPECT_EQ(out.back().card, 0) << "the cards go out after the meshes";

    // A near slice draws the caster's meshes; a far one its card, from the caster's rows.
    g.sunDir = {0, 1, 0};
    for (int c : {1, 3}) {
        g.cascades[c].sphereCentre = {0, 0, -300};
        g.cascades[c].sphereRadius = 400;
        g.cascades[c].texelSize = 0.5f;
    }
    g.frameRows.clear();
    g.cullBatchRows({itemOf(g, barkBatch)}, true, 1, nullptr, 0, out);
    EXPECT_EQ(rowsOf(g, out, bark, false).size(), 3u);
    EXPECT_TRUE(rowsOf(g, out, -1, false).empty());
    g.frameRows.clear();
    g.cullBatchRows({itemOf(g, barkBatch)}, true, 3, nullptr, 0, out);
    EXPECT_TRUE(rowsOf(g, out, bark, false).empty());
    ASSERT_EQ(rowsOf(g, out, -1, false).size(), 3u);
    EXPECT_EQ(out[0].mesh, g.cardQuad);
    EXPECT_EQ(out[0].batch, barkBatch);
    EXPECT_EQ(out[0].castsShadow, 1);
}
