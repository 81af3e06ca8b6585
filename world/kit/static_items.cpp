/*
 * Turns CPU meshes into static items: a mesh is uploaded, given a bounding sphere and appended to
 * gfx.staticItems. A long ribbon is cut into chunks that take the same path one by one, so each
 * gets its own sphere. A chunk's coarser copies are attached to the mesh of the item just
 * appended, which makes the order of those two calls binding.
 */
#include "world/kit/static_items.h"

#include <algorithm>
#include <cmath>

#include "gfx/gfx.h"
#include "world/kit/mesh_kit.h"

Material makeMaterial(const Vec3& srgb, float roughness, float metal, int texture, float uvScale, uint32_t flags) {
    Material m;
    m.base = {std::pow(srgb.x, 2.2f), std::pow(srgb.y, 2.2f), std::pow(srgb.z, 2.2f), 1};
    m.metalness = metal;
    m.roughness = roughness;
    m.clearcoat = 0;
    m.clearcoatRoughness = 0;
    m.emissive = {0, 0, 0};
    m.uvScale = uvScale;
    m.texture = texture;
    m.flags = flags;
    m.translucent = 0;
    m.twoSided = 1;
    return m;
}

void addMeshItem(Gfx& gfx, const Mesh& mesh, const Material& material, uint8_t castsShadow) {
    if (mesh.vertices.empty()) return;
    DrawItem item;
    item.mesh = uploadMesh(mesh, gfx);
    Vec3 lo = mesh.vertices[0].position, hi = lo;
    for (const Vertex& v : mesh.vertices) {
        lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
        hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
    }
    item.centre = (lo + hi) * 0.5f;
    item.radius = ((hi - lo).length() + 1) / 2;
    item.material = material;
    item.boneOffset = -1;
    item.batch = -1;
    item.castsShadow = castsShadow;
    gfx.staticItems.push_back(item);
}

int addRibbon(Gfx& gfx, const std::vector<Vec3>& a, const std::vector<Vec3>& b, float vStep, const Material& material,
              uint8_t castsShadow, int perChunk) {
    const int points = int(a.size());
    const int n = int(std::min(a.size(), b.size()));
    if (n < 2 || perChunk < 1) return points;
    // The chunk's points d..e-1 taken every step-th (its last one always), as a strip whose
    // texture runs on as the full ribbon's does.
    auto chunkStrip = [&](int d, int e, int step) {
        std::vector<Vec3> pa, pb;
        std::vector<float> v;
        // With d = 0, e = 8 and step 4 this takes points 0, 4 and 7. Keeping the last point lets a
        // coarse chunk still meet its neighbour.
        for (int i = d;; i = std::min(i + step, e - 1)) {
            pa.push_back(a[size_t(i)]);
            pb.push_back(b[size_t(i)]);
            v.push_back(float(i) * vStep);
            if (i == e - 1) break;
        }
        Mesh strip = makeStrip(pa, pb, vStep);
        for (size_t i = 0; i < strip.vertices.size(); ++i) strip.vertices[i].uv[1] = v[i / 2];
        return strip;
    };
    // With n = 10 and perChunk = 4 the chunks hold points 0..4, 4..8 and 8..9; the next start, 12,
    // ends the loop.
    for (int d = 0;; d += perChunk) {
        if (d + 1 >= n) break;
        int e = std::min(d + perChunk + 1, n);
        addMeshItem(gfx, chunkStrip(d, e, 1), material, castsShadow);
        // Far chunks from every second and every fourth point: along a curve of the track the
        // coarser strip stays within a few centimetres of the full one.
        std::vector<Mesh> copies;
        // A chunk needs at least 5 points for step 2 and 9 for step 4, so short ones get fewer
        // copies or none.
        for (int step : {2, 4})
            if (e - d > 2 * step) copies.push_back(chunkStrip(d, e, step));
        uploadCoarserCopies(copies, gfx.staticItems.back().mesh, gfx);
    }
    return points;
}
