#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>
#include <thread>

#include "gfx/records/shader_interface.h"
#include "race/track_query.h"
#include "tests/without_threads.h"
#include "tests/world/scenery/scenery_fixture.h"
#include "tools/assetgen/image_writer.h"
#include "world/scenery/scenery_placement.h"
#include "world/scenery/scenery_textures.h"

using namespace scenery_test;

namespace {

const char* const kTrunks[kTreeSpecies] = {"XmasFir", "FrostSpire", "CandySpruce", "MoonCedar",
                                           "LanternBirch", "SnowPine", "RimeFir", "CragPine"};

size_t itemsWithTexture(const Gfx& gfx, int texture) {
    size_t n = 0;
    for (const DrawItem& d : gfx.staticItems) n += d.material.texture == texture;
    return n;
}

int textureIndex(const Gfx& gfx, int order) { return int(gfx.baseTextureCount) + order; }

// The placement rules every tree of a dressed track keeps: off the road and out of the
// loops (at least 18.5 m from every centre-line sample: the closest rule is 19 m from a
// decimated outline), clear of the stands, and spaced from each other.
void expectTreesWithinTheRules(const Gfx& gfx, size_t atLeast) {
    struct Tree {
        Vec3 p;
        int kind;
    };
    std::vector<Tree> trees;
    for (int k = 0; k < kTreeSpecies; ++k)
        for (const Vec3& p : instancesOf(gfx, kTrunks[k])) trees.push_back({p, k});
    EXPECT_GE(trees.size(), atLeast);
    size_t tooNear = 0, inCrowd = 0;
    for (const Tree& t : trees) {
        if (distanceToCentreLine(t.p) < 18.5f) ++tooNear;
        for (const Vec3& c : crowdPoints)
            if ((t.p - c).length() < 43 - 1e-3f) ++inCrowd;
    }
    EXPECT_EQ(tooNear, 0u);
    EXPECT_EQ(inCrowd, 0u);
    // Spacing: no two trunks closer than 0.87 x the sum of their (unscaled) radii times the
    // smallest scale the stages use (0.8).
    size_t crowded = 0;
    for (size_t i = 0; i < trees.size(); ++i)
        for (size_t j = i + 1; j < trees.size(); ++j) {
            float d = (trees[i].p - trees[j].p).length();
            if (d < 0.87f * 0.8f * (treeRadius[trees[i].kind] + treeRadius[trees[j].kind]) - 1e-3f) ++crowded;
        }
    EXPECT_EQ(crowded, 0u);
}

}  // namespace

TEST(SceneryBuild, SameSceneryOnEveryBuildAndThreadCount) {
    const uint64_t once = sceneryHash(*dressed(0, 1));
    EXPECT_EQ(sceneryHash(*dressed(0, 1)), once);
    EXPECT_EQ(sceneryHash(*dressed(0, 8)), once);
    EXPECT_EQ(sceneryHash(*dressed(0, 3)), once);
    customPoints = rectangleTrack();
    EXPECT_NE(sceneryHash(*dressed(2, 8)), once);
}

// Where no thread can be started, the textures are painted and the stages built on the
// calling thread, to the same scenery.
TEST(SceneryBuild, NoThreadToSpareBuildsTheSameScenery) {
    const uint64_t once = sceneryHash(*dressed(0, 8));
    int code = without_threads::runInChild([once] {
        try {
            std::thread([] {}).join();
            return 2;  // the child could start a thread after all: nothing would be shown
        } catch (const std::system_error&) {
        }
        return sceneryHash(*dressed(0, 8)) == once ? 0 : 1;
    });
    if (code == without_threads::kNoFilter) GTEST_SKIP() << "this system cannot refuse threads to a process";
    EXPECT_EQ(code, 0) << "1: other scenery, 2: threads still started, " << without_threads::kThrew
                       << ": the build threw, negative: ended by that signal";
}

