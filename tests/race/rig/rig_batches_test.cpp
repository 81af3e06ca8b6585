#include <gtest/gtest.h>

#include <algorithm>

#include "race/rig/rig.h"
#include "tests/race/fresh_state.h"
#include "tests/race/rig/rig_fixture.h"

namespace {
RigTemplate built() {
    RigTemplate t;
    std::string err;
    EXPECT_TRUE(t.build(rigfix::bike(), err)) << err;
    return t;
}

std::vector<const RigBatch*> batchesOn(const RigTemplate& t, const char* node) {
    std::vector<const RigBatch*> out;
    int32_t n = t.findNode(node);
    for (const RigBatch& b : t.batches)
        if (b.node == n) out.push_back(&b);
    return out;
}
}  // namespace

TEST(RigTemplate, LeafMeshesMergePerMaterialAndSlot) {
    RigTemplate t = built();
    // Under "Bike": Frame, Tank and the swing-arm part by material and slot; the fairing and
    // mirror apart ("KG"), the kit tank ("KS"), the windscreen ("Hidden"), the tail lamp.
    std::vector<std::string> keys;
    for (const RigBatch* b : batchesOn(t, "Bike")) keys.push_back(std::to_string(b->material) + "|" + b->subSlot + "|" + b->paintSlot);
    EXPECT_EQ(keys, (std::vector<std::string>{"0||Base", "0||KG", "0||KS", "4||Base", "7||Hidden"}));
    const RigBatch* base = batchesOn(t, "Bike")[0];
    EXPECT_EQ(base->vertices.size(), 8u);  // Frame and Tank
    const RigBatch* kg = batchesOn(t, "Bike")[1];
    ASSERT_EQ(kg->indices.size(), 12u);  // the fairing, then the mirrored mirror
    EXPECT_EQ(std::vector<uint32_t>(kg->indices.begin(), kg->indices.begin() + 6), (std::vector<uint32_t>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(std::vector<uint32_t>(kg->indices.begin() + 6, kg->indices.end()), (std::vector<uint32_t>{4, 6, 5, 6, 7, 5}));
    // Positions are baked into the rigid node's space: the mirror sits at x 0.3.
    EXPECT_NEAR(kg->centre.x, 0.15f, 1e-5f);
    // The fender is on the fork pivot now, with its own slot; the spokes take the rim colour.
    ASSERT_EQ(batchesOn(t, "ForkSlide").size(), 1u);
    EXPECT_EQ(batchesOn(t, "ForkSlide")[0]->paintSlot, "FF");
    EXPECT_EQ(batchesOn(t, "WheelF")[0]->subSlot, "Rim");
    // Grips stay on their own nodes; the swing arm part went under Swing and merged there.
    EXPECT_EQ(batchesOn(t, "GripR").size(), 1u);
    EXPECT_EQ(batchesOn(t, "Swing").size(), 1u);
    // A lever is a pivot: its blade is drawn on its own node, so it moves with the lever.
    EXPECT_EQ(batchesOn(t, "LeverBlade").size(), 1u);
}

TEST(RigTemplate, ClusterPartsSkinAndSlots) {
    RigTemplate t = built();
    int counts[6] = {};
    for (const RigBatch& b : t.batches)
        if (b.clusterElement >= 0) ++counts[b.clusterElement];
    EXPECT_EQ(std::vector<int>(counts, counts + 6), (std::vector<int>{10, 10, 10, 7, 2, 36}));
    for (const RigBatch& b : t.batches) {
        const std::string& name = t.nodes[b.node].name;
        if (name == "KitS_Bar_12") {
            EXPECT_EQ(std::make_pair(b.clusterElement, b.clusterValue), std::make_pair(5, 12));
        }
        if (name == "KitS_Gear_0") {
            EXPECT_EQ(std::make_pair(b.clusterElement, b.clusterValue), std::make_pair(3, 0));
        }
        if (name == "KitS_Screen") {
            EXPECT_EQ(b.clusterElement, -1);
        }
        EXPECT_NE(name, "KitS_Bar_x");
        if (b.skinned) {
            EXPECT_EQ(name, "RiderBody");
            EXPECT_EQ(b.paintSlot, "");
            EXPECT_EQ(b.radius, 2);
            EXPECT_EQ(b.centre.y, 1);
        }
    }
    EXPECT_EQ(t.joints.size(), 7u);
    // The classifiers by name.
    struct Case {
        const char* node;
        const char* material;
        const char* paint;
        const char* sub;
    } cases[] = {{"KitS_Rim", "PaintBlack", "KS", "Rim"},   {"KitN_Pod", "PaintBlack", "KN", "Accent"},
                 {"Kit_", "Paint", "Base", ""},             {"Helmet", "Helmet", "", ""},
                 {"StripeL", "PaintBlack", "KG", "Accent"}, {"WheelR_RimLip", "PaintBlack", "Base", "Rim"},
                 {"TailUnder", "Paint", "Base", ""},        {"Visor", "Glass", "", ""}};
    for (const Case& c : cases) {
        GNode n;
        n.name = c.node;
        GMaterial m;
        m.name = c.material;
        EXPECT_EQ(paintSlot(n), c.paint) << c.node;
        EXPECT_EQ(materialSlot(n, m), c.sub) << c.node;
    }
}

TEST(RigState, SFittingMovesTheHardPointsAndOtherLettersRestoreThem) {
    RigTemplate t = built();
    RigState s;
    s.init(t, {1, 0, 0});
    std::vector<Vec3> rest = s.translations;
    s.poseRider('S');
    // The front axle sits at the bike-space point of the 'S' geometry.
    Vec3 axle = s.worldPosition(s.wheelF);
    EXPECT_NEAR(axle.y, 0.306f, 1e-4f);
    EXPECT_NEAR(axle.z, -0.72f, 1e-4f);
    EXPECT_NEAR(s.worldPosition(s.wheelR).z, 0.72f, 1e-4f);
    Vec3 grip = s.worldPosition(s.arms[1].gripPoint);
    EXPECT_NEAR(grip.x, -0.312f, 1e-4f);
    EXPECT_NEAR(grip.y, 1.009f, 1e-4f);
    EXPECT_NEAR(s.worldPosition(s.brakeLightPoint).z, 0.84f, 1e-5f);
    EXPECT_NEAR(s.translations[s.hips].y, rest[s.hips].y - 0.063f, 1e-5f);
    for (char letter : {'G', 'Q'}) {
        s.poseRider('S');
        s.poseRider(letter);
        EXPECT_EQ(s.bikeLetter, letter);
        for (size_t i = 0; i < rest.size(); ++i) {
            EXPECT_EQ(s.translations[i].x, rest[i].x) << t.nodes[i].name;
            EXPECT_EQ(s.translations[i].y, rest[i].y) << t.nodes[i].name;
            EXPECT_EQ(s.translations[i].z, rest[i].z) << t.nodes[i].name;
        }
    }
}

TEST(RigState, InitMeasuresTheLimbsAndIsRepeatable) {
    RigTemplate t = built();
    RigState s;
    s.init(t, {1, 0, 0});
    s.init(t, {0, 1, 0});
    EXPECT_EQ(s.fingers.size(), 3u);  // the right index finger only
    EXPECT_EQ(s.helmetNodes.size(), 2u);
    const ArmRig& right = s.arms[0];
    EXPECT_EQ(right.side, 1);
    EXPECT_NEAR(right.upperLength, std::sqrt(0.05f * 0.05f + 0.25f * 0.25f + 0.15f * 0.15f), 1e-5f);
    // The hand's rest position seen from its grip point, put back by the grip point's matrix.
    Vec3 hand = s.world[right.gripPoint].transformPoint(right.handInGrip);
    EXPECT_NEAR((hand - s.worldPosition(right.hand)).length(), 0, 1e-5f);
    EXPECT_NEAR(s.hipsAxes[1].y, 1, 1e-5f);
    EXPECT_NEAR(s.legs[1].kneeAxis.x, 1, 1e-5f);
    // A model without fingers or arms still initialises.
    GModel bare = rigfix::bike();
    for (GNode& n : bare.nodes)
        if (n.name.rfind("Index", 0) == 0 || n.name == "HandL") n.name += "_gone";
    RigTemplate tb;
    std::string err;
    ASSERT_TRUE(tb.build(bare, err));
    RigState b;
    b.init(tb, {1, 1, 1});
    EXPECT_TRUE(b.fingers.empty());
    EXPECT_EQ(b.arms[1].hand, -1);
}

TEST(RigPaint, KitFinishRimAccentBrakeAndSignals) {
    RigTemplate t = built();
    RigState s;
    s.init(t, {0.2f, 0.3f, 0.4f});
    EXPECT_EQ(s.materials[rigfix::kPaint].base.x, 0.2f);
    EXPECT_EQ(s.materials[rigfix::kGlass].translucent, 1);
    EXPECT_EQ(s.materials[rigfix::kGlass].base.w, 0.3f);
    EXPECT_EQ(s.materials[rigfix::kSuit].roughness, 0.43f);
    EXPECT_EQ(s.materials[rigfix::kSuit].flags, 8192u);
    RigPaint k;
    k.paint = {0.9f, 0.1f, 0.1f};
    k.accent = {0, 0, 1};
    k.wheel = {0, 1, 0};
    k.suit = {0.5f, 0.5f, 0};
    k.helmet = {1, 1, 1};
    k.finish = 3;
    s.applyPaint(k);
    const Material& paint = s.materials[rigfix::kPaint];
    EXPECT_EQ(paint.base.x, 0.9f);
    EXPECT_EQ(paint.clearcoat, 0);
    EXPECT_EQ(paint.roughness, 0.74f);
    EXPECT_EQ(s.rimMaterial.base.y, 1);
    EXPECT_EQ(s.rimMaterial.metalness, 0.5f);
    EXPECT_EQ(s.accentMaterial.base.z, 1);
    EXPECT_EQ(s.materials[rigfix::kSuit].base.x, 0.5f);
    EXPECT_EQ(s.materials[rigfix::kHelmet].base.y, 1);
    // A brake light without its own glow gets the default red, flaring with the brake.
    s.updateFrame(10, false, 3, 0.1f, 0.1f, 0.5f);
    EXPECT_NEAR(s.materials[rigfix::kBrakeLight].emissive.x, 1.6f * 5, 1e-5f);
    EXPECT_EQ(s.materials[rigfix::kSignalL].emissive.x, 4);  // steering left, first half of the blink
    EXPECT_EQ(s.materials[rigfix::kSignalR].emissive.x, 0);
    s.updateFrame(10, false, 3, 0.1f, 0.4f, 0);
    EXPECT_EQ(s.materials[rigfix::kSignalL].emissive.x, 0);
    // Other bikes never touch the cluster or the signals.
    s.poseRider('G');
    ClusterReadout before = s.cluster;
    s.updateFrame(50, false, 5, 0.5f, 0.1f, 0);
    EXPECT_EQ(s.cluster.units, before.units);
    EXPECT_EQ(s.materials[rigfix::kSignalL].emissive.x, 0);
}

TEST(ClusterReadout, SpeedsAndGearsInKilometresAndMiles) {
    struct Case {
        float v;
        bool mph;
        int gear;
        ClusterReadout want;
    } cases[] = {
        {0, false, 3, {-1, -1, 0, 0, 0, 0}},      {27.78f, false, 4, {1, 0, 0, 4, 0, 10}},
        {27.78f, true, 4, {-1, 6, 2, 4, 1, 10}},  {0.2f, false, 2, {-1, -1, 1, 0, 0, 1}},
        {120, false, 9, {4, 3, 2, 6, 0, 36}},     {400, true, 6, {8, 9, 5, 6, 1, 36}},
        {1.5f, false, 0, {-1, -1, 5, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        ClusterReadout r;
        clusterReadout(r, c.v, c.mph, c.gear);
        for (int e = 0; e < 6; ++e) EXPECT_EQ(r.value(e), c.want.value(e)) << c.v << " element " << e;
    }
}
