// The sun's four shadow cascades: each fitted around a slice of the view frustum, its radius
// quantised and its projection snapped to whole texels so shadows neither flicker nor crawl,
// and the far ones redrawn only every few frames unless the view moved enough to refit them.
#include <cmath>

#include "gfx/gfx.h"

namespace {

// Right-handed orthographic projection, width and height 2r, depth 0 at nearDist in front of
// the camera and 1 at farDist.
Mat4 orthographic(float r, float nearDist, float farDist) {
    Mat4 p;
    p.m[0] = 1.0f / r;
    p.m[5] = 1.0f / r;
    // View space looks down -z: with nearDist 1 and farDist 3 both terms are -0.5, so z = -1 gives
    // 0 and z = -3 gives 1.
    p.m[10] = 1.0f / (nearDist - farDist);
    p.m[14] = nearDist / (nearDist - farDist);
    return p;
}

Vec3 column(const Mat4& m, int c) { return {m.m[c * 4], m.m[c * 4 + 1], m.m[c * 4 + 2]}; }

}  // namespace

CascadeFit fitCascade(const Vec3& eye, const Mat4& view, float fov, float aspect, const Vec3& sunDir, float nearDist,
                      float farDist, int shadowSize) {
    Mat4 cam = view.inverse();
    Vec3 right = normalize(column(cam, 0));
    Vec3 up = normalize(column(cam, 1));
    Vec3 forward = normalize(-column(cam, 2));
    float t = std::tan(fov * 0.5f);
    float th = t * aspect;

    Vec3 L = normalize(sunDir);
    // With the sun almost overhead, world up is nearly parallel to L and their cross product
    // nearly vanishes, so another axis takes over.
    Vec3 refUp = std::fabs(L.y) > 0.99f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
    Vec3 X = normalize(cross(refUp, L));
    if (X.lengthSq() < 1e-8f) X = {1, 0, 0};
    Vec3 Y = cross(L, X);

    Vec3 corners[8];
    int k = 0;
    for (float d : {nearDist, farDist})
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f}) corners[k++] = eye + right * (sx * th * d) + up * (sy * t * d) + forward * d;
    Vec3 centre;
    for (const Vec3& c : corners) centre = centre + c;
    centre = centre * (1.0f / 8.0f);
    float r = 0;
    for (const Vec3& c : corners) r = std::fmax(r, (c - centre).length());
    // Rounding up to an eighth, for example 10.03 to 10.125, absorbs float noise in the corners,
    // which would otherwise change the texel size between frames and defeat the snapping below.
    r = std::ceil(8.0f * r) / 8.0f;

    // The light's camera sits 700 units sunward of the sphere, so casters in that gap stay within
    // the depth range. The sphere ends at 2r + 700, the far plane at 2r + 750.
    Vec3 P = centre + L * (r + 700.0f);
    Mat4 lightToWorld;
    const Vec3 axes[4] = {X, Y, L, P};
    for (int c = 0; c < 4; ++c) {
        lightToWorld.m[c * 4] = axes[c].x;
        lightToWorld.m[c * 4 + 1] = axes[c].y;
        lightToWorld.m[c * 4 + 2] = axes[c].z;
    }
    CascadeFit fit;
    fit.viewProj = orthographic(r, 1.0f, 2.0f * r + 750.0f).mul(lightToWorld.inverse());

    // The projected world origin lands on a texel corner.
    float h = float(shadowSize) * 0.5f;
    if (h > 0) {
        for (int row = 0; row < 2; ++row) {
            // T is the projected offset of the world origin, with h texels per unit. For size 2048
            // and T = 0.30005, T * h is about 307.25, so T becomes 307 / 1024.
            float& T = fit.viewProj.m[12 + row];
            T = T + (std::round(T * h) - T * h) / h;
        }
        fit.texel = 2.0f * r / float(shadowSize);
    }
    fit.centre = centre;
    fit.radius = r;
    return fit;
}

// The far two fall on even and odd frames, so the schedule does not draw both at once.
// setCascadeReceivers samples only frames 0 to 3, so a period must divide four.
bool cascadeDueOnFrame(int c, uint32_t n) {
    if (c == 0 || c == 1) return true;
    if (c == 2) return n % 2 == 0;
    return n % 4 == 1;
}

void Gfx::fitCascades() {
    for (int c = 0; c < 4; ++c) {
        float nearDist = c == 0 ? nearZ : splits[c - 1];
        CascadeFit fit = fitCascade(eye, view, fov, aspect, sunDir, nearDist, splits[c], shadowSize);
        ShadowCascade& s = cascades[c];
        s.fitted = fit.viewProj;
        s.sphereCentre = fit.centre;
        s.sphereRadius = fit.radius;
        s.texelSize = fit.texel;
    }
    setCascadeReceivers();
}

// Farthest depth along the view direction reached by an item whose sphere touches the view,
// starting from nearZ. It stops at enough, since more distance would change nothing for the
// caller.
float Gfx::viewReach(const std::vector<const std::vector<DrawItem>*>& lists, const Vec4 planes[5], float enough) const {
    Mat4 cam = view.inverse();
    Vec3 forward = normalize(-column(cam, 2));
    float reach = nearZ;
    for (const std::vector<DrawItem>* l : lists)
        for (const DrawItem& it : *l) {
            if (it.mesh < 0 || size_t(it.mesh) >= meshes.size() || meshes[size_t(it.mesh)].indexCount == 0) continue;
            bool inside = true;
            for (int i = 0; i < 5 && inside; ++i)
                inside = dot(Vec3{planes[i].x, planes[i].y, planes[i].z}, it.centre) + planes[i].w >= -it.radius;
            if (!inside) continue;
            reach = std::fmax(reach, dot(forward, it.centre - eye) + it.radius);
            if (reach >= enough) return enough;
        }
    return reach;
}

void Gfx::decideCascadeRedraws(bool shadowSizeChanged, float viewReach) {
    uint32_t n = ++cascadeFrame;
    for (int c = 0; c < 4; ++c) {
        ShadowCascade& s = cascades[c];
        float r = s.sphereRadius;
        // With r = 40, a shift of over 8 units or a radius change of over 2 forces a refit.
        bool moved = (s.sphereCentre - s.drawnCentre).length() > 0.2f * r || std::fabs(r - s.drawnRadius) > 0.05f * r;
        // A slice beyond every pixel of the frame is read by none of them.
        bool seen = c == 0 || viewReach > splits[c - 1];
        s.redraw = seen && (cascadeDueOnFrame(c, n) || moved || shadowSizeChanged || showcase || s.forceRedraw);
        // An unseen slice keeps a stale map, so it stays marked and is redrawn on the first frame
        // that sees it.
        s.forceRedraw = !seen || (s.forceRedraw && !s.redraw);
        if (s.redraw) {
            s.drawn = s.fitted;
            s.drawnCentre = s.sphereCentre;
            s.drawnRadius = s.sphereRadius;
            s.drawnTexel = s.texelSize;
        } else {
            // The kept map must be read with the projection it was drawn with, so the fresh fit is
            // discarded.
            s.fitted = s.drawn;
            s.sphereCentre = s.drawnCentre;
            s.sphereRadius = s.drawnRadius;
            s.texelSize = s.drawnTexel;
        }
    }
}
