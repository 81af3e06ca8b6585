#include "tools/assetgen/keyart.h"

#include "tools/assetgen/bike_model.h"
#include "tools/assetgen/model_render.h"
#include "tools/assetgen/noise.h"
#include "tools/assetgen/sky.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

float aces(float x) { return clamp((x * (2.51f * x + 0.03f)) / (x * (2.43f * x + 0.59f) + 0.14f), 0.0f, 1.0f); }

// The pass: a road running away from the camera with snow on both sides.
Vec3 ground(bool night, const Vec3& hit, const Vec3& sunDir) {
    float lateral = hit.x, along = -hit.z;
    float n = fbm(hit.x * 0.7f, hit.z * 0.7f, 4, 1201);
    float road = 1 - smoothstep(5.0f, 5.6f, std::fabs(lateral + 0.02f * along * 0.0f));
    Vec3 asphalt = Vec3{0.07f, 0.072f, 0.08f}.scale(0.8f + 0.3f * n);
    Vec3 snow = Vec3{0.8f, 0.82f, 0.86f}.scale(0.85f + 0.15f * n);
    Vec3 c = Vec3::lerp(snow, asphalt, road);
    // Lane marks and the lime kerb stripes of the race.
    float dash = std::fmod(along + 1000.0f, 9.0f) < 4.5f ? 1.0f : 0.0f;
    if (std::fabs(lateral) < 0.12f) c = Vec3::lerp(c, {0.8f, 0.8f, 0.75f}, dash);
    float kerb = std::fabs(std::fabs(lateral) - 5.3f) < 0.3f ? 1.0f : 0.0f;
    float stripe = std::fmod(along + 1000.0f, 2.0f) < 1.0f ? 1.0f : 0.0f;
    if (kerb > 0) c = stripe > 0 ? Vec3{0.6f, 1.0f, 0.03f} : Vec3{0.8f, 0.8f, 0.8f};
    float light = night ? 0.035f : 0.55f + 0.6f * std::max(sunDir.y, 0.0f);
    if (night) {
        // Street lamps every 30 m along both edges.
        float seg = std::fmod(along + 1000.0f, 30.0f) - 15.0f;
        float pool = std::exp(-(seg * seg) / 40.0f) * std::exp(-std::pow(std::fabs(lateral) - 6.0f, 2.0f) / 30.0f);
        c = c.scale(light) + Vec3{1.0f, 0.75f, 0.45f}.scale(pool * 0.7f * luminance(c.x, c.y, c.z));
        return c;
    }
    return c.scale(light);
}

struct Shot {
    Vec3 eye{-2.6f, 1.15f, 0.0f};
    float yaw;  // azimuth the camera looks along (panorama u of its centre)
    float pitch = 0.03f;
    float fovY = 0.8f;
};

}  // namespace

