// The bike-and-rider rig: one template built from the bike model's node tree at start-up,
// and one pose instance per rider that the race moves and the scene submission draws. Both
// are plain data; the template's batches carry their merged geometry until the drawing side
// uploads it (uploadRigMeshes, world/rig_drawing.h) and keeps the renderer's mesh indices.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/math.h"
#include "gfx/records/glb_model.h"
#include "gfx/records/scene_types.h"
#include "gfx/records/vertex.h"

struct Gfx;

// One drawable piece of the rig.
struct RigBatch {
    int32_t node = -1;  // places the batch (not read for skinned batches)
    int32_t mesh = -1;  // the renderer's mesh, -1 until uploaded
    int32_t material = 0;
    std::string subSlot;    // "Rim", "Accent" or empty
    std::string paintSlot;  // "Base", "Hidden", "FF", "KG", "K" + a letter, or empty
    uint8_t skinned = 0;
    Vec3 centre;  // bounding sphere in the node's space
    float radius = 0;
    int32_t clusterElement = -1;  // 0 to 5 for an instrument-cluster part
    int32_t clusterValue = -1;    // the readout value at which the part is shown
    // The geometry, kept until the upload.
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
};

struct RigTemplate {
    std::vector<GNode> nodes;  // the model's nodes, then the pivots added by the build
    std::vector<int32_t> order;  // update order: every parent before its children
    std::vector<GMaterial> materials;
    std::vector<RigBatch> batches;
    std::vector<int32_t> joints;
    std::vector<Mat4> inverseBinds;
    int32_t rootPivot = -1, spinPivot = -1, pitchPivot = -1, innerPivot = -1, tiltPivot = -1,
            modelPivot = -1;

    // Builds the node tree from the loaded bike model (the six pivots above it, the fork and
    // swing-arm pivots, the skin, the update order) and its batches: the leaf meshes under the
    // rigid nodes merged per material and slot, every other primitive on its own. False with
    // the message when a required node is missing.
    bool build(const GModel& model, std::string& error);
    int32_t findNode(const std::string& name) const;
};

int32_t addPivotNode(RigTemplate& rig, const char* name, int32_t parent);
Mat4 nodeWorld(const RigTemplate& rig, int32_t node);
void reparentKeepWorld(RigTemplate& rig, int32_t node, int32_t newParent);
// Which bikes draw a node ("K" + letter for a kit part, "Base", "FF", "KG", "Hidden" or empty),
// and whether a "PaintBlack" primitive takes the kit's rim or accent colour.
std::string paintSlot(const GNode& node);
std::string materialSlot(const GNode& node, const GMaterial& material);

// Five linear colours and a finish: what the paint of one rider's rig is made of.
struct RigPaint {
    Vec3 paint, accent, wheel, suit, helmet;
    int32_t finish = 0;  // 0 to 4
};

struct PaintFinish {
    const char* name;
    float metal, roughness, clearcoat, clearcoatRoughness;
};
inline constexpr int kPaintFinishCount = 5;
extern const PaintFinish paintFinishes[kPaintFinishCount];

// What the instrument cluster shows: -1 is a dark digit.
struct ClusterReadout {
    int32_t hundreds = -1, tens = -1, units = 0;
    int32_t gear = 0;  // 0 to 6
    int32_t unit = 0;  // 0 km/h, 1 mph
    int32_t bar = 0;   // lit segments, 0 to 36
    int32_t value(int32_t element) const;  // by cluster element 0 to 5
};
void clusterReadout(ClusterReadout& r, float speed, bool imperial, int32_t gear);

// One arm, measured from the rest pose.
struct ArmRig {
    int32_t side = 1;  // +1 right, -1 left
    int32_t upperArm = -1, forearm = -1, hand = -1, gripPoint = -1;
    float upperLength = 0, foreLength = 0;
    Vec3 handInGrip;   // the hand's rest position in the grip point's frame
    Vec3 elbowRest;    // the forearm's rest position: the elbow hint
    Vec3 gripUp;       // the grip's axis along the bar, in the grip point's rotation frame
    Vec3 gripInGrip;   // the grip's position in the grip point's frame
    Vec3 foreDir;      // the upper arm's local direction towards the forearm
    Vec3 handDir;      // the forearm's local direction towards the hand
    Quat handRotInGrip;
};

struct FingerRig {
    int32_t node = -1;
    Vec3 axis;  // unit, in the frame of the finger's parent
    float curl = 0;
};

struct LegRig {
    int32_t thigh = -1, shin = -1;
    Vec3 kneeAxis;  // the world X axis in the frame of the thigh's parent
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
    std::vector<Material> materials;  // one per template material
    Material rimMaterial, accentMaterial;
    char bikeLetter = 'S';
    // Cached node indices, -1 when the model has no such node.
    int32_t steer = -1, wheelF = -1, wheelR = -1, leverR = -1, leverL = -1, riderNode = -1, hips = -1,
            head = -1, spine2 = -1, forkSlide = -1, swing = -1, brakeLightPoint = -1, headlightPoint = -1;
    std::vector<int32_t> helmetNodes;
    std::vector<int32_t> joints;
    ArmRig arms[2];  // right, left
    std::vector<FingerRig> fingers;  // the right hand's
    LegRig legs[2];  // right, left
    int32_t upperArm[2] = {-1, -1};  // right, left
    int32_t thigh[2] = {-1, -1};
    int32_t shin[2] = {-1, -1};
    std::vector<int32_t> bodyNodes;  // the rider's posed body nodes (the subtree under "Rider")
    int32_t brakeMaterial = -1;
    Vec3 brakeEmissive;
    Vec3 tumble;
    int32_t signalMaterials[2] = {-1, -1};  // left, right
    ClusterReadout cluster;
    Vec3 hipsSeat;     // the seated "Hips" translation of this bike
    Vec3 hipsAxes[3];  // world X, Y, Z in the frame of the hips' parent
    Vec3 spineUp;      // world up in the frame of the parent of "Spine2"
    bool ragdoll = false;
    Mat4 ragdollOffset;
    Vec3 ragdollPosition;
    Quat ragdollRotation;
    Vec3 ragdollAngles;
    bool hideHelmet = false;
    bool visible = true;
    float brake = 0;
    float ghostAlpha = 0;  // above 0 draws the rig with the ghost look

    void init(const RigTemplate& tmpl, const Vec3& linearColour);
    void poseRider(char letter);
    void applyPaint(const RigPaint& paint);
    void updatePose();
    void updateWorld(int32_t node);
    void aimBone(int32_t node, const Vec3& localAxis, const Vec3& target, const Vec3& origin);
    void updateFrame(float speed, bool imperial, int32_t gear, float steer, float now, float brake);
    int32_t findNode(const char* name) const;
    int32_t findNodeSide(const char* name, const char* side) const;
    // The skin palette and the draw items of this rig, into the renderer's frame lists
    // (world/rig_drawing.cpp).
    void submit(Gfx& gfx) const;

    Vec3 worldPosition(int32_t node) const;  // translation column of the node's world matrix
    void poseNode(int32_t node);
    // Parts of init: the rider's materials from the template's, and the limb measurements.
    void setUpMaterials(const Vec3& colour);
    void measureLimbs();
};
