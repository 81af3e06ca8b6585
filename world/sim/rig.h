// The bike-and-rider rig: one template built from the bike model's node tree at start-up,
// and one pose instance per rider that the race moves and the scene submission draws. Both
// are plain data: the renderer's meshes of the rig belong to the rig drawing (world/).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/math.h"
#include "gfx/glb_model.h"

struct RigTemplate {
    std::vector<GNode> nodes;  // the model's nodes, then the pivots added by the build
    std::vector<int32_t> order;  // update order: every parent before its children
    std::vector<GMaterial> materials;
    std::vector<int32_t> joints;
    std::vector<Mat4> inverseBinds;
    int32_t rootPivot = -1, spinPivot = -1, pitchPivot = -1, innerPivot = -1, tiltPivot = -1,
            modelPivot = -1;

    // Builds the node tree from the loaded bike model: the six pivots above it, the fork and
    // swing-arm pivots, the skin and the update order. False with the message when a required
    // node is missing. Uploads nothing: the rig drawing makes the meshes from the same model.
    bool build(const GModel& model, std::string& error);
    int32_t findNode(const std::string& name) const;
};

int32_t addPivotNode(RigTemplate& rig, const char* name, int32_t parent);
Mat4 nodeWorld(const RigTemplate& rig, int32_t node);
void reparentKeepWorld(RigTemplate& rig, int32_t node, int32_t newParent);

// Five linear colours and a finish: what the paint of one rider's rig is made of.
struct Livery {
    Vec3 paint, accent, wheel, suit, helmet;
    int32_t finish = 0;  // 0 to 4
};

struct RigState {
    const RigTemplate* rig = nullptr;
    std::vector<Vec3> translations;
    std::vector<Vec3> scales;
    std::vector<Quat> rotations;
    std::vector<Quat> restRotations;
    std::vector<Mat4> world;
    std::vector<Quat> worldRotations;
    std::vector<Vec3> restTranslations;
    char bikeLetter = 'S';
    Vec3 colour;  // the rider's linear colour given to init
    Livery livery;
    // Cached node indices, -1 when the model has no such node.
    int32_t steer = -1, wheelF = -1, wheelR = -1, leverR = -1, leverL = -1, riderNode = -1, hips = -1,
            head = -1, spine2 = -1, forkSlide = -1, swing = -1;
    int32_t upperArm[2] = {-1, -1};  // right, left
    int32_t thigh[2] = {-1, -1};
    int32_t shin[2] = {-1, -1};
    std::vector<int32_t> bodyNodes;  // the rider's posed body nodes (the subtree under "Rider")
    Vec3 hipsRest;
    bool ragdoll = false;
    Mat4 ragdollOffset;
    Vec3 ragdollPos;
    Quat ragdollRot;
    Vec3 ragdollAngles;
    bool hideHelmet = false;
    bool visible = true;
    float brake = 0;
    float brakeLight = 1;  // brake-light strength
    float opacity = 0;     // above 0 draws the rig translucent (the ghost)

    void init(const RigTemplate& tmpl, const Vec3& linearColour);
    void poseRider(char letter);
    void applyPaint(const Livery& paint);
    void updatePose();
    void updateWorld(int32_t node);
    void aimBone(int32_t node, const Vec3& localAxis, const Vec3& target, const Vec3& origin);
    void updateFrame(float speed, bool mph, int32_t gear, float steer, float now, float brake);
    int32_t findNode(const char* name) const;
    int32_t findNodeSide(const char* name, const char* side) const;

    Vec3 worldPosition(int32_t node) const;  // translation column of the node's world matrix
    void poseNode(int32_t node);
};
