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

Vec3 column(const Inst& r, int c) {
    return c == 0 ? Vec3{r.r0.x, r.r1.x, r.r2.x} : c == 1 ? Vec3{r.r0.y, r.r1.y, r.r2.y} : Vec3{r.r0.z, r.r1.z, r.r2.z};
}

}  // namespace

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
    return b;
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

bool Gfx::setCoarserMesh(int mesh, int coarser) {
    if (mesh < 0 || coarser < 0 || size_t(mesh) >= meshes.size() || size_t(coarser) >= meshes.size()) return false;
    // No chain may lead back to where it started.
    for (int m = coarser, step = 0; m >= 0; m = meshes[size_t(m)].coarser, ++step)
        if (m == mesh || step > kMaxChain) return false;
    GpuMesh& fine = meshes[size_t(mesh)];
    fine.coarser = coarser;
    fine.triangleSize = meshTriangleSize(cpuVertices[size_t(mesh)], cpuIndices[size_t(mesh)]);
    return true;
}

int Gfx::meshForDetail(int mesh, float pixelsPerMetre) const {
    for (int step = 0; step < kMaxChain && mesh >= 0 && size_t(mesh) < meshes.size(); ++step) {
        const GpuMesh& m = meshes[size_t(mesh)];
        if (m.coarser < 0 || size_t(m.coarser) >= meshes.size() || meshes[size_t(m.coarser)].indexCount == 0) break;
        if (!(m.triangleSize * pixelsPerMetre < 1.0f)) break;
        mesh = m.coarser;
    }
    return mesh;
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
    const float focal = 0.5f * float(renderH) * proj.m[5];
    const float texel = (shadow && cascade >= 0 && cascade <= 3) ? cascades[cascade].texelSize : 0.0f;
    std::vector<std::pair<int, int>> kept;  // row, mesh
    for (const DrawItem& item : batchItems) {
        if (!itemVisible(item, shadow, cascade, 0, planes, planeCount)) continue;
        const InstanceBatch& b = batches[size_t(item.batch)];
        if (rowBounds.size() != instRows.size() || b.firstRow < 0 ||
            size_t(b.firstRow) + size_t(b.rowCount) > rowBounds.size()) {
            out.push_back(item);  // no bounds to cull by: every row
            continue;
        }
        kept.clear();
        for (int r = b.firstRow; r < b.firstRow + b.rowCount; ++r) {
            const InstanceBound& ib = rowBounds[size_t(r)];
            if (!instanceInPass(ib, shadow, cascade, planes, planeCount)) continue;
            float perMetre = 0;
            if (shadow) perMetre = texel > 0 ? ib.scale / texel : 0.0f;
            else perMetre = focal > 0 ? ib.scale * focal / std::max((ib.centre - eye).length(), nearZ) : 0.0f;
            kept.push_back({r, perMetre > 0 ? meshForDetail(item.mesh, perMetre) : item.mesh});
        }
        // One item per mesh of the chain, finest first.
        for (int m = item.mesh, step = 0; m >= 0 && size_t(m) < meshes.size() && step < kMaxChain;
             m = meshes[size_t(m)].coarser, ++step) {
            size_t first = frameRows.size();
            for (const auto& [row, mesh] : kept)
                if (mesh == m) frameRows.push_back(instRows[size_t(row)]);
            if (frameRows.size() == first) continue;
            DrawItem part = item;
            part.mesh = m;
            part.frameRow = int(first);
            part.frameRowCount = int(frameRows.size() - first);
            out.push_back(part);
        }
    }
}
