// The pieces of the rider: the skeleton in the riding pose, the skinned suit with its armour,
// the gloves and boots, and the helmet. buildRider (rider_model.cpp) puts them together.
#pragma once

#include <string>
#include <vector>

#include "tools/assetgen/bike_builder.h"
#include "tools/assetgen/rider_loft.h"

// The rider's joints, as nodes of the model and entries of the skin.
struct Skeleton {
    explicit Skeleton(BikeBuilder& builder) : b(builder) {}
    BikeBuilder& b;
    int rider = -1;
    std::vector<int> joints;  // nodes, in skin order
    int hips = -1, spine = -1, spine1 = -1, spine2 = -1, neck = -1, head = -1;
    struct Side {
        int shoulder = -1, upper = -1, fore = -1, hand = -1, thigh = -1, shin = -1, foot = -1, toe = -1;
        int index[3] = {-1, -1, -1}, middle[3] = {-1, -1, -1};
        Vec3 elbow, grip;
        float x = 1;  // +1 right, -1 left
    } sides[2];

    Vec3 pos(int n) const { return b.doc.worldMatrix(n).transformPoint({0, 0, 0}); }
    int skin(int n) const;
    int joint(const std::string& name, int parent, const Vec3& at);
};

// The riding pose: the spine leaning over the tank, arms bent to the grips, legs to the pegs.
void buildSkeleton(Skeleton& k, const Vec3& gripR, const Vec3& gripL);

// The skin's primitives, one per material.
struct Skin {
    Mesh suit, dark, white, glove, boot;
};

// Torso and neck, with the back's hump and the flanks' panels.
void torsoSkin(Skin& m, const Skeleton& k);
// An arm from inside the shoulder to the wrist, with its shoulder and elbow armour.
void armSkin(Skin& m, const Skeleton& k, const Skeleton::Side& S);
// A leg from the seat of the suit to the ankle, with its knee armour and slider.
void legSkin(Skin& m, const Skeleton& k, const Skeleton::Side& S);
// The glove: gauntlet, the back of the hand with its knuckle guard, fingers round the grip.
void gloveSkin(Skin& m, const Skeleton& k, const Skeleton::Side& S);
// The boot: shaft up the calf with its shin plate, the foot on the peg with sole and heel.
void bootSkin(Skin& m, const Skeleton& k, const Skeleton::Side& S);

// The arm's path: from inside the shoulder along the upper arm, round the elbow, to past the
// grip. Chain positions 1, 2 and 3 are the shoulder, the elbow and the hand; the wrist lies at
// `wristS`.
Limb armLimb(const Skeleton& k, const Skeleton::Side& S, float& wristS);
// The leg's path: from behind the hip joint through the knee to the ankle and the toe.
// Chain positions 1 to 4 are the thigh, knee, ankle and toe joints.
Limb legLimb(const Skeleton& k, const Skeleton::Side& S);

// The full-face helmet on the head: shell, chin bar, visor, vents and spoiler.
void buildHelmet(BikeBuilder& b, int head);
