// Per-frame decisions and statistics texts of the 3-D frame that need no GPU: dynamic
// resolution, motion-blur strength, lamp choice, frustum planes and the timing lines.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/math.h"
#include "gfx/frame_timing.h"
#include "gfx/records/scene_types.h"

// Names of the geometry passes (FramePass), as the sections of the same passes are named.
extern const char* const kPassNames[kPassCount];

// The next dynamic-resolution scale from the smoothed GPU frame time (ms): aims at 90 % of
// the 1/dynfps budget, moving at most -1.5 % or +1 % a frame, within [0.75, 1]. A target
// rate or a GPU time that is not positive gives 1.
float nextDynScale(float dynScale, int dynfps, float gpuSumMs);
// Drawn size of an allocated side at a dynamic scale: nearest integer, at least 16.
int renderedSize(int alloc, float dynScale);

// Whether the motion-blur history restarts: a camera cut (eye moved more than 6 m), a long
// frame (more than 0.1 s) or a showcase frame.
bool motionBlurReset(float eyeMovedSq, double dt, bool showcase);
// Blur strength for a frame of dt seconds: 1 at 120 frames per second, at most 1.5.
float motionBlurStrength(bool enabled, bool reset, double dt);

// Picks the up to 32 nearest lamps from lamps[first..] within 160 m of the eye (ties by
// lower index), nearest first. A lamp that is not always on counts only while lampScale is
// above 0.01, and its colour is scaled by lampScale. Returns the number written.
int selectLamps(const std::vector<Lamp>& lamps, size_t first, float lampScale, const Vec3& eye, Vec4* lightP,
                Vec4* lightC);

// Left, right, bottom, top and near planes of a view-projection (no far plane), each
// normalised by the length of its xyz.
void frustumPlanes(const Mat4& viewProj, Vec4 out[5]);

// GPU timing line from one slot's timestamps (ns, by FrameStamp) and the mask of those issued
// (stampBit); folds each section into the smoothed values (0.9 old + 0.1 new). A section spans
// from the stamp issued just before its own in time, so a pass drawn out of the sections'
// order counts alone; a section not issued is empty.
std::string gpuStatsText(float smoothed[kFrameSections], const uint64_t stamps[kFrameStamps], uint32_t mask,
                         int renderW, int renderH, float dynScale);
// CPU timing line from the CPU stamps (ms since the frame start, negative for a stamp not
// issued this frame); sections as the GPU line's, smoothed likewise.
std::string cpuStatsText(float smoothed[kFrameSections], const double stamps[kFrameStamps]);
// Triangle line from the seven counters of the last frame.
std::string trisStatsText(uint64_t main, uint64_t shadow, uint64_t leaf, uint64_t sway, uint64_t tree, uint64_t fan,
                          uint64_t other);
// Per-pass line from the last frame's counts: "passes tris/verts/draws" and, for each pass
// by its section name, millions of triangles, millions of vertices and the draw calls.
std::string passStatsText(const PassCounts counts[kPassCount]);
