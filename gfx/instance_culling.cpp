// The rows of the instance batches that a pass draws: each instance's own sphere against the
// view frustum or the cascade's volume, the casters too small to change a shadow texel left
// out, and every instance drawn with the coarsest mesh of its chain whose triangles still
// cover about a pixel (or a shadow texel). No GL here: the rows go to Gfx::frameRows, which
// the frame uploads once.
#include <algorithm>
#include <cmath>

#include "gfx/gfx.h"

namespace {

// Swaying models move up to about 0.17 m from where their rows put them (trees and their
// boughs at 12 m up); the sphere keeps room for it.
constexpr float kSwayRoom = 0.25f;
// Links of a coarser-mesh chain followed at most (a chain is two or three meshes long).
constexpr int kMaxChain = 8;
// A shadow slice is read through a soft filter that blurs what is finer than a couple of its
// texels: a caster's triangles need cover two.
constexpr float kCasterTexels = 2.0f;

Vec3 column(const Inst& r, int c) {
    return c == 0 ? Vec3{r.r0.x, r.r1.x, r.r2.x} : c == 1 ? Vec3{r.r0.y, r.r1.y, r.r2.y} : Vec3{r.r0.z, r.r1.z, r.r2.z};
}

// Pixels a metre covers at unit distance in the view.
float focalPixels(const Gfx& g) { return 0.5f * float(g.renderH) * g.proj.m[5]; }

bool sameMaterial(const Material& a, const Material& b) {
    return a.base.x == b.base.x && a.base.y == b.base.y && a.base.z == b.base.z && a.base.w == b.base.w &&
           a.metalness == b.metalness && a.roughness == b.roughness && a.clearcoat == b.clearcoat &&
           a.clearcoatRoughness == b.clearcoatRoughness && a.emissive.x == b.emissive.x &&
           a.emissive.y == b.emissive.y && a.emissive.z == b.emissive.z && a.uvScale == b.uvScale &&
           a.texture == b.texture && a.flags == b.flags && a.translucent == b.translucent && a.twoSided == b.twoSided;
}

}  // namespace

bool drawsAlike(const DrawItem& a, const DrawItem& b) {
    return a.mesh == b.mesh && a.castsShadow == b.castsShadow && a.boneOffset == b.boneOffset &&
           std::equal(a.world.m, a.world.m + 16, b.world.m) && sameMaterial(a.material, b.material);
}

InstanceBound instanceBound(const Inst& row, const Vec3& meshCentre, float meshRadius) {
    InstanceBound b;
    b.centre = {row.r0.x * meshCentre.x + row.r0.y * meshCentre.y + row.r0.z * meshCentre.z + row.r0.w,
                row.r1.x * meshCentre.x + row.r1.y * meshCentre.y + row.r1.z * meshCentre.z + row.r1.w,
                row.r2.x * meshCentre.x + row.r2.y * meshCentre.y + row.r2.z * meshCentre.z + row.r2.w};
    // The largest stretch of the transform: the longest column when the columns stand at
    // right angles (rotation and scale, all the scenery makes), else the Frobenius norm,
    // which is never smaller.
    Vec3 c[3] = {column(row, 0), column(row, 1), column(row, 2)};
    float len[3] = {c[0].length(), c[1].length(), c[2].length()};
    float scale = std::max(len[0], std::max(len[1], len[2]));
    for (int i = 0; i < 3; ++i)
        for (int k = i + 1; k < 3; ++k)
            if (std::fabs(dot(c[i], c[k])) > 1e-3f * len[i] * len[k])
                scale = std::sqrt(len[0] * len[0] + len[1] * len[1] + len[2] * len[2]);
    b.scale = scale;
    b.radius = meshRadius * scale + kSwayRoom;
    b.detail = detailScale(len[0], len[1], len[2]);
    return b;
}

float detailScale(float a, float b, float c) {
    const float lo = std::min({a, b, c}), hi = std::max({a, b, c});
    return std::sqrt(hi * (a + b + c - lo - hi));
}

float meshTriangleSize(const std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices) {
    std::vector<float> sizes;
    sizes.reserve(indices.size() / 3);
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        if (indices[t] >= vertices.size() || indices[t + 1] >= vertices.size() || indices[t + 2] >= vertices.size())
            continue;
        const Vec3& a = vertices[indices[t]].position;
        Vec3 n = cross(vertices[indices[t + 1]].position - a, vertices[indices[t + 2]].position - a);
        sizes.push_back(std::sqrt(0.5f * n.length()));
    }
    if (sizes.empty()) return 0;
    auto mid = sizes.begin() + std::ptrdiff_t(sizes.size() / 2);
    std::nth_element(sizes.begin(), mid, sizes.end());
    return *mid;
}

