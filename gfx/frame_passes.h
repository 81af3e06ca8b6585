// The passes of the 3-D frame and the binding helpers they share. Texture unit = register;
// "no texture" is an all-zero stand-in of the kind the unit's sampler reads.
#pragma once
#include <cstdint>
#include <vector>

#include "gfx/gfx.h"

// What the geometry passes of one frame draw: the three lists in order (the batch items cut
// to the instances in view), the batch items of each cascade cut to the instances in its
// volume, the frustum planes and the camera's view-projection.
struct FrameScene {
    const std::vector<DrawItem>* staticItems = nullptr;
    const std::vector<DrawItem>* batchItems = nullptr;
    const std::vector<DrawItem>* frameItems = nullptr;
    std::vector<DrawItem> cascadeBatchItems[4];
    Vec4 planes[5];
    Mat4 viewProj;
};

// The culled rows of this frame: the banded batch items cut to the instances in view (into
// viewItems, which becomes s.batchItems) and, when the shadow pass runs, to those of each
// cascade redrawn; then the rows uploaded.
void cullFrameBatches(Gfx& g, const std::vector<DrawItem>& banded, bool shadowPassRuns, FrameScene& s,
                      std::vector<DrawItem>& viewItems);

// Takes the renderer's 1 x 1 zero texture and creates the stand-ins for units 4 (shadow-map
// array) and 5 (volume) once.
void ensureStandIns(const Gfx& g);
void bindNone(int unit);
// Binds tex to a unit, or the unit's stand-in when tex is 0.
void bindTex(int unit, uint32_t tex);
void clearUnits(int from, int to);
// Clears that open the colour or depth mask and the scissor first (GL clears obey them).
void clearColour(uint32_t fbo, int drawBuffer, float r, float g, float b, float a);
void clearDepth(uint32_t fbo, float d);
// PassCB: the pass's view-projection, the shadow-map size and whether it draws a shadow slice
// (where cards turn to the sun and show their casters).
void setPass(const Gfx& g, const Mat4& viewProj, bool shadowSlice = false);
// Mesh layout and VSMain with no pixel stage.
void geometryStages(Gfx& g);
// The sky image, the shadow map (none when shadows are off) and the cloud volume at t3..t5;
// the shadow map again at unit 6, read through sClamp without comparison.
void bindSceneViews(const Gfx& g);
// The sampler of every unit the frame reads (GL samplers belong to units, not registers).
void bindFrameSamplers(const Gfx& g);

// Depth only, the opaque items of the three lists (or only those with an alpha cut), with
// the depth-only pixel shader each needs. The caller binds the depth target.
void drawDepthOnly(Gfx& g, const FrameScene& s, bool cutItemsOnly);
// The opaque items of the three lists shaded with the pixel shader ps (plainPs, when not 0,
// for the items without a procedural surface) into the bound targets:
// at the depths a full depth pre-pass laid down (afterPrepass), or else the items without an
// alpha cut first, writing their depth as they go, and then those with one at the depths
// their depth-only pass laid down. The frame's items are tagged F_MOVING when tagMoving is
// set.
void drawShaded(Gfx& g, const FrameScene& s, bool afterPrepass, uint32_t ps, uint32_t plainPs, bool tagMoving);
// Shadow cascades due this frame; ends the shadow section (kStampShadow).
void shadowPass(Gfx& g, const FrameScene& s);
// Pre-pass (depth, normals, reflection weights; ends the pre section, kStampPre), its depth
// first in a depth-only pass when prepass is set, and the screen-space occlusion and contact
// shadows at half resolution with their blur. Only when the rt setting is on.
void screenSpaceLightingPasses(Gfx& g, const FrameScene& s, bool prepass);
// Half-resolution clouds, after the shading, marched only where the depth leaves the sky
// open, ending the cloud section; false when skipped (setting off, no volume or no target).
// Leaves the framebuffer unbound.
bool cloudPass(Gfx& g);
// The sky where nothing was drawn, with the clouds over it when they ran; ends the sky section.
void skyPass(Gfx& g, bool cloudRan);
// Camera-facing particle quads over the HDR scene, premultiplied.
void particlePass(Gfx& g);
// Screen-space reflections over the resolved scene (ending the ssr section, kStampSsr);
// returns the new scene image.
uint32_t reflectionPass(Gfx& g, uint32_t sceneImage);
// Bloom (ending the bloom section, kStampBloom, when it ran), tone map into the FXAA target
// or the back buffer, FXAA.
void postProcessing(Gfx& g, uint32_t sceneImage);
