// A small bike-and-rider model with every part the rig code reads: the rigid bike nodes with
// leaf meshes to merge (one mirrored), kit parts of two bikes, grips, a lever, the cluster's
// digit meshes, a helmet, two arms with fingers, two legs and a skinned body whose inverse
// binds are those of the rest pose.
#pragma once
#include <string>
#include <vector>

#include "gfx/records/glb_model.h"

namespace rigfix {

// A unit-ish triangle pair around the node's origin.
inline std::vector<GPrimitive> quad(int material, float size = 0.1f, bool skinned = false) {
    // Corner i takes its x sign from bit 0 and its y sign from bit 1, so 0 is (-,-), 1 is (+,-), 2
    // is (-,+) and 3 is (+,+). With that order both index triples below run counter-clockwise seen
    // from +z, which agrees with the normal.
    GPrimitive p;
    for (int i = 0; i < 4; ++i) {
        Vertex v;
        v.position = {(i & 1 ? 1.0f : -1.0f) * size, (i & 2 ? 1.0f : -1.0f) * size, 0};
        v.normal = {0, 0, 1};
        if (skinned) {
            // Vertices 0 and 3 ride slot 0, vertex 1 slot 1 and vertex 2 slot 2. These are slots
            // of the skin's joint list, not node indices; in bike() they come out as Rider, Hips
            // and Spine2.
            v.joints[0] = static_cast<uint8_t>(i % 3);
            v.weights[0] = 1;
        }
        p.vertices.push_back(v);
    }
    p.indices = {0, 1, 2, 2, 1, 3};
    p.material = material;
    p.skinned = skinned;
    return {p};
}

// The values double as indices into the model's material list, so the names array in bike() must
// keep this order. kMaterialCount stays last because it sizes that array.
enum Materials { kPaint, kPaintBlack, kSuit, kHelmet, kBrakeLight, kSignalL, kSignalR, kGlass, kMaterialCount };

// Grows a flat model and hands out array indices as handles. Indices stay valid while the vectors
// reallocate, which references into them would not.
struct Builder {
    GModel m;
    int add(const std::string& name, int parent, Vec3 t, int mesh = -1) {
        GNode n;
        n.name = name;
        n.parent = parent;
        n.translation = t;
        n.mesh = mesh;
        m.nodes.push_back(n);
        int i = static_cast<int>(m.nodes.size()) - 1;
        // The parent must already have been added, since its child list is written here. A
        // negative parent makes a top node, but the model's root list is left for the caller to
        // fill.
        if (parent >= 0) m.nodes[parent].children.push_back(i);
        return i;
    }
    int mesh(std::vector<GPrimitive> prims) {
        m.meshes.push_back(std::move(prims));
        return static_cast<int>(m.meshes.size()) - 1;
    }
    // The mesh is stored first, as an argument of add(), so the node is created with a valid mesh
    // index. Every part gets a mesh of its own, even when two look the same.
    int part(const std::string& name, int parent, Vec3 t, int material) { return add(name, parent, t, mesh(quad(material))); }
};

inline GModel bike() {
    Builder b;
    const char* names[kMaterialCount] = {"Paint", "PaintBlack", "Suit", "Helmet", "BrakeLight", "SignalL", "SignalR", "Glass"};
    for (const char* n : names) {
        GMaterial mat;
        mat.name = n;
        mat.baseColor = {0.5f, 0.5f, 0.5f, 1};
        mat.roughness = 0.5f;
        mat.metallic = 0;
        b.m.materials.push_back(mat);
    }
    int bike = b.add("Bike", -1, {0, 0, 0});
    b.part("Frame", bike, {0, 0.6f, 0}, kPaint);
    b.part("Tank", bike, {0, 0.9f, -0.2f}, kPaint);  // merges with Frame
    b.part("Fairing", bike, {0, 0.8f, -0.6f}, kPaint);
    int mirror = b.part("Mirror+1", bike, {0.3f, 1.1f, -0.5f}, kPaint);
    b.m.nodes[mirror].scale = {-1, 1, 1};  // mirrored: its triangles turn round
    b.part("KitS_Tank", bike, {0, 0.85f, -0.1f}, kPaint);
    b.part("Windscreen", bike, {0, 1.1f, -0.7f}, kGlass);
    b.part("TailLamp", bike, {0, 0.8f, 0.8f}, kBrakeLight);
    // Nodes made with add() and no mesh argument keep mesh -1: they mark a place and draw nothing.
    b.add("BrakeLight_pt", bike, {0, 0.8f, 0.82f});
    b.add("Headlight_pt", bike, {0, 0.8f, -0.75f});
    int steer = b.add("Steer", bike, {0, 0.9f, -0.55f});
    // The tilt of 0.4 rad (about 23 degrees) passes on to everything below Steer, so the offsets
    // of grips, signals, lever and cluster are in the tilted frame.
    b.m.nodes[steer].rotation = Quat::fromAxisAngle({1, 0, 0}, 0.4f);
    b.part("SignalLeft", steer, {-0.2f, 0.1f, -0.1f}, kSignalL);
    b.part("SignalRight", steer, {0.2f, 0.1f, -0.1f}, kSignalR);
    b.part("GripR", steer, {0.35f, 0.12f, 0.1f}, kPaintBlack);
    b.part("GripL", steer, {-0.35f, 0.12f, 0.1f}, kPaintBlack);
    b.add("GripR_pt", steer, {0.35f, 0.12f, 0.1f});
    b.add("GripL_pt", steer, {-0.35f, 0.12f, 0.1f});
    int lever = b.add("LeverR", steer, {0.3f, 0.12f, 0.05f});
    b.part("LeverBlade", lever, {0.05f, 0, 0}, kPaintBlack);
    int tft = b.add("DazoTFT", steer, {0, 0.2f, 0});
    // Ten values for each of three prefixes give 30 digit meshes, all stacked on the cluster's
    // origin.
    for (int v = 0; v <= 9; ++v)
        for (const char* prefix : {"KitS_D0_", "KitS_D1_", "KitS_D2_"}) b.part(prefix + std::to_string(v), tft, {0, 0, 0}, kPaint);
    for (int v = 0; v <= 6; ++v) b.part("KitS_Gear_" + std::to_string(v), tft, {0, 0, 0}, kPaint);
    for (int v = 0; v <= 1; ++v) b.part("KitS_Unit_" + std::to_string(v), tft, {0, 0, 0}, kPaint);
    // Bars count from 1 to 36, unlike the digits, gears and units, which start at 0.
    for (int v = 1; v <= 36; ++v) b.part("KitS_Bar_" + std::to_string(v), tft, {0, 0, 0}, kPaint);
    b.part("KitS_Screen", tft, {0, 0, 0}, kPaint);  // no cluster row: an ordinary 'S' part
    b.part("KitS_Bar_x", tft, {0, 0, 0}, kPaint);   // a cluster row without a value: left out
    int wheelF = b.add("WheelF", bike, {0, 0.33f, -0.7f});
    b.part("WheelF_Spoke", wheelF, {0, 0, 0}, kPaintBlack);
    b.part("FenderF", bike, {0, 0.6f, -0.72f}, kPaint);
    int wheelR = b.add("WheelR", bike, {0, 0.33f, 0.7f});
    b.part("WheelR_Spoke", wheelR, {0, 0, 0}, kPaintBlack);
    b.part("SwingarmL", bike, {-0.1f, 0.4f, 0.4f}, kPaintBlack);

    int rider = b.add("Rider", bike, {0, 0, 0});
    int hips = b.add("Hips", rider, {0, 0.95f, 0.2f});
    int spine = b.add("Spine2", hips, {0, 0.3f, -0.1f});
    int head = b.add("Head", spine, {0, 0.35f, -0.15f});
    int helmet = b.part("Helmet", head, {0, 0.1f, 0}, kHelmet);
    b.part("Visor", helmet, {0, 0, -0.12f}, kGlass);
    // The first pass builds the right side at +x and the second the left at -x; L holds the name
    // suffix, so it is "R" on the first pass. Only the right hand gets a finger chain.
    for (int s = 0; s < 2; ++s) {
        float x = s == 0 ? 1.0f : -1.0f;
        std::string L = s == 0 ? "R" : "L";
        int upper = b.add("UpperArm" + L, spine, {0.2f * x, 0.25f, 0});
        int fore = b.add("Forearm" + L, upper, {0.05f * x, -0.25f, -0.15f});
        int hand = b.add("Hand" + L, fore, {0.1f * x, 0.05f, -0.3f});
        if (s == 0) {
            int f1 = b.add("Index1R", hand, {0, 0, -0.05f});
            int f2 = b.add("Index2R", f1, {0, 0, -0.03f});
            b.add("Index3R", f2, {0, 0, -0.02f});
        }
        int thigh = b.add("Thigh" + L, hips, {0.15f * x, -0.05f, 0});
        b.add("Shin" + L, thigh, {0, -0.4f, -0.2f});
    }
    // The body hangs beside Hips, not under it, and follows the bones through its skin. Its skin
    // index is set further down, once the skin exists.
    int body = b.add("RiderBody", rider, {0, 0, 0}, b.mesh(quad(kSuit, 0.4f, true)));
    b.m.roots = {bike};

    // The skin: a few joints, inverse binds from the rest pose.
    GSkin skin;
    // Multiplies each ancestor's local matrix in from the left, from the node up to the root.
    // Where no node on the way is rotated or scaled the translations just add up: Spine2 lands at
    // (0, 0.95 + 0.3, 0.2 - 0.1) = (0, 1.25, 0.1).
    auto restWorld = [&](int node) {
        Mat4 w;
        for (int i = node; i >= 0; i = b.m.nodes[i].parent) {
            const GNode& n = b.m.nodes[i];
            w = Mat4::fromTRS(n.translation, n.rotation, n.scale).mul(w);
        }
        return w;
    };
    // The order of names fixes the slot numbers the vertices use. A name that matched no node
    // would be passed over without an error and move every later slot down by one.
    for (const char* j : {"Rider", "Hips", "Spine2", "Head", "UpperArmR", "ForearmR", "ThighL"}) {
        for (size_t i = 0; i < b.m.nodes.size(); ++i)
            if (b.m.nodes[i].name == j) {
                skin.joints.push_back(static_cast<int32_t>(i));
                // Pushed together with the joint, so that entry k of both lists belongs to the
                // same bone.
                skin.inverseBind.push_back(restWorld(static_cast<int>(i)).inverse());
            }
    }
    b.m.skins.push_back(skin);
    b.m.nodes[body].skin = 0;
    return b.m;
}

}  // namespace rigfix