bool Gfx::setCoarserMesh(int mesh, int coarser, bool casterOnly) {
    if (mesh < 0 || coarser < 0 || size_t(mesh) >= meshes.size() || size_t(coarser) >= meshes.size()) return false;
    // No chain may lead back to where it started.
    for (int m = coarser, step = 0; m >= 0; m = meshes[size_t(m)].coarser, ++step)
        if (m == mesh || step > kMaxChain) return false;
    meshes[size_t(mesh)].coarser = coarser;
    meshes[size_t(coarser)].casterOnly = casterOnly ? 1 : 0;
    return true;
}

int Gfx::meshForDetail(int mesh, float pixelsPerMetre, bool shadow) const {
    for (int step = 0; step < kMaxChain && mesh >= 0 && size_t(mesh) < meshes.size(); ++step) {
        const GpuMesh& m = meshes[size_t(mesh)];
        if (m.coarser < 0 || size_t(m.coarser) >= meshes.size()) break;
        const GpuMesh& next = meshes[size_t(m.coarser)];
        if (next.indexCount == 0 || (next.casterOnly && !shadow)) break;
        if (!(m.triangleSize > 0) || !(m.triangleSize * pixelsPerMetre < (shadow ? kCasterTexels : 1.0f))) break;
        mesh = m.coarser;
    }
    return mesh;
}

int Gfx::itemDetailMesh(const DrawItem& item, bool shadow, int cascade) const {
    if (item.batch >= 0 || item.mesh < 0 || size_t(item.mesh) >= meshes.size() || meshes[size_t(item.mesh)].coarser < 0)
        return item.mesh;
    const Mat4& w = item.world;
    const float scale = detailScale(Vec3{w.m[0], w.m[1], w.m[2]}.length(), Vec3{w.m[4], w.m[5], w.m[6]}.length(),
                                    Vec3{w.m[8], w.m[9], w.m[10]}.length());
    float perMetre = 0;
    if (shadow) {
        const float texel = cascade >= 0 && cascade <= 3 ? cascades[cascade].texelSize : 0.0f;
        perMetre = texel > 0 ? scale / texel : 0.0f;
    } else {
        // Measured where the item comes nearest: a long chunk of road is as fine as its near end.
        const float nearest = std::max((item.centre - eye).length() - item.radius, nearZ);
        perMetre = scale * focalPixels(*this) / nearest;
    }
    return perMetre > 0 ? meshForDetail(item.mesh, perMetre, shadow) : item.mesh;
}

void Gfx::computeRowBounds() {
    rowBounds.assign(instRows.size(), InstanceBound{});
    for (const InstanceBatch& b : batches) {
        if (b.mesh < 0 || size_t(b.mesh) >= meshes.size() || b.firstRow < 0 || b.rowCount <= 0 ||
            size_t(b.firstRow) + size_t(b.rowCount) > instRows.size())
            continue;
        // One sphere around every mesh of the batch's chain.
        const GpuMesh& fine = meshes[size_t(b.mesh)];
        float radius = fine.radius;
        for (int m = fine.coarser, step = 0; m >= 0 && size_t(m) < meshes.size() && step < kMaxChain;
             m = meshes[size_t(m)].coarser, ++step)
            radius = std::max(radius, (meshes[size_t(m)].centre - fine.centre).length() + meshes[size_t(m)].radius);
        for (int r = b.firstRow; r < b.firstRow + b.rowCount; ++r)
            rowBounds[size_t(r)] = instanceBound(instRows[size_t(r)], fine.centre, radius);
    }
}

bool Gfx::instanceInPass(const InstanceBound& b, bool shadow, int cascade, const Vec4* planes, int planeCount) const {
    if (shadow) return casterInCascade(b.centre, b.radius, cascade);
    for (int i = 0; planes && i < planeCount; ++i) {
        const Vec4& p = planes[i];
        if (p.x * b.centre.x + p.y * b.centre.y + p.z * b.centre.z + p.w < -b.radius) return false;
    }
    return true;
}

