// What the model loader makes of a GLB file: a node hierarchy with transforms, meshes of
// primitives already in the renderer's vertex layout, constant-factor materials, skins and
// the scene's root nodes. Every index held here is either inside its list or -1 for none
// (a primitive's material is always a valid index), whatever the file said.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/math.h"
#include "gfx/records/vertex.h"

struct GNode {
    std::string name;            // '.', '/', ':', '[' and ']' removed, blanks turned into '_'
    int32_t parent = -1;         // the (last) node listing this one among its children
    std::vector<int32_t> children;
    Vec3 translation{0, 0, 0};
    Quat rotation{0, 0, 0, 1};
    Vec3 scale{1, 1, 1};
    int32_t mesh = -1;
    int32_t skin = -1;
};

struct GPrimitive {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;  // triangle list, every index below vertices.size()
    int32_t material = 0;
    bool skinned = false;           // joints and weights came from the file
};

struct GMaterial {
    std::string name;
    Vec4 baseColor{1, 1, 1, 1};
    float metallic = 1;
    float roughness = 1;
    Vec3 emissive{0, 0, 0};  // already multiplied by the emissive strength
    float clearcoat = 0;
    float clearcoatRoughness = 0;
    bool blend = false;      // alpha mode "BLEND"
    float transmission = 0;
};

struct GSkin {
    std::vector<int32_t> joints;  // node indices
    std::vector<Mat4> inverseBind;  // one per joint
};

struct GModel {
    std::vector<GNode> nodes;
    std::vector<std::vector<GPrimitive>> meshes;
    std::vector<GMaterial> materials;  // never empty after a load
    std::vector<GSkin> skins;
    std::vector<int32_t> roots;        // the chosen scene's root nodes
};