TEST(SceneryBuild, DefaultCircuitCounts) {
    auto gfx = dressed(0);
    ASSERT_EQ(track.loops.size(), 4u);
    ASSERT_EQ(track.jumps.size(), 7u);
    ASSERT_EQ(track.boostPads.size(), 34u);
    // Two stands at the start, one per loop, one per big jump (indices 0, 2, 4, 6).
    ASSERT_EQ(crowdPoints.size(), 10u);
    for (const Vec3& p : crowdPoints) {
        EXPECT_FLOAT_EQ(p.y, 4);
        EXPECT_NEAR(distanceToCentreLine(p), 29, 0.5f);
    }
    ASSERT_EQ(jumpRings.size(), 7u);
    for (size_t i = 0; i < jumpRings.size(); ++i) {
        const JumpRing& r = jumpRings[i];
        const TrackJump& j = track.jumps[i];
        EXPECT_EQ(r.jump, int(i));
        EXPECT_FLOAT_EQ(r.radius, j.big ? 5.6f : 4.6f);
        EXPECT_FLOAT_EQ(r.centre.y, j.ringHeight);
        const GroundPoint c = trackPointRace(j.ringRace, 0);
        EXPECT_NEAR(r.centre.x, c.x, 1e-3f);
        EXPECT_NEAR(r.centre.z, c.z, 1e-3f);
        // Its ice grows round it: one icy item centred on the ring, a little wider than it (the
        // sphere holds the box round the spikes).
        // Its shadow in the far slices comes from coarser copies.
        size_t ice = 0;
        for (const DrawItem& d : gfx->staticItems)
            if ((d.material.flags & F_ICE) && (d.centre - r.centre).length() < 1 && d.radius > r.radius &&
                d.radius < 2.5f * r.radius) {
                ++ice;
                const int copy = gfx->meshes[size_t(d.mesh)].coarser;
                ASSERT_GE(copy, 0) << i;
                EXPECT_EQ(gfx->meshes[size_t(copy)].casterOnly, 1) << i;
            }
        EXPECT_EQ(ice, 1u) << i;
    }
    // The ring over each jump and the eight- and six-sided posts and rods are drawn from afar
    // with fewer segments.
    auto chainOf = [&](int mesh) {
        std::vector<size_t> indices;
        for (int m = mesh; m >= 0; m = gfx->meshes[size_t(m)].coarser)
            indices.push_back(gfx->cpuIndices[size_t(m)].size());
        return indices;
    };
    EXPECT_EQ(chainOf(ringMesh), (std::vector<size_t>{48 * 10 * 6, 24 * 6 * 6, 12 * 4 * 6}));
    std::set<std::vector<size_t>> cylinders;
    for (const InstanceBatch& b : gfx->batches)
        if (gfx->cpuVertices[size_t(b.mesh)].size() == 2 * 9 || gfx->cpuVertices[size_t(b.mesh)].size() == 2 * 7)
            cylinders.insert(chainOf(b.mesh));
    EXPECT_EQ(cylinders, (std::set<std::vector<size_t>>{{48, 24}, {36, 18}}));
    // Lamps: 34 boost pads, 22 in each loop and 84 lamp posts (87 slots every 48 m from 20 m,
    // of which the loops at 538.7, 925.7 and 2473.3 m each take one; the loop at 2243.2 m
    // falls between two posts).
    size_t alwaysOn = 0;
    for (const Lamp& l : gfx->staticLamps) alwaysOn += l.alwaysOn;
    EXPECT_EQ(gfx->staticLamps.size(), 34u + 88u + 84u);
    EXPECT_EQ(alwaysOn, 34u + 88u);
    // Advertising boards every 220 m from 150 m (19 places), less those by a loop (590) or a
    // ramp (1250, 2790, 3670): 15 boards in one item, each showing one panel of the banner.
    const int banner = textureIndex(*gfx, 7);
    ASSERT_EQ(itemsWithTexture(*gfx, banner), 1u);
    for (const DrawItem& d : gfx->staticItems)
        if (d.material.texture == banner) {
            EXPECT_EQ(gfx->cpuVertices[size_t(d.mesh)].size(), 15u * 24u);
        }
    // A warning gate before every loop and every jump; the start gate's beam carries the board.
    EXPECT_EQ(itemsWithTexture(*gfx, textureIndex(*gfx, 11)), 4u);
    EXPECT_EQ(itemsWithTexture(*gfx, textureIndex(*gfx, 12)), 7u);
    EXPECT_EQ(itemsWithTexture(*gfx, textureIndex(*gfx, 10)), 1u);
    // Every loop's three models, at every distance.
    EXPECT_EQ(instancesOf(*gfx, "HelixFrame").size(), 4u);
    EXPECT_EQ(instancesOf(*gfx, "VectorBase").size(), 34u);
    expectTreesWithinTheRules(*gfx, 2000);
    // The roadside snowbanks stand beside the road, not on it.
    for (const Vec3& p : instancesOf(*gfx, "Snowbank1")) EXPECT_GT(distanceToCentreLine(p), 14);
    EXPECT_TRUE(missingModelNames().empty()) << *missingModelNames().begin();
}

