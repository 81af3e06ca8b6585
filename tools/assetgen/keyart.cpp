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
    Vec3 asphalt = Vec3{0.035f, 0.037f, 0.042f}.scale(0.8f + 0.3f * n);
    Vec3 snow = Vec3{0.8f, 0.82f, 0.86f}.scale(0.85f + 0.15f * n);
    Vec3 c = Vec3::lerp(snow, asphalt, road);
    // Lane marks and the lime kerb stripes of the race.
    float dash = std::fmod(along + 1000.0f, 9.0f) < 4.5f ? 1.0f : 0.0f;
    if (std::fabs(lateral) < 0.12f) c = Vec3::lerp(c, {0.8f, 0.8f, 0.75f}, dash);
    float kerb = std::fabs(std::fabs(lateral) - 5.3f) < 0.3f ? 1.0f : 0.0f;
    float stripe = std::fmod(along + 1000.0f, 2.0f) < 1.0f ? 1.0f : 0.0f;
    if (kerb > 0) c = stripe > 0 ? Vec3{0.6f, 1.0f, 0.03f} : Vec3{0.8f, 0.8f, 0.8f};
    float light = night ? 0.06f : 0.55f + 0.6f * std::max(sunDir.y, 0.0f);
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
    Vec3 eye{0.6f, 1.1f, 0.0f};
    float yaw;  // azimuth the camera looks along (panorama u of its centre)
    float pitch = -0.05f;
    float fovY = 0.62f;
};

}  // namespace

Canvas paintKeyArt(bool night, int W, int H, int threads) {
    SkyKind kind = night ? SkyKind::Night : SkyKind::Day;
    Canvas c(W, H, {0, 0, 0, 1});
    Shot shot;
    shot.yaw = night ? 0.55f : 0.47f;  // the city's towers / a sunny flank of the range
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
    float exposure = night ? 9.0f : 1.0f;
    auto rows = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < W; ++x) {
                float sx = (2 * (float(x) + 0.5f) / float(W) - 1) * tanX;
                float sy = (1 - 2 * (float(y) + 0.5f) / float(H)) * tanY;
                Vec3 d = normalize(fwd + right.scale(sx) + up.scale(sy));
                Vec3 col;
                if (d.y < -0.004f) {
                    float t = shot.eye.y / -d.y;
                    Vec3 hit = shot.eye + d.scale(t);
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

    // The rider, side-on at speed, centre-right: wheels, frame, fairing, rider tucked in.
    const float s = float(H) / 1080.0f;
    const float bx = 0.64f * float(W), by = 0.74f * float(H);  // ground contact between the wheels
    auto P = [&](float ux, float uy) { return Pt{bx + ux * s, by - uy * s}; };
    Vec4 body = night ? Vec4{0.01f, 0.012f, 0.016f, 1} : Vec4{0.02f, 0.022f, 0.028f, 1};
    Vec4 rim = night ? hexColour(0x9FD8FF) : hexColour(0xFFF1D6);
    Vec4 lime = hexColour(0xCDFF32);
    Vec4 paint = night ? Vec4{0.25f, 0.02f, 0.02f, 1} : Vec4{0.55f, 0.03f, 0.02f, 1};
    // Speed streaks trailing the bike.
    for (int i = 0; i < 14; ++i) {
        float yy = -40.0f + 230.0f * hashUnit(uint32_t(i), 3);
        float len = 250.0f + 400.0f * hashUnit(uint32_t(i), 4);
        Vec4 sc = rim;
        sc.w = 0.18f + 0.2f * hashUnit(uint32_t(i), 5);
        strokeLine(c, P(330, yy), P(330 + len, yy - 10), 3.0f * s, sc);
    }
    // Nitro flame from the exhaust.
    for (int k = 0; k < 6; ++k) {
        Vec4 fc = k < 3 ? lime : Vec4{0.3f, 0.7f, 1.0f, 1};
        fc.w = 0.25f + 0.1f * float(k);
        float l = 330.0f - 45.0f * float(k);
        fillPolygon(c, {P(225, 140), P(225 + l, 120 + 8 * k * 0.5f), P(225, 165 - 2.0f * float(k))}, fc);
    }
    for (float wx : {-230.0f, 230.0f}) {
        fillEllipse(c, P(wx, 105)[0], P(wx, 105)[1], 108 * s, 108 * s, rim);
        fillEllipse(c, P(wx, 105)[0], P(wx, 105)[1], 103 * s, 103 * s, body);
        fillEllipse(c, P(wx, 105)[0], P(wx, 105)[1], 62 * s, 62 * s, {0.12f, 0.12f, 0.13f, 1});
        fillEllipse(c, P(wx, 105)[0], P(wx, 105)[1], 20 * s, 20 * s, body);
    }
    // Frame, tank and fairing.
    fillPolygon(c, {P(-250, 120), P(-170, 300), P(-40, 330), P(120, 300), P(240, 250), P(250, 200),
                    P(120, 150), P(-60, 130)}, body);
    fillPolygon(c, {P(-190, 300), P(-120, 380), P(-40, 395), P(-60, 330)}, paint);
    fillPolygon(c, {P(-40, 330), P(60, 345), P(150, 320), P(120, 300)}, paint);
    fillPolygon(c, {P(120, 300), P(270, 285), P(290, 255), P(240, 250)}, paint);
    strokeLine(c, P(-190, 300), P(-120, 380), 4 * s, rim);
    strokeLine(c, P(-40, 335), P(150, 322), 4 * s, rim);
    // Rider: legs, torso over the tank, arms to the bars, helmet.
    fillPolygon(c, {P(60, 330), P(-30, 250), P(10, 180), P(60, 190), P(40, 250), P(110, 320)}, body);
    fillPolygon(c, {P(40, 345), P(-120, 430), P(-150, 400), P(-20, 330)}, body);
    fillPolygon(c, {P(50, 350), P(150, 440), P(40, 470), P(-130, 440), P(-100, 400)}, body);
    strokeLine(c, P(-60, 440), P(-150, 380), 34 * s, body);
    fillEllipse(c, P(-120, 470)[0], P(-120, 470)[1], 58 * s, 50 * s, paint, -0.2f);
    fillPolygon(c, {P(-175, 480), P(-150, 500), P(-95, 470), P(-150, 450)}, {0.02f, 0.04f, 0.06f, 1});
    strokeLine(c, P(-120, 520), P(-80, 525), 5 * s, rim);
    strokeLine(c, P(40, 470), P(150, 440), 5 * s, rim);
    strokeLine(c, P(-250, 120), P(-170, 300), 4 * s, rim);
    // Headlamp.
    Vec4 lamp = {1.0f, 0.95f, 0.85f, 1};
    fillEllipse(c, P(-255, 330)[0], P(-255, 330)[1], 14 * s, 10 * s, lamp);
    Vec4 beam = lamp;
    beam.w = night ? 0.18f : 0.06f;
    fillPolygon(c, {P(-255, 335), P(-900, 420), P(-900, 80), P(-255, 322)}, beam);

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
