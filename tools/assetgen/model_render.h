// A small software rasterizer that paints a generated model into a picture: flat-shaded
// triangles, a depth buffer, 3 x 3 samples per pixel, and a ground shadow. Used for the key art.
#pragma once

#include "tools/assetgen/glb_writer.h"
#include "tools/assetgen/raster2d.h"

#include <functional>

struct ModelCamera {
    Vec3 eye, right, up, forward;  // forward is the view direction
    float tanX, tanY;              // half-extents of the image plane at distance 1
};

struct ModelLight {
    Vec3 sunDir, sunColour;  // sunDir points towards the light
    Vec3 skyColour;          // ambient from above
    Vec3 rimDir, rimColour;  // a second light for the silhouette
    Vec3 shadowDir;          // direction the shadow is cast along (downwards)
    float exposure;
};

// Draws every triangle of the nodes `show` accepts, placed by `place` (model to world), into c,
// which holds display values (tone-mapped with `toneMap`). Materials give the base colours;
// `recolour` may replace them by material name.
void renderModel(Canvas& c, const GlbDoc& doc, const std::function<bool(const GlbNode&)>& show, const Mat4& place,
                 const ModelCamera& cam, const ModelLight& light,
                 const std::function<Vec4(const GlbMaterial&)>& recolour, float (*toneMap)(float));
