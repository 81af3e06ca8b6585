/*
 * Builds a rig template from a synthetic bike and poses a rider state made from it. The template
 * must come first, because the state is initialised from it and takes its pivot indices. Changes
 * to the state's local translations or ragdoll fields are followed by updatePose() before world
 * positions are read.
 */
#include <gtest/gtest.h>

#include "race/rig/rig.h"
#include "tests/race/fresh_state.h"
#include "tests/race/race_harness.h"

TEST(RigTemplate, PivotsAboveTheModelAndRequiredNodes) {
    GModel m = harness::syntheticBike();
    RigTemplate t;
    std::string err;
    ASSERT_TRUE(t.build(m, err)) << err;
    std::vector<std::string> first;
    for (int i = 0; i < 7; ++i) first.push_back(t.nodes[t.order[i]].name);
    EXPECT_EQ(first, (std::vector<std::string>{"_root", "_spin", "_pitch", "_inner", "_tilt", "_model", "Bike"}));
    EXPECT_EQ(t.order.size(), t.nodes.size());
    int wheelF = t.findNode("WheelF");
    EXPECT_EQ(t.nodes[t.nodes[wheelF].parent].name, "ForkSlide");
    EXPECT_EQ(t.nodes[t.nodes[t.findNode("WheelR")].parent].name, "Swing");
    // The reparenting keeps the wheels where they were.
    RigTemplate plain;
    // Filling in the nodes alone, without build(), gives the model's original hierarchy, against
    // which the reparented wheel is compared.
    plain.nodes = m.nodes;
    Vec3 was = nodeWorld(plain, plain.findNode("WheelF")).transformPoint({0, 0, 0});
    Vec3 now = nodeWorld(t, wheelF).transformPoint({0, 0, 0});
    EXPECT_NEAR(was.y, now.y, 1e-5f);
    EXPECT_NEAR(was.z, now.z, 1e-5f);
    for (const char* missing : {"Bike", "Steer", "Rider", "DazoTFT"}) {
        // A fresh model for each name, so that exactly one required node is missing per pass.
        GModel broken = harness::syntheticBike();
        for (GNode& n : broken.nodes)
            if (n.name == missing) n.name = "Other";
        RigTemplate b;
        std::string e;
        EXPECT_FALSE(b.build(broken, e)) << missing;
        EXPECT_EQ(e, "DAZO model is missing the rig or instrument cluster");
    }
}

TEST(RigState, InitCachesNodesAndTheRagdollPlacesTheBody) {
    GModel m = harness::syntheticBike();
    RigTemplate t;
    std::string err;
    ASSERT_TRUE(t.build(m, err));
    RigState s;
    s.init(t, {1, 0, 0});
    EXPECT_GE(s.hips, 0);
    EXPECT_GE(s.upperArm[1], 0);
    EXPECT_EQ(s.leverL, -1);
    EXPECT_EQ(s.bodyNodes.size(), 9u);  // everything under "Rider"
    // Moving the outermost pivot by 10 must carry the whole chain, so the head's world x becomes
    // 10.
    s.translations[t.rootPivot] = {10, 0, 0};
    s.updatePose();
    EXPECT_NEAR(s.worldPosition(s.head).x, 10, 1e-5f);
    s.ragdoll = true;
    s.ragdollPosition = {0, 5, 0};
    s.ragdollOffset = Mat4::identity();
    s.updatePose();
    EXPECT_NEAR(s.worldPosition(s.riderNode).y, 5, 1e-5f);
    // The hips keep their 0.2 offset above the rider node, which the ragdoll has put at 5.
    EXPECT_NEAR(s.worldPosition(s.hips).y, 5.2f, 1e-5f);
    // Aiming a bone turns its local axis towards the target.
    s.ragdoll = false;
    s.updatePose();
    int arm = s.upperArm[0];
    Vec3 origin = s.worldPosition(arm);
    s.aimBone(arm, {0, 1, 0}, origin + Vec3{1, 0, 0}, origin);
    // Read without another updatePose(), so aimBone() itself has to leave the new world rotation
    // behind. The target lies one unit along +x, hence an axis x of 1.
    Vec3 axis = s.worldRotations[arm].rotate({0, 1, 0});
    EXPECT_NEAR(axis.x, 1, 1e-4f);
}
