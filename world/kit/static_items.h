// Single meshes and long ribbons uploaded once per track and drawn every frame as static
// items, and the Material builder the scenery uses throughout.
#pragma once
#include <cstdint>
#include <vector>

#include "app/math.h"
#include "gfx/records/scene_types.h"

struct Gfx;
struct Mesh;

// Base colour from sRGB (each channel to the power 2.2, alpha 1); no clearcoat or emissive;
// opaque and two-sided.
Material makeMaterial(const Vec3& srgb, float roughness, float metal, int texture, float uvScale, uint32_t flags);
// One static item of the mesh (identity matrix) with a sphere round its vertex box, half the
// diagonal plus 0.5 m; nothing for a mesh without vertices.
void addMeshItem(Gfx& gfx, const Mesh& mesh, const Material& material, uint8_t castsShadow);
// The strip between a and b as static items of `perChunk` segments each, neighbours sharing
// their boundary point and v running on across them; returns the number of points of a.
int addRibbon(Gfx& gfx, const std::vector<Vec3>& a, const std::vector<Vec3>& b, float vStep, const Material& material,
              uint8_t castsShadow, int perChunk);
