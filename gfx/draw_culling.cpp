// Which items a pass draws, the depth-only pixel shader each needs, the flags the shaders see
// and the triangle statistics: the decisions of the draw lists, kept apart from the GL calls.
#include <algorithm>
#include <cmath>

#include "gfx/gfx.h"

namespace {

// Any one of these flags puts an item under the distance limit in itemVisible. F_TREE and F_BOUGH
// have no case of their own in vegetationLimit and take its last value, 890.
constexpr uint32_t kVegetation = F_LEAF | F_SWAY | F_FAN | F_TREE | F_BOUGH;

// Vegetation is drawn out to its class distance; as a shadow caster only within 245 m.
float vegetationLimit(uint32_t flags, float vegDistance, bool shadow) {
    float base = (flags & F_LEAF) ? 153.0f : (flags & F_SWAY) ? 108.0f : (flags & F_FAN) ? 325.0f : 890.0f;
    float limit = base * vegDistance;
    return shadow ? std::min(limit, 245.0f) : limit;
}

}  // namespace

bool Gfx::itemVisible(const DrawItem& item, bool shadow, int cascade, uint8_t translucent, const Vec4* planes,
                      int planeCount) const {
    // The sign is tested before the cast, since a negative index would become a huge size_t.
    // bindRows indexes batches unchecked and relies on the range test below.
    if (item.mesh < 0 || size_t(item.mesh) >= meshes.size() || meshes[size_t(item.mesh)].indexCount == 0) return false;
    if (item.batch >= 0 && size_t(item.batch) >= batches.size()) return false;
    const Material& mat = item.material;
    if (shadow) {
        if (!item.castsShadow || mat.translucent || !casterInCascade(item.centre, item.radius, cascade)) return false;
    } else {
        if (mat.translucent != translucent) return false;
        for (int i = 0; planes && i < planeCount; ++i) {
            const Vec4& p = planes[i];
            // The sphere is dropped only when wholly behind one plane, which takes inward normals
            // of unit length: radius 2 at signed distance -3 goes, at -1 it stays.
            if (p.x * item.centre.x + p.y * item.centre.y + p.z * item.centre.z + p.w < -item.radius) return false;
        }
    }
    if (mat.flags & kVegetation) {
        float limit = vegetationLimit(mat.flags, vegDistance, shadow);
        if ((item.centre - eye).length() > limit + item.radius) return false;
    }
    return true;
}

bool Gfx::batchInBand(const InstanceBatch& b) const {
    if (!(b.farDistance > 0)) return true;
    float d = (b.reference - eye).length();
    // The near edge is inside and the far edge outside, so bands that share an edge and a
    // reference do not overlap: at vegDistance 2, 50 to 100 covers 100 up to just under 200.
    return !(d < vegDistance * b.nearDistance || d >= vegDistance * b.farDistance);
}

// Zero means the item needs no pixel shader: bindVertexStage then asks for a depth-only vertex
// shader, and cutFilter splits items by the same answer.
uint32_t Gfx::shadowPixelShader(const DrawItem& item) const {
    uint32_t flags = item.material.flags;
    if (flags & F_CARD) return PSShadowFixed[1] ? PSShadowFixed[1] : PSShadow;
    const uint32_t psShadow = PSShadowFixed[0] ? PSShadowFixed[0] : PSShadow;
    if (flags & (F_NEEDLE | F_FADE)) return psShadow;
    bool skinned = (flags & F_SKIN) || item.boneOffset >= 0;
    int gaps = std::min(gapCount, 8);
    if (gaps < 1 || (flags & F_PIT) || skinned) return 0;
    if (item.radius > 100000.0f) return psShadow;
    for (int k = 0; k < gaps; ++k) {
        // Distance is measured on the ground plane, height ignored, so the y of gapA is compared
        // with a world z. The item's radius is widened by 70.
        float dx = item.centre.x - gapA[k].x, dz = item.centre.z - gapA[k].y;
        if (std::sqrt(dx * dx + dz * dz) < item.radius + 70.0f) return psShadow;
    }
    return 0;
}

uint32_t Gfx::drawFlags(const DrawItem& item) const {
    uint32_t f = item.material.flags | extraFlags;
    if (item.material.texture >= 0) f |= F_TEX;
    if (item.boneOffset >= 0) f |= F_SKIN;
    if (item.batch >= 0) f |= F_INST;
    return f;
}

void Gfx::countTriangles(const DrawItem& item, bool shadow, uint64_t triangles) {
    if (shadow) {
        trisShadow += triangles;
        return;
    }
    trisMain += triangles;
    uint32_t f = item.material.flags;
    if (f & F_LEAF) trisLeaf += triangles;
    else if (f & F_SWAY) trisSway += triangles;
    else if (f & (F_TREE | F_CARD)) trisTree += triangles;
    else if (f & F_FAN) trisFan += triangles;
    else if (item.boneOffset >= 0) trisLeaf += triangles;
    else if (item.batch >= 0) trisSway += triangles;
    else trisOther += triangles;
}
