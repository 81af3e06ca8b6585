// Which casters a shadow slice needs. The cylinder towards the sun around the slice's sphere
// holds every caster whose shadow can land in the sphere; beyond that a caster is left out
// when it is narrower than a texel of the slice, or when its shadow (its sphere swept away
// from the sun down to the lowest surface of the scene) misses what the slice serves: for the
// slices drawn every frame the part of this frame's view at their depths, for the slices kept
// over several frames everything farther from the eye than their near distance, less the way
// the camera may travel before they are drawn again.
#include <algorithm>
#include <cmath>

#include "gfx/frame_stats.h"
#include "gfx/gfx.h"

namespace {

// Receivers read the map up to about 16 texels round their own texel (the soft filter's
// widest penumbra plus the normal offset): the slices' bounds are widened by twice that.
constexpr float kFilterTexels = 32.0f;
// A kept slice serves the view for up to three frames more; the camera may travel a quarter
// of the slice's near distance in that time before a shadow it left out could be missed.
constexpr float kTravelShare = 0.25f;
// Below about 3 degrees of sun the swept shadows run out of any bound.
constexpr float kLowestSun = 0.05f;

// The lowest world height of a mesh box placed by a transform given by its second row.
float lowestOf(const GpuMesh& m, float r0, float r1, float r2, float t) {
    return t + std::min(r0 * m.boxMin.x, r0 * m.boxMax.x) + std::min(r1 * m.boxMin.y, r1 * m.boxMax.y) +
           std::min(r2 * m.boxMin.z, r2 * m.boxMax.z);
}

}  // namespace

void Gfx::setCascadeReceivers() {
    Mat4 cam = view.inverse();
    Vec3 forward = normalize(Vec3{-cam.m[8], -cam.m[9], -cam.m[10]});
    Vec4 sides[5];
    frustumPlanes(proj.mul(view), sides);
    for (int c = 0; c < 4; ++c) {
        ShadowCascade& s = cascades[c];
        float nearDist = c == 0 ? nearZ : splits[c - 1];
        float margin = kFilterTexels * s.texelSize;
        bool everyFrame = true;
        for (uint32_t n = 0; n < 4; ++n) everyFrame = everyFrame && cascadeDueOnFrame(c, n);
        s.receiverPlanes = 0;
        if (everyFrame) {
            for (int i = 0; i < 4; ++i) s.receivers[s.receiverPlanes++] = {sides[i].x, sides[i].y, sides[i].z, sides[i].w + margin};
            float depth = dot(forward, eye);
            s.receivers[s.receiverPlanes++] = {forward.x, forward.y, forward.z, -(depth + nearDist - margin)};
            s.receivers[s.receiverPlanes++] = {-forward.x, -forward.y, -forward.z, depth + splits[c] + margin};
        }
        s.clearWithin = c == 0 ? 0.0f : std::max((1.0f - kTravelShare) * nearDist - margin, 0.0f);
    }
}

void Gfx::updateShadowFloor() {
    if (showcase) {
        shadowFloor = -1e30f;
        shadowFloorKey[0] = 0;
        return;
    }
    const uint64_t key[3] = {uint64_t(sceneVersion) + 1, staticItems.size(), instRows.size()};
    if (std::equal(key, key + 3, shadowFloorKey)) return;
    std::copy(key, key + 3, shadowFloorKey);
    float lowest = 1e30f;
    for (const DrawItem& it : staticItems) {
        if (it.mesh < 0 || size_t(it.mesh) >= meshes.size() || meshes[size_t(it.mesh)].indexCount == 0) continue;
        const Mat4& w = it.world;
        lowest = std::min(lowest, lowestOf(meshes[size_t(it.mesh)], w.m[1], w.m[5], w.m[9], w.m[13]));
    }
    for (const InstanceBatch& b : batches) {
        if (b.mesh < 0 || size_t(b.mesh) >= meshes.size() || b.firstRow < 0 ||
            size_t(b.firstRow) + size_t(b.rowCount) > instRows.size())
            continue;
        const GpuMesh& m = meshes[size_t(b.mesh)];
        for (int r = b.firstRow; r < b.firstRow + b.rowCount; ++r) {
            const Vec4& row = instRows[size_t(r)].r1;
            lowest = std::min(lowest, lowestOf(m, row.x, row.y, row.z, row.w) - 0.25f);  // room for swaying
        }
    }
    shadowFloor = lowest < 1e29f ? lowest : -1e30f;
}

bool Gfx::casterInCascade(const Vec3& centre, float radius, int cascade) const {
    if (cascade < 0 || cascade > 3) return false;
    const ShadowCascade& s = cascades[cascade];
    if (2.0f * radius < s.texelSize) return false;
    Vec3 L = normalize(sunDir);
    Vec3 d = centre - s.sphereCentre;
    float l = dot(d, L);
    float h = s.sphereRadius + radius;
    // Outside the cylinder around the light direction, or beyond the cascade away from the
    // sun; casters between the cascade and the sun pass at any distance.
    if ((d - L * l).length() > h || l < -h) return false;

    // The shadow's far end: where the sweep has taken the whole sphere below the floor.
    const bool bounded = shadowFloor > -1e29f && L.y > kLowestSun;
    Vec3 end = centre;
    if (bounded) end = centre - L * (std::max(centre.y + radius - shadowFloor, 0.0f) / L.y);
    for (int i = 0; i < s.receiverPlanes; ++i) {
        const Vec4& p = s.receivers[i];
        Vec3 n{p.x, p.y, p.z};
        if (dot(n, centre) + p.w >= -radius) continue;
        // Out at its start; out all the way when its end is out too, or, unbounded, when the
        // sweep never turns towards the plane.
        if (bounded ? dot(n, end) + p.w < -radius : dot(n, L) >= 0.0f) return false;
    }
    if (bounded && s.clearWithin > 0 &&
        std::max((centre - eye).length(), (end - eye).length()) + radius < s.clearWithin)
        return false;
    return true;
}
