// Shared pieces of the three generated models: material records, scenery nodes, the crowd figure.
#pragma once

#include "tools/assetgen/glb_writer.h"

#include <string>

GlbMaterial makeMaterial(const std::string& name, const Vec4& base, float metallic, float roughness,
                         const Vec3& emissive = {0, 0, 0}, float emissiveStrength = 1);
// A root node with one mesh of one primitive in the named material (which must exist).
int addSceneryNode(GlbDoc& doc, const std::string& name, const std::string& material, Mesh mesh);
// A spectator standing on its origin and facing -z, about 0.6 m wide; even variants wave with
// their hands above 1.5 m. `detail` 0 gives the cheap distant figure.
Mesh crowdFigure(int variant, int detail);
// Thin boxes along the strokes of a text laid in the xy plane (cap height h, x advancing),
// facing -z with the given depth, centred on the origin.
void addStrokeTextMesh(Mesh& m, const Mat4& xf, const char* text, float capHeight, float stroke, float depth,
                       const Vec4& colour);
