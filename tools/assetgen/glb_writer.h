// A glTF 2.0 binary writer for the generated models: one JSON chunk, one BIN chunk, one
// buffer; float attributes (COLOR_0 and WEIGHTS_0 included), byte joints, 32-bit indices.
#pragma once

#include "tools/assetgen/mesh.h"

#include <cstdint>
#include <string>
#include <vector>

struct GlbMaterial {
    std::string name;
    Vec4 baseColor{1, 1, 1, 1};
    float metallic = 0;
    float roughness = 0.5f;
    Vec3 emissive{0, 0, 0};
    float emissiveStrength = 1;  // written as KHR_materials_emissive_strength when not 1
    float clearcoat = 0, clearcoatRoughness = 0;
    float transmission = 0;
    bool blend = false;
};

struct GlbPrimitive {
    Mesh mesh;
    int material = 0;
};

struct GlbNode {
    std::string name;
    int parent = -1;
    Vec3 translation{0, 0, 0};
    Quat rotation{};
    Vec3 scale{1, 1, 1};
    int mesh = -1;
    int skin = -1;
};

struct GlbSkin {
    std::vector<int> joints;
    std::vector<Mat4> inverseBinds;
};

struct GlbDoc {
    std::vector<GlbNode> nodes;
    std::vector<std::vector<GlbPrimitive>> meshes;
    std::vector<GlbMaterial> materials;
    std::vector<GlbSkin> skins;
    bool vertexColors = false;  // write COLOR_0 on unskinned primitives

    int addNode(const std::string& name, int parent, const Vec3& t = {}, const Quat& r = {});
    // Gives the node a mesh of the given primitives (a mesh with no triangles is dropped).
    void setMesh(int node, std::vector<GlbPrimitive> prims);
    int material(const std::string& name) const;  // index by name, -1 when absent
    int find(const std::string& name) const;
    // Model-space rest matrix: parent world x fromTRS, as the loader composes it.
    Mat4 worldMatrix(int node) const;
};

std::vector<uint8_t> writeGlb(const GlbDoc& doc);
