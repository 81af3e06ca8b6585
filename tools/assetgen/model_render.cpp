/*
 * Paints a model over a finished background in four passes: light each triangle in world space and
 * list it with its ground shadow, find the screen box they cover, rasterise both into sample
 * buffers for that box, then average the samples into the canvas. Models and shadows share one
 * list and one set of buffers, and a kind code per sample settles which wins. Canvas pixels are
 * touched only in the last pass, so the background has to be there first.
 */
#include "tools/assetgen/model_render.h"

#include <algorithm>
#include <cmath>

namespace {

// One flat-coloured triangle ready to rasterise. For a shadow only the coverage counts; its colour
// is never read.
struct Tri {
    Vec3 p[3];  // camera space: x right, y up, z forward
    Vec3 colour;
    bool shadow;
};

// Sample buffers for the covered part of the canvas. Position and size are in pixels, while the
// arrays hold w * ss by h * ss samples, row by row.
struct Target {
    int x0, y0, w, h;
    static constexpr int ss = 3;
    std::vector<float> depth;
    std::vector<Vec3> colour;
    std::vector<uint8_t> kind;  // 0 empty, 1 shadow, 2 model
};

}  // namespace

void renderModel(Canvas& c, const GlbDoc& doc, const std::function<bool(const GlbNode&)>& show, const Mat4& place,
                 const ModelCamera& cam, const ModelLight& light,
                 const std::function<Vec4(const GlbMaterial&)>& recolour, float (*toneMap)(float)) {
    auto toCam = [&](const Vec3& w) {
        Vec3 d = w - cam.eye;
        return Vec3{dot(d, cam.right), dot(d, cam.up), dot(d, cam.forward)};
    };
    std::vector<Tri> tris;
    for (size_t n = 0; n < doc.nodes.size(); ++n) {
        const GlbNode& node = doc.nodes[n];
        // The index test comes first, so show is not asked about nodes without a mesh and no
        // negative index reaches the lookup below.
        if (node.mesh < 0 || !show(node)) continue;
        Mat4 world = place.mul(doc.worldMatrix(int(n)));
        for (const GlbPrimitive& prim : doc.meshes[node.mesh]) {
            const GlbMaterial& mat = doc.materials[prim.material];
            Vec4 base = recolour(mat);
            const Mesh& m = prim.mesh;
            // Skinned vertices are stored in model space already.
            Mat4 xf = m.joints.empty() ? world : place;
            for (size_t t = 0; t + 2 < m.idx.size(); t += 3) {
                Vec3 w[3];
                for (int k = 0; k < 3; ++k) w[k] = xf.transformPoint(m.pos[m.idx[t + k]]);
                Vec3 nrm = normalize(cross(w[1] - w[0], w[2] - w[0]));
                // Turning the normal towards the eye lights a face the same whichever way its
                // indices wind.
                if (dot(nrm, cam.eye - w[0]) < 0) nrm = -nrm;  // two-sided
                float sun = std::max(dot(nrm, light.sunDir), 0.0f), rim = std::max(dot(nrm, light.rimDir), 0.0f);
                // Runs from 0.1 for a face looking straight down to 1 for one looking straight up.
                float sky = 0.55f + 0.45f * nrm.y;
                Vec3 lit = light.sunColour.scale(sun) + light.skyColour.scale(sky) + light.rimColour.scale(rim * rim);
                Vec3 col{base.x * lit.x, base.y * lit.y, base.z * lit.z};
                col = col + mat.emissive.scale(mat.emissiveStrength * 0.6f);
                Tri tri;
                for (int k = 0; k < 3; ++k) tri.p[k] = toCam(w[k]);
                tri.colour = col;
                tri.shadow = false;
                tris.push_back(tri);
                // Its shadow on the road (y = 0).
                Tri sh;
                for (int k = 0; k < 3; ++k) {
                    // Steps along shadowDir to reach the road: from height 1 with shadowDir.y =
                    // -0.5, s is 2 and y becomes 1 - 0.5 * 2 = 0. The 0.05 floor limits s to 20
                    // times the height when the light is nearly level.
                    float s = w[k].y / std::max(-light.shadowDir.y, 0.05f);
                    sh.p[k] = toCam(w[k] + light.shadowDir.scale(s));
                }
                sh.colour = {0, 0, 0};
                sh.shadow = true;
                tris.push_back(sh);
            }
        }
    }
    // Screen box of everything drawn.
    auto project = [&](const Vec3& p, float& sx, float& sy) {
        sx = (p.x / p.z / cam.tanX * 0.5f + 0.5f) * float(c.width);
        sy = (0.5f - p.y / p.z / cam.tanY * 0.5f) * float(c.height);
    };
    // The bounds start inverted and stay so if no point lies in front of the camera, which gives a
    // negative size and the early return below.
    float bx0 = 1e9f, by0 = 1e9f, bx1 = -1e9f, by1 = -1e9f;
    for (const Tri& t : tris)
        for (const Vec3& p : t.p) {
            if (p.z < 0.1f) continue;
            float sx, sy;
            project(p, sx, sy);
            bx0 = std::min(bx0, sx), by0 = std::min(by0, sy), bx1 = std::max(bx1, sx), by1 = std::max(by1, sy);
        }
    Target tg;
    tg.x0 = std::max(0, int(std::floor(bx0)) - 1);
    tg.y0 = std::max(0, int(std::floor(by0)) - 1);
    int x1 = std::min(c.width, int(std::ceil(bx1)) + 1), y1 = std::min(c.height, int(std::ceil(by1)) + 1);
    tg.w = x1 - tg.x0;
    tg.h = y1 - tg.y0;
    if (tg.w <= 0 || tg.h <= 0) return;
    const int S = Target::ss;
    size_t count = size_t(tg.w) * S * size_t(tg.h) * S;
    tg.depth.assign(count, 1e30f);
    tg.colour.assign(count, {0, 0, 0});
    tg.kind.assign(count, 0);
    for (const Tri& t : tris) {
        // A triangle with any corner nearer than 0.1 is dropped whole, not clipped, because the
        // projection divides by z.
        if (t.p[0].z < 0.1f || t.p[1].z < 0.1f || t.p[2].z < 0.1f) continue;
        float sx[3], sy[3];
        for (int k = 0; k < 3; ++k) {
            project(t.p[k], sx[k], sy[k]);
            // From canvas pixels to samples within the box: with x0 = 10, position 12.5 becomes
            // 7.5.
            sx[k] = (sx[k] - float(tg.x0)) * S;
            sy[k] = (sy[k] - float(tg.y0)) * S;
        }
        float area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
        if (std::fabs(area) < 1e-9f) continue;
        int ix0 = std::max(0, int(std::floor(std::min({sx[0], sx[1], sx[2]}))));
        int iy0 = std::max(0, int(std::floor(std::min({sy[0], sy[1], sy[2]}))));
        int ix1 = std::min(tg.w * S - 1, int(std::ceil(std::max({sx[0], sx[1], sx[2]}))));
        int iy1 = std::min(tg.h * S - 1, int(std::ceil(std::max({sy[0], sy[1], sy[2]}))));
        for (int y = iy0; y <= iy1; ++y)
            for (int x = ix0; x <= ix1; ++x) {
                float px = float(x) + 0.5f, py = float(y) + 0.5f;
                // Barycentric weights from signed areas. Dividing by the signed total makes them
                // positive inside for either winding, so no triangle is culled by its facing.
                float w0 = ((sx[1] - px) * (sy[2] - py) - (sx[2] - px) * (sy[1] - py)) / area;
                float w1 = ((sx[2] - px) * (sy[0] - py) - (sx[0] - px) * (sy[2] - py)) / area;
                float w2 = 1 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                size_t i = size_t(y) * size_t(tg.w * S) + size_t(x);
                if (t.shadow) {
                    // Shadows skip the depth test and mark only empty samples, while a model
                    // sample overwrites the mark. The model therefore hides the shadow in either
                    // drawing order, and overlapping shadows don't darken twice.
                    if (tg.kind[i] == 0) tg.kind[i] = 1;
                    continue;
                }
                float z = w0 * t.p[0].z + w1 * t.p[1].z + w2 * t.p[2].z;
                if (z < tg.depth[i]) {
                    tg.depth[i] = z;
                    tg.colour[i] = t.colour;
                    tg.kind[i] = 2;
                }
            }
    }
    // Resolve the samples over the picture.
    for (int y = 0; y < tg.h; ++y)
        for (int x = 0; x < tg.w; ++x) {
            Vec3 sum{0, 0, 0};
            int model = 0, shadow = 0;
            for (int sy = 0; sy < S; ++sy)
                for (int sx = 0; sx < S; ++sx) {
                    size_t i = size_t(y * S + sy) * size_t(tg.w * S) + size_t(x * S + sx);
                    if (tg.kind[i] == 2) {
                        ++model;
                        // Tone mapping comes before averaging, so edge pixels mix display values
                        // like those already in the canvas.
                        sum = sum + Vec3{toneMap(tg.colour[i].x * light.exposure), toneMap(tg.colour[i].y * light.exposure),
                                         toneMap(tg.colour[i].z * light.exposure)};
                    } else if (tg.kind[i] == 1) {
                        ++shadow;
                    }
                }
            float* p = c.at(tg.x0 + x, tg.y0 + y);
            // Nine shadow samples leave 0.4 of the background, three leave 0.8.
            float shade = 1 - 0.6f * float(shadow) / float(S * S);
            for (int k = 0; k < 3; ++k) p[k] *= shade;
            if (model) {
                float a = float(model) / float(S * S);
                // The sum holds model samples only, so it is divided by their number and not by
                // nine; coverage enters once, through a.
                Vec3 m = sum.scale(1.0f / float(model));
                p[0] = p[0] * (1 - a) + m.x * a;
                p[1] = p[1] * (1 - a) + m.y * a;
                p[2] = p[2] * (1 - a) + m.z * a;
            }
        }
}