Canvas paintKeyArt(bool night, int W, int H, int threads) {
    SkyKind kind = night ? SkyKind::Night : SkyKind::Day;
    Canvas c(W, H, {0, 0, 0, 1});
    Shot shot;
    shot.yaw = night ? 0.55f : 0.86f;  // the city's towers / the highest peaks of the range
    float su, sv;
    skyLightPosition(kind, su, sv);
    Vec3 sunDir = panoramaDirection(su, sv);
    Vec3 fwd = panoramaDirection(shot.yaw, 0.5f - shot.pitch / kPi);
    Vec3 right = normalize(cross(fwd, {0, 1, 0}));
    Vec3 up = cross(right, fwd);
    float tanY = std::tan(shot.fovY * 0.5f), tanX = tanY * float(W) / float(H);
    // Road frame: the road runs along the camera's forward direction projected to the ground.
    Vec3 roadFwd = normalize({fwd.x, 0, fwd.z});
    Vec3 roadRight{-roadFwd.z, 0, roadFwd.x};
    Vec3 eye = roadRight.scale(shot.eye.x) + Vec3{0, shot.eye.y, 0};
    float exposure = night ? 9.0f : 1.5f;
    auto rows = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < W; ++x) {
                float sx = (2 * (float(x) + 0.5f) / float(W) - 1) * tanX;
                float sy = (1 - 2 * (float(y) + 0.5f) / float(H)) * tanY;
                Vec3 d = normalize(fwd + right.scale(sx) + up.scale(sy));
                Vec3 col;
                if (d.y < -0.004f) {
                    float t = eye.y / -d.y;
                    Vec3 hit = eye + d.scale(t);
                    Vec3 local{dot(hit, roadRight), 0, -dot(hit, roadFwd)};
                    col = ground(night, local, sunDir);
                    float fog = 1 - std::exp(-t / (night ? 400.0f : 900.0f));
                    Vec3 far = skyRadiance(kind, {d.x, 0.01f, d.z}, 0.002f);
                    col = Vec3::lerp(col, far.scale(night ? 1.0f : 0.8f), fog);
                } else {
                    col = skyRadiance(kind, d, 0.002f);
                }
                float* p = c.at(x, y);
                p[0] = aces(col.x * exposure);
                p[1] = aces(col.y * exposure);
                p[2] = aces(col.z * exposure);
            }
    };
    threads = std::max(1, threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back(rows, H * t / threads, H * (t + 1) / threads);
    for (std::thread& th : pool) th.join();

    // The bike and rider, the game's own model, coming up the pass towards the camera and a
    // little across it, centre-right, with the nitro's lime trail behind.
    static const GlbDoc bike = buildBikeModel();
    Vec3 pos = roadFwd.scale(4.6f) + roadRight.scale(-0.9f);
    Vec3 heading = normalize(roadFwd.scale(-std::cos(0.95f)) - roadRight.scale(std::sin(0.95f)));
    float yawB = std::atan2(-heading.x, -heading.z);
    Mat4 place = translation(pos).mul(rotationY(yawB)).mul(rotationZ(0.1f));
    ModelCamera cam{eye, right, up, fwd, tanX, tanY};
    ModelLight light;
    if (night) {
        light = {normalize({0.2f, 1.0f, 0.3f}), {0.9f, 0.7f, 0.5f}, {0.05f, 0.06f, 0.1f}, normalize(fwd), {0.35f, 0.55f, 1.0f},
                 {0, -1, 0}, 5.0f};
    } else {
        light = {sunDir, {2.0f, 1.9f, 1.75f}, {0.25f, 0.3f, 0.38f}, normalize(fwd + Vec3{0, 0.3f, 0}), {0.5f, 0.45f, 0.4f},
                 -sunDir, 1.2f};
    }
    auto recolour = [&](const GlbMaterial& m) {
        if (m.name == "Paint") return Vec4{0.75f, 0.035f, 0.02f, 1};
        if (m.name == "Suit") return Vec4{0.06f, 0.06f, 0.07f, 1};
        if (m.name == "Helmet") return Vec4{0.55f, 0.9f, 0.03f, 1};
        return m.baseColor;
    };
    // Nitro trail from the exhausts, drawn first so the bike covers its start.
    float ex, ey, tx, ty;
    auto screen = [&](const Vec3& w, float& sx, float& sy) {
        Vec3 d = w - eye;
        float z = dot(d, fwd);
        sx = (dot(d, right) / z / tanX * 0.5f + 0.5f) * float(W);
        sy = (0.5f - dot(d, up) / z / tanY * 0.5f) * float(H);
    };
    screen(place.transformPoint({0.0f, 0.86f, 0.9f}), ex, ey);
    screen(place.transformPoint({0.0f, 0.95f, 6.0f}), tx, ty);
    for (int j = 0; j < 5; ++j) {
        Vec4 fc = j < 2 ? Vec4{0.35f, 0.75f, 1.0f, 0.35f} : Vec4{0.6f, 1.0f, 0.03f, 0.25f + 0.1f * float(j)};
        float wdt = (0.05f - 0.008f * float(j)) * float(H);
        float f = 1.0f - 0.15f * float(j);
        fillPolygon(c, {{ex, ey - wdt * 0.5f}, {ex + (tx - ex) * f, ey + (ty - ey) * f}, {ex, ey + wdt * 0.5f}}, fc);
    }
    // The painter has no translucency: clear glass (the screen) is left out rather than drawn
    // as a white slab.
    auto shown = [&](const GlbNode& n) {
        if (!bikeNodeShown(n.name, 'G')) return false;
        for (const GlbPrimitive& p : bike.meshes[n.mesh])
            if (bike.materials[p.material].transmission > 0.5f) return false;
        return true;
    };
    renderModel(c, bike, shown, place, cam, light, recolour, aces);

    // Grade: a darker lower part under the status text, a gentle vignette.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float fy = float(y) / float(H), fx = float(x) / float(W);
            float shade = 1 - 0.45f * smoothstep(0.55f, 1.0f, fy);
            float vig = 1 - 0.35f * std::pow(std::hypot(fx - 0.6f, fy - 0.5f) / 0.8f, 2.0f);
            float* p = c.at(x, y);
            for (int k = 0; k < 3; ++k) p[k] = p[k] * shade * std::max(vig, 0.4f);
        }
    // The canvas holds display values; store them linear so the sRGB encoding restores them.
    for (size_t i = 0; i < c.px.size(); i += 4)
        for (int k = 0; k < 3; ++k) c.px[i + k] = std::pow(c.px[i + k], 2.2f);
    return c;
}