void Gfx::cullBatchRows(const std::vector<DrawItem>& batchItems, bool shadow, int cascade, const Vec4* planes,
                        int planeCount, std::vector<DrawItem>& out) {
    out.clear();
    // Pixels per metre at unit distance in the view, and per metre in the cascade's slice.
    const float focal = focalPixels(*this);
    const float texel = (shadow && cascade >= 0 && cascade <= 3) ? cascades[cascade].texelSize : 0.0f;
    // The batches of one model (its ground cells) draw alike: their rows go out as one draw
    // per mesh of the chain, which software GL pays for per call. Where the model's card stands
    // in, a row goes to the card instead (or, for a part that does not carry it, nowhere);
    // passing between the two it goes to both, apart from the others, its share in its colour's
    // alpha. The cards' rows go out as one draw per card.
    struct Kept {
        int group, level, row, mesh;
        float distance;    // from the eye, in the view: nearer instances go first
        float share = -1;  // < 0: the row's own colour
    };
    struct KeptCard {
        int card, fading, row;
        size_t item;
        float share, distance;
    };
    std::vector<Kept> kept;
    std::vector<KeptCard> keptCards;
    const uint8_t carrier = shadow ? kCarriesCardShadow : kCarriesCard;
    std::vector<size_t> groupItem;                  // the first batch item of each group
    std::vector<int> nextGroup;                     // the next group of the same mesh
    std::vector<int> firstGroup(meshes.size(), -1);  // by the item's mesh
    for (size_t i = 0; i < batchItems.size(); ++i) {
        const DrawItem& item = batchItems[i];
        if (!itemVisible(item, shadow, cascade, 0, planes, planeCount)) continue;
        const InstanceBatch& b = batches[size_t(item.batch)];
        if (rowBounds.size() != instRows.size() || b.firstRow < 0 ||
            size_t(b.firstRow) + size_t(b.rowCount) > rowBounds.size()) {
            out.push_back(item);  // no bounds to cull by: every row
            continue;
        }
        int group = -1;
        for (int g = firstGroup[size_t(item.mesh)]; g >= 0 && group < 0; g = nextGroup[size_t(g)])
            if (drawsAlike(batchItems[groupItem[size_t(g)]], item)) group = g;
        for (int r = b.firstRow; r < b.firstRow + b.rowCount; ++r) {
            const InstanceBound& ib = rowBounds[size_t(r)];
            if (!instanceInPass(ib, shadow, cascade, planes, planeCount)) continue;
            if (group < 0) {
                group = int(groupItem.size());
                groupItem.push_back(i);
                nextGroup.push_back(firstGroup[size_t(item.mesh)]);
                firstGroup[size_t(item.mesh)] = group;
            }
            float perMetre = 0;
            if (shadow) perMetre = texel > 0 ? ib.detail / texel : 0.0f;
            else perMetre = focal > 0 ? ib.detail * focal / std::max((ib.centre - eye).length(), nearZ) : 0.0f;
            int mesh = perMetre > 0 ? meshForDetail(item.mesh, perMetre, shadow) : item.mesh;
            int level = 0;
            for (int m = item.mesh; m != mesh && level < kMaxChain; m = meshes[size_t(m)].coarser) ++level;
            const float distance = shadow ? 0.0f : (ib.centre - eye).length();
            const float share = cardShare(item.mesh, shadow, cascade, perMetre);
            if (share > 0 && (meshes[size_t(item.mesh)].cardCarrier & carrier))
                keptCards.push_back({meshes[size_t(item.mesh)].card, share < 1 ? 1 : 0, r, i, share, distance});
            if (share >= 1) continue;
            if (share > 0) kept.push_back({group, level + kMaxChain + 1, r, mesh, distance, 1 - share});
            else kept.push_back({group, level, r, mesh, distance});
        }
    }
    // One item per group and mesh of its chain, finest first, rows near to far in the view
    // (what they hide is then tested away before it is shaded) and in batch order in a slice.
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
        if (a.group != b.group) return a.group < b.group;
        return a.level != b.level ? a.level < b.level : a.distance < b.distance;
    });
    for (size_t k = 0; k < kept.size();) {
        size_t end = k;
        while (end < kept.size() && kept[end].group == kept[k].group && kept[end].level == kept[k].level) ++end;
        DrawItem part = batchItems[groupItem[size_t(kept[k].group)]];
        part.mesh = kept[k].mesh;
        if (kept[k].share >= 0) part.material.flags |= F_FADE;
        part.frameRow = int(frameRows.size());
        part.frameRowCount = int(end - k);
        for (size_t j = k; j < end; ++j) {
            frameRows.push_back(instRows[size_t(kept[j].row)]);
            if (kept[j].share >= 0) frameRows.back().color.w = kept[j].share;
        }
        out.push_back(part);
        k = end;
    }
    // Then one item per card, the whole ones first, near to far as above.
    std::stable_sort(keptCards.begin(), keptCards.end(), [](const KeptCard& a, const KeptCard& b) {
        if (a.card != b.card) return a.card < b.card;
        return a.fading != b.fading ? a.fading < b.fading : a.distance < b.distance;
    });
    for (size_t k = 0; k < keptCards.size();) {
        size_t end = k;
        while (end < keptCards.size() && keptCards[end].card == keptCards[k].card &&
               keptCards[end].fading == keptCards[k].fading)
            ++end;
        DrawItem part = batchItems[keptCards[k].item];
        part.mesh = cardQuad;
        part.card = keptCards[k].card;
        part.material = Material{};
        part.material.flags = F_CARD | (keptCards[k].fading ? F_FADE : 0u);
        part.frameRow = int(frameRows.size());
        part.frameRowCount = int(end - k);
        for (size_t j = k; j < end; ++j) {
            frameRows.push_back(instRows[size_t(keptCards[j].row)]);
            if (keptCards[j].fading) frameRows.back().color.w = keptCards[j].share;
        }
        out.push_back(part);
        k = end;
    }
}