TEST(SceneryBuild, CustomTrackCounts) {
    customPoints = rectangleTrack();
    auto gfx = dressed(2);
    ASSERT_EQ(track.kind, 2);
    ASSERT_EQ(track.loops.size(), 4u);
    ASSERT_EQ(track.jumps.size(), 2u);
    EXPECT_EQ(crowdPoints.size(), 2u + 4u + 1u);
    ASSERT_EQ(jumpRings.size(), 2u);
    EXPECT_FLOAT_EQ(jumpRings[0].radius, 5.6f);
    EXPECT_FLOAT_EQ(jumpRings[1].radius, 4.6f);
    // 24 pad lamps, 88 loop lamps, 40 posts (44 slots, one taken by each loop).
    EXPECT_EQ(gfx->staticLamps.size(), 24u + 88u + 40u);
    // Boards at 150 + 220 k up to 1910 m, less those by the loops at 304 and 829 m.
    for (const DrawItem& d : gfx->staticItems)
        if (d.material.texture == textureIndex(*gfx, 7)) {
            EXPECT_EQ(gfx->cpuVertices[size_t(d.mesh)].size(), 7u * 24u);
        }
    expectTreesWithinTheRules(*gfx, 1000);
    // A Christmas set by some of the stands.
    EXPECT_GE(instancesOf(*gfx, "Snowman").size(), 1u);
    EXPECT_LE(instancesOf(*gfx, "Snowman").size(), crowdPoints.size());
}

