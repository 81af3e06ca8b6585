#include "tools/assetgen/keyart.h"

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
    Vec3 eye{-2.6f, 1.45f, 0.0f};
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

    // The rider, side-on at speed, centre-right, drawn in metres of bike space (x forward to the
    // left, y up) so the proportions match the model.
    const float k = 240.0f * float(H) / 1080.0f;
    const float bx = 0.66f * float(W), by = 0.8f * float(H);
    auto P = [&](float x, float y) { return Pt{bx + x * k, by - y * k}; };
    auto poly = [&](std::initializer_list<Pt> m) {
        std::vector<Pt> out;
        for (const Pt& q : m) out.push_back(P(q[0], q[1]));
        return out;
    };
    Vec4 body = night ? Vec4{0.012f, 0.014f, 0.02f, 1} : Vec4{0.025f, 0.027f, 0.034f, 1};
    Vec4 rim = night ? Vec4{0.45f, 0.7f, 1.0f, 1} : Vec4{1.0f, 0.88f, 0.66f, 1};
    Vec4 paint = night ? Vec4{0.3f, 0.02f, 0.02f, 1} : Vec4{0.6f, 0.04f, 0.02f, 1};
    Vec4 suit = night ? Vec4{0.05f, 0.05f, 0.06f, 1} : Vec4{0.12f, 0.12f, 0.14f, 1};
    Vec4 lime = {0.6f, 1.0f, 0.03f, 1};
    // Shadow on the road.
    fillEllipse(c, P(0, 0)[0], P(0, 0)[1], 1.25f * k, 0.08f * k, {0, 0, 0, 0.55f});
    // Speed streaks trailing the bike.
    for (int i = 0; i < 16; ++i) {
        float y = 0.1f + 1.3f * hashUnit(uint32_t(i), 3);
        float len = 1.0f + 2.0f * hashUnit(uint32_t(i), 4);
        Vec4 sc = rim;
        sc.w = 0.12f + 0.18f * hashUnit(uint32_t(i), 5);
        float x0 = 0.9f + 0.4f * hashUnit(uint32_t(i), 6);
        strokeLine(c, P(x0, y), P(x0 + len, y + 0.02f), 2.5f * k / 240, sc);
    }
    // Nitro flame out of the exhaust tip.
    for (int j = 0; j < 5; ++j) {
        Vec4 fc = j < 2 ? Vec4{0.35f, 0.75f, 1.0f, 0.5f} : lime;
        fc.w = 0.3f + 0.12f * float(j);
        float l = 1.3f - 0.22f * float(j), w = 0.09f - 0.012f * float(j);
        fillPolygon(c, poly({{0.72f, 0.56f + w}, {0.72f + l, 0.62f}, {0.72f, 0.56f - w}}), fc);
    }
    // Each shape twice: once lifted towards the light in the rim colour, then in its own colour.
    struct Shape {
        std::vector<Pt> pts;
        Vec4 col;
    };
    std::vector<Shape> shapes = {
        {poly({{-0.45f, 0.98f}, {-0.12f, 1.05f}, {0.22f, 0.95f}, {0.62f, 0.98f}, {0.78f, 0.9f}, {0.3f, 0.74f}, {0.0f, 0.42f}, {-0.42f, 0.48f}}), paint},
        {poly({{-0.45f, 0.98f}, {-0.74f, 0.86f}, {-0.66f, 0.56f}, {-0.38f, 0.5f}}), paint},
        {poly({{-0.27f, 0.3f}, {0.16f, 0.3f}, {0.2f, 0.66f}, {-0.3f, 0.66f}}), {0.08f, 0.08f, 0.09f, 1}},
        {poly({{0.05f, 1.0f}, {0.12f, 0.97f}, {0.55f, 1.02f}, {0.5f, 1.07f}}), body},
    };
    Pt o{-2.5f * k / 240, -2.5f * k / 240};
    for (const Shape& sh : shapes) {
        std::vector<Pt> lifted = sh.pts;
        for (Pt& q : lifted) q = {q[0] + o[0], q[1] + o[1]};
        fillPolygon(c, lifted, rim);
    }
    for (const Shape& sh : shapes) fillPolygon(c, sh.pts, sh.col);
    // Exhaust, fork and swingarm.
    strokeLine(c, P(0.05f, 0.36f), P(0.74f, 0.56f), 0.09f * k, {0.5f, 0.5f, 0.52f, 1});
    strokeLine(c, P(-0.72f, 0.31f), P(-0.47f, 0.95f), 0.06f * k, {0.55f, 0.56f, 0.6f, 1});
    strokeLine(c, P(0.1f, 0.45f), P(0.72f, 0.32f), 0.07f * k, body);
    // Wheels: tyre, rim ring, disc.
    for (float wx : {-0.72f, 0.72f}) {
        Pt w = P(wx, 0.31f);
        fillEllipse(c, w[0] - 2, w[1] - 2, 0.315f * k, 0.315f * k, rim);
        fillEllipse(c, w[0], w[1], 0.31f * k, 0.31f * k, body);
        fillEllipse(c, w[0], w[1], 0.235f * k, 0.235f * k, {0.22f, 0.22f, 0.24f, 1});
        fillEllipse(c, w[0], w[1], 0.215f * k, 0.215f * k, body);
        fillEllipse(c, w[0], w[1], 0.15f * k, 0.15f * k, {0.3f, 0.3f, 0.32f, 1});
        fillEllipse(c, w[0], w[1], 0.05f * k, 0.05f * k, body);
    }
    // Rider tucked in: thigh, shin, torso, arm, helmet with its visor.
    auto limb = [&](Pt a, Pt b, float w, const Vec4& col) {
        strokeLine(c, {P(a[0], a[1])[0] + o[0], P(a[0], a[1])[1] + o[1]}, {P(b[0], b[1])[0] + o[0], P(b[0], b[1])[1] + o[1]}, w * k, rim);
        strokeLine(c, P(a[0], a[1]), P(b[0], b[1]), w * k, col);
    };
    limb({0.22f, 1.0f}, {-0.18f, 0.78f}, 0.19f, suit);
    limb({-0.18f, 0.78f}, {0.08f, 0.42f}, 0.14f, suit);
    limb({0.08f, 0.42f}, {-0.08f, 0.36f}, 0.1f, body);
    limb({0.22f, 1.02f}, {-0.15f, 1.3f}, 0.3f, suit);
    limb({-0.12f, 1.3f}, {-0.36f, 1.06f}, 0.11f, suit);
    fillEllipse(c, P(-0.26f, 1.43f)[0] + o[0], P(-0.26f, 1.43f)[1] + o[1], 0.16f * k, 0.14f * k, rim, -0.25f);
    fillEllipse(c, P(-0.26f, 1.43f)[0], P(-0.26f, 1.43f)[1], 0.16f * k, 0.14f * k, paint, -0.25f);
    fillPolygon(c, poly({{-0.42f, 1.44f}, {-0.2f, 1.5f}, {-0.16f, 1.42f}, {-0.38f, 1.37f}}), {0.02f, 0.03f, 0.05f, 1});
    strokeLine(c, P(-0.1f, 1.55f), P(0.04f, 1.47f), 0.03f * k, lime);
    strokeLine(c, P(-0.3f, 0.92f), P(0.5f, 0.97f), 0.025f * k, lime);
    // Headlamp and its beam.
    Vec4 lamp = {1.0f, 0.96f, 0.88f, 1};
    fillEllipse(c, P(-0.72f, 0.8f)[0], P(-0.72f, 0.8f)[1], 0.05f * k, 0.04f * k, lamp);
    Vec4 beam = lamp;
    beam.w = night ? 0.16f : 0.05f;
    fillPolygon(c, poly({{-0.72f, 0.84f}, {-3.5f, 0.5f}, {-3.5f, -0.2f}, {-0.72f, 0.76f}}), beam);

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