TEST(SceneryBuild, RegisteredModelsCarryTheirFlagsAndRealExtent) {
    auto gfx = dressed(0);
    struct Case {
        const char* name;
        uint32_t flags;
    } cases[] = {
        {"XmasFirFronds", F_PIGMENT | F_NEEDLE | F_TREE | F_BOUGH},
        {"XmasFirL2", F_PIGMENT | F_BOUGH | F_TREE},
        {"XmasFirSnow", F_PIGMENT | F_SNOW | F_BOUGH},
        {"Wreath", F_PIGMENT},
        {"FirTips", F_PIGMENT | F_TREE | F_LEAF},
        {"Fan3", F_PIGMENT | F_FAN},
        {"FanLow2", F_PIGMENT | F_FAN},
        {"BayLED", F_PIGMENT | F_PULSE},
        {"CandyCane", F_CANDY},
        {"Snowbank1", F_PIGMENT | F_SNOW},
        {"CandyCaneSnow", F_PIGMENT | F_SNOW},
        {"GingerbreadGlow", F_PIGMENT | F_TWINKLE},
        {"Fir", F_PIGMENT | F_TREE},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(modelRegistry.count(c.name), 1u) << c.name;
        EXPECT_EQ(modelRegistry.at(c.name).material.flags, c.flags) << c.name;
    }
    EXPECT_EQ(modelRegistry.at("BayLED").castsShadow, 0);
    EXPECT_EQ(modelRegistry.at("BayMetal").castsShadow, 1);
    EXPECT_FLOAT_EQ(modelRegistry.at("CandyCane").material.clearcoat, 0.22f);
    EXPECT_EQ(gfx->cpuVertices[size_t(modelRegistry.at("CandyCane").mesh)].size(), 185u * 41u);  // lathed
    // The lathed cane and the subdivided snow each have two coarser copies for far instances,
    // with at most a third of the triangles at each step; the canes, which cast shadows out to
    // 450 m, two more merged from the coarsest for the shadow slices alone.
    for (const char* name : {"CandyCane", "CandyCaneSnow", "Snowbank0", "Snowbank1", "Snowbank2"}) {
        int mesh = modelRegistry.at(name).mesh;
        for (int step = 0; step < 2; ++step) {
            const GpuMesh& m = gfx->meshes[size_t(mesh)];
            ASSERT_GE(m.coarser, 0) << name << " " << step;
            EXPECT_GT(m.triangleSize, 0) << name;
            EXPECT_LE(3 * gfx->cpuIndices[size_t(m.coarser)].size(), gfx->cpuIndices[size_t(mesh)].size()) << name;
            EXPECT_EQ(gfx->meshes[size_t(m.coarser)].casterOnly, 0) << name;
            mesh = m.coarser;
        }
        int casters = 0;
        for (int m = gfx->meshes[size_t(mesh)].coarser; m >= 0; m = gfx->meshes[size_t(m)].coarser, ++casters)
            EXPECT_EQ(gfx->meshes[size_t(m)].casterOnly, 1) << name;
        EXPECT_EQ(casters, startsWith(name, "CandyCane") ? 2 : 0) << name;
    }
    EXPECT_EQ(gfx->meshes[size_t(modelRegistry.at("XmasFirL1").mesh)].coarser, -1);
    // The props, the crowd and the loops are merged for far instances; the crowd's and the
    // loops' copies only ever cast shadows. The trees and the lights keep one mesh.
    struct Chain {
        const char* name;
        bool merged, casterOnly;
    };
    const Chain chains[] = {{"Fan3", true, true},
                            {"HelixFrame", true, true},
                            {"Snowman", true, false},
                            {"Gingerbread", true, false},
                            {"HelixLight", false, false},
                            {"XmasFirFronds", false, false},
                            {"GingerbreadGlow", false, false},
                            {"FirTips", false, false},
                            {"MysteryCase", false, false}};
    for (const Chain& c : chains) {
        const DrawItem& d = modelRegistry.at(c.name);
        int mesh = gfx->meshes[size_t(d.mesh)].coarser;
        EXPECT_EQ(mesh >= 0, c.merged) << c.name;
        for (; mesh >= 0; mesh = gfx->meshes[size_t(mesh)].coarser) {
            EXPECT_EQ(gfx->meshes[size_t(mesh)].casterOnly, c.casterOnly ? 1 : 0) << c.name;
            for (const Vertex& v : gfx->cpuVertices[size_t(mesh)])
                ASSERT_LE((v.position - d.centre).length(), d.radius * 1.0001f + 1e-4f) << c.name;
        }
    }
    // Every model's vertices lie inside its template's sphere, and the loop's is as big as the
    // loop (not a 3 m ball that culls it away).
    for (const auto& [name, d] : modelRegistry)
        for (const Vertex& v : gfx->cpuVertices[size_t(d.mesh)])
            ASSERT_LE((v.position - d.centre).length(), d.radius * 1.0001f + 1e-4f) << name;
    EXPECT_GT(modelRegistry.at("HelixFrame").radius, 14);
    // The tree bands and the shadow rules of the flush.
    for (const InstanceBatch& b : gfx->batches) {
        if (b.mesh == modelRegistry.at("XmasFirL1").mesh) {
            EXPECT_FLOAT_EQ(b.nearDistance, 57);
            EXPECT_FLOAT_EQ(b.farDistance, 340);
            EXPECT_EQ(b.tracedBeyondBand, 1);
            EXPECT_FLOAT_EQ(std::fmod(std::fabs(b.reference.x), 40.0f), 20);
        }
        if (b.mesh == modelRegistry.at("Snowbank1").mesh) {
            EXPECT_EQ(b.castsShadow, 0);
        }
        if (b.mesh == modelRegistry.at("HelixLight").mesh) {
            EXPECT_EQ(b.castsShadow, 0);
        }
        if (b.mesh == modelRegistry.at("HelixFrame").mesh) {
            EXPECT_FLOAT_EQ(b.farDistance, 0);
        }
    }
}

TEST(SceneryBuild, EveryTreeSpeciesHasACardForEachOfItsBands) {
    auto gfx = dressed(0);
    ASSERT_EQ(gfx->cards.size(), 3u * kTreeSpecies);
    auto meshOf = [&](const std::string& name) { return gfx->meshes[size_t(modelRegistry.at(name).mesh)]; };
    for (const char* species : kTrunks) {
        const std::string S = species;
        const GpuMesh trunk = meshOf(S), l1 = meshOf(S + "L1"), l2 = meshOf(S + "L2");
        ASSERT_GE(trunk.card, 0) << S;
        const Card& nearCard = gfx->cards[size_t(trunk.card)];
        const Card& midCard = gfx->cards[size_t(l1.card)];
        const Card& farCard = gfx->cards[size_t(l2.card)];
        // The full model keeps its meshes in view; its card casts its far shadows from the trunk.
        EXPECT_EQ(nearCard.inView, 0) << S;
        EXPECT_EQ(midCard.inView, 1) << S;
        EXPECT_EQ(farCard.inView, 1) << S;
        EXPECT_TRUE(trunk.cardCarrier & kCarriesCardShadow) << S;
        EXPECT_EQ(meshOf(S + "Ice").card, trunk.card) << S;
        EXPECT_EQ(meshOf(S + "Snow").card, trunk.card) << S;
        // The lights keep their meshes at every distance.
        for (const char* lights : {"Lights", "L1Lights"}) {
            if (modelRegistry.count(S + lights)) {
                EXPECT_EQ(meshOf(S + lights).card, -1) << S << lights;
            }
        }
        // The needles carry the middle card in view (their rows hold the tint), the bark casts it;
        // the crown carries the far card and casts nothing, as it does not.
        if (modelRegistry.count(S + "L1Fronds")) {
            EXPECT_EQ(meshOf(S + "L1Fronds").cardCarrier, kCarriesCard) << S;
            EXPECT_EQ(l1.cardCarrier, kCarriesCardShadow) << S;
            EXPECT_EQ(midCard.parts.size(), 2u) << S;
        } else {
            EXPECT_EQ(l1.cardCarrier, kCarriesCard | kCarriesCardShadow) << S;
        }
        EXPECT_EQ(l2.cardCarrier, kCarriesCard) << S;
        EXPECT_EQ(farCard.parts.size(), 1u) << S;
        EXPECT_FALSE(farCard.parts[0].castsShadow) << S;
        EXPECT_GT(midCard.detail, 0.1f) << S;
        // Without a device nothing is drawn into the atlas: the meshes stand everywhere.
        EXPECT_LT(midCard.firstLayer, 0) << S;
    }
}

TEST(SceneryBuild, AMissingModelPlacesNothingAndIsLoggedOnce) {
    GModel lacking = winter();
    for (GNode& n : lacking.nodes)
        if (n.name == "IceCrystal" || n.name == "Wreath") n.name += "Gone";
    auto gfx = dressed(0, 0, &lacking);
    EXPECT_EQ(missingModelNames().count("IceCrystal"), 1u);
    EXPECT_EQ(modelRegistry.count("IceCrystal"), 0u);
    // Without a wreath model the posts stand, lit, with no wreaths; nothing asks for one.
    EXPECT_EQ(missingModelNames().count("Wreath"), 0u);
    EXPECT_TRUE(instancesOf(*gfx, "WreathLights").empty());
    EXPECT_EQ(gfx->staticLamps.size(), 34u + 88u + 84u);
    // Everything else is there: a second build of the same models asks again and logs no more.
    const size_t logged = missingModelNames().size();
    dressed(0, 0, &lacking);
    EXPECT_EQ(missingModelNames().size(), logged);
}

// The kit's textures as PNG files for a look (build/test_output/scenery_textures).
TEST(SceneryTextures, WrittenForReview) {
    std::vector<Image> images = paintSceneryTextures(0);
    ASSERT_EQ(images.size(), 13u);
    const std::filesystem::path folder = std::filesystem::path(KV_TEST_OUTPUT) / "scenery_textures";
    std::filesystem::create_directories(folder);
    for (size_t i = 0; i < images.size(); ++i) {
        std::vector<uint8_t> png = encodePng(images[i].width, images[i].height, images[i].pixels);
        ASSERT_FALSE(png.empty());
        std::ofstream(folder / (std::string(kSceneryTextureNames[i]) + ".png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    // The road's markings are blends over the speckled asphalt (the speck shows through) and
    // smoother than it (a lower alpha, which the road shading reads as roughness).
    const Image& road = images[0];
    auto alpha = [&](int x, int y) { return road.pixels[size_t(y * road.width + x) * 4 + 3]; };
    EXPECT_EQ(alpha(26, 10), 127);   // edge line, alpha 0.5
    EXPECT_EQ(alpha(256, 10), 140);  // centre dash, alpha 0.55
    EXPECT_GE(alpha(256, 300), 165);  // in the gap between dashes: asphalt
    EXPECT_GE(alpha(100, 10), 165);  // asphalt, at least 0.65
    std::set<uint8_t> shades;
    for (int y = 0; y < road.height; ++y) shades.insert(road.pixels[size_t(y * road.width + 26) * 4]);
    EXPECT_GT(shades.size(), 3u);
    // The printed boards carry their text: some pixels of the ink colour in every panel.
    const Image& banner = images[7];
    for (int panel = 0; panel < 4; ++panel) {
        const uint8_t* bg = &banner.pixels[size_t(2 * 2048 + panel * 512) * 4];
        size_t differing = 0;
        for (int y = 20; y < 108; ++y)
            for (int x = panel * 512; x < panel * 512 + 512; ++x)
                differing += std::memcmp(&banner.pixels[size_t(y * 2048 + x) * 4], bg, 3) != 0;
        EXPECT_GT(differing, 2000u) << panel;
    }
}
