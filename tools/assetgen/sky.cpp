/*
 * Computes the light arriving from a direction for three kinds of sky and renders it as a full
 * panorama. skyRadiance decides what the direction meets: city, river, mountains, field or open
 * sky, the last with clouds, glow and disc laid over it. The ridge and roof functions turn an
 * azimuth into an elevation, and skyRidgeElevation uses the same ones, so its outline agrees with
 * the rendered one. renderSky fills the image in threads, joins them, and then measures the median
 * sky brightness that its final colour pass works from.
 */
#include "tools/assetgen/sky.h"

#include "tools/assetgen/noise.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

constexpr float kDeg = kPi / 180.0f;

struct SkySetup {
    float turbidity;
    float exposure;     // radiance per unit of the model's luminance at the zenith
    float sunRadiance;  // disc radiance, largest component
    Vec3 sunTint;
    int blockX, blockY; // sun (or moon) block in the 256 x 128 grid
};

// Night has no turbidity or exposure because skyRadiance returns before it builds the ClearSky
// model.
SkySetup setupFor(SkyKind k) {
    switch (k) {
    case SkyKind::Day: return {2.4f, 0.2f, 25000.0f, {1.0f, 0.97f, 0.92f}, 158, 27};
    case SkyKind::Sunrise: return {3.4f, 0.32f, 20000.0f, {1.0f, 0.62f, 0.32f}, 77, 58};
    case SkyKind::Night: return {0, 0, 90.0f, {0.9f, 0.94f, 1.0f}, 102, 35};
    }
    return {};
}

float elevationOf(const Vec3& d) { return std::asin(clamp(d.y, -1.0f, 1.0f)); }
float azimuthU(const Vec3& d) {  // inverse of panoramaDirection's u
    // The angle is 0 along -z, so that direction gives u = 0.5, +x gives 0.75, and the seam
    // between 0 and 1 lies at +z.
    float phi = std::atan2(d.x, -d.z);
    return phi / kTwoPi + 0.5f;
}

// Goes through CIE XYZ to linear sRGB. y must not be 0, and colours outside the gamut come out
// with negative components, which ClearSky::radiance cuts to 0.
Vec3 xyYToRgb(float x, float y, float Y) {
    float X = x / y * Y, Z = (1 - x - y) / y * Y;
    return {3.2406f * X - 1.5372f * Y - 0.4986f * Z, -0.9689f * X + 1.8758f * Y + 0.0415f * Z,
            0.0557f * X - 0.2040f * Y + 1.0570f * Z};
}

// Perez et al. all-weather distribution with the Preetham turbidity fits.
struct Perez {
    float A, B, C, D, E;
    float f(float cosTheta, float gamma) const {
        float ct = std::max(cosTheta, 0.02f);
        float cg = std::cos(gamma);
        return (1 + A * std::exp(B / ct)) * (1 + C * std::exp(D * gamma) + E * cg * cg);
    }
};

// Luminance and the two chromaticities are each a zenith value times a ratio of Perez terms. The
// constructor works out the coefficients and zenith values once, and radiance evaluates the
// ratios. zY holds the zenith luminance, which radiance leaves out and skyRadiance multiplies back
// in.
struct ClearSky {
    Perez Y, x, y;
    float zY, zx, zy, thetaS;
    Vec3 sun;
    ClearSky(float T, const Vec3& sunDir) : sun(sunDir) {
        Y = {0.1787f * T - 1.4630f, -0.3554f * T + 0.4275f, -0.0227f * T + 5.3251f, 0.1206f * T - 2.5771f,
             -0.0670f * T + 0.3703f};
        x = {-0.0193f * T - 0.2592f, -0.0665f * T + 0.0008f, -0.0004f * T + 0.2125f, -0.0641f * T - 0.8989f,
             -0.0033f * T + 0.0452f};
        y = {-0.0167f * T - 0.2608f, -0.0950f * T + 0.0092f, -0.0079f * T + 0.2102f, -0.0441f * T - 1.6537f,
             -0.0109f * T + 0.0529f};
        thetaS = std::acos(clamp(sunDir.y, -1.0f, 1.0f));
        float chi = (4.0f / 9.0f - T / 120.0f) * (kPi - 2 * thetaS);
        zY = (4.0453f * T - 4.9710f) * std::tan(chi) - 0.2155f * T + 2.4192f;
        float t = thetaS, t2 = t * t, t3 = t2 * t;
        zx = T * T * (0.00166f * t3 - 0.00375f * t2 + 0.00209f * t) +
             T * (-0.02903f * t3 + 0.06377f * t2 - 0.03202f * t + 0.00394f) +
             (0.11693f * t3 - 0.21196f * t2 + 0.06052f * t + 0.25886f);
        zy = T * T * (0.00275f * t3 - 0.00610f * t2 + 0.00317f * t) +
             T * (-0.04214f * t3 + 0.08970f * t2 - 0.04153f * t + 0.00516f) +
             (0.15346f * t3 - 0.26756f * t2 + 0.06670f * t + 0.26688f);
    }
    // Relative luminance (zenith = 1) and colour of a direction at or above the horizon.
    Vec3 radiance(Vec3 d) const {
        d.y = std::max(d.y, 0.0f);
        d = normalize(d);
        float gamma = std::acos(clamp(dot(d, sun), -1.0f, 1.0f));
        float ct = d.y;
        // The divisor is the term at the zenith, where cosTheta is 1 and gamma equals thetaS, so
        // the ratio is 1 there.
        float lum = Y.f(ct, gamma) / Y.f(1, thetaS);
        float cx = zx * x.f(ct, gamma) / x.f(1, thetaS);
        float cy = zy * y.f(ct, gamma) / y.f(1, thetaS);
        Vec3 c = xyYToRgb(cx, cy, lum);
        return {std::max(c.x, 0.0f), std::max(c.y, 0.0f), std::max(c.z, 0.0f)};
    }
};

Vec3 mul(const Vec3& a, const Vec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

// Mountain ridge and foothills, elevations in radians at azimuth u.
float farRidge(SkyKind k, float u) {
    float ridged = 0, amp = 1, norm = 0;
    for (int o = 0; o < 6; ++o) {
        // Cell counts double from 7 to 224; whole counts let the periodic noise close up where u =
        // 1 meets u = 0.
        int cells = 7 << o;
        float n = 1 - std::fabs(periodicNoise(u, cells, 301 + uint32_t(o) + (k == SkyKind::Sunrise ? 50u : 0u)));
        ridged += amp * n * n;
        norm += amp;
        amp *= 0.5f;
    }
    ridged /= norm;
    float mass = 0.5f + 0.5f * periodicNoise(u, 3, k == SkyKind::Sunrise ? 77u : 71u);
    float peaks = smoothstep(0.12f, 0.62f, ridged);
    float raw = 2.5f + 19.0f * peaks * (0.55f + 0.45f * mass);
    // tanh bends tall peaks over softly below 17 degrees: a raw height of 2.5 stays about 2.48,
    // while 21.5 comes down to about 14.5.
    float e = 17.0f * std::tanh(raw / 17.0f) * kDeg;
    if (k == SkyKind::Sunrise) {
        // The sun rises over a saddle between the ranges.
        float su, sv;
        skyLightPosition(k, su, sv);
        float du = std::fabs(u - su);
        // Takes the short way round the circle: 0.02 and 0.98 are 0.04 apart, not 0.96.
        du = std::min(du, 1 - du);
        // Within 0.01 of the sun's azimuth (3.6 degrees) the ridge keeps 35 percent of its height,
        // and from 0.06 (21.6 degrees) all of it, before the 0.8 below.
        e *= 0.35f + 0.65f * smoothstep(0.01f, 0.06f, du);
        e = std::max(e * 0.8f, 0.6f * kDeg);
    }
    return e;
}

float nearRidge(SkyKind k, float u) {
    float n = 0.5f + 0.35f * periodicNoise(u, 11, 401) + 0.15f * periodicNoise(u, 53, 402);
    return (0.3f + 2.2f * n) * kDeg * (k == SkyKind::Sunrise ? 0.6f : 1.0f);
}

struct Building {
    float u0, u1, top;  // azimuth span and roof elevation
};

// The skyline: buildings across most of the horizon, taller towards the middle of the bank.
float cityRoof(float u, uint32_t* id) {
    // Buildings are 0.35 to 2.4 degrees wide; slot indices come from a fixed grid of 1024.
    int slot = int(std::floor(u * 300.0f));
    // u = 1 gives 300, one past the last of the 300 slots of 1.2 degrees, so it joins slot 299.
    slot = std::clamp(slot, 0, 299);
    if (id) *id = uint32_t(slot);
    float w = hashUnit(uint32_t(slot), 7);
    if (w < 0.12f) return 0.35f * kDeg;  // a gap with a low roof
    // A bell curve round u = 0.55: the extra height counts in full there and about 37 percent at u
    // = 0.67.
    float centre = std::exp(-std::pow((u - 0.55f) / 0.12f, 2.0f));
    float h = 0.8f + 3.5f * hashUnit(uint32_t(slot), 11) + 9.0f * centre * hashUnit(uint32_t(slot), 13);
    return h * kDeg;
}

Vec3 nightSky(const Vec3& d, float pixelAngle, const SkySetup& s) {
    float e = elevationOf(d);
    float up = std::max(std::sin(e), 0.0f);
    Vec3 zenith{0.0045f, 0.0075f, 0.018f}, horizon{0.011f, 0.014f, 0.026f};
    float t = std::pow(up, 0.5f);
    Vec3 c = Vec3::lerp(horizon, zenith, t);
    // Light pollution of the city, warm and low.
    float glow = std::exp(-std::max(e, 0.0f) / (5.0f * kDeg));
    c = c + Vec3{0.09f, 0.055f, 0.03f}.scale(glow);
    // Stars: sparse hashed points, fewer near the glow.
    float u = azimuthU(d);
    float v = 0.5f - e / kPi;
    // A star fills a whole cell of this grid, so it spans 0.06 degrees of azimuth and elevation
    // whatever the image width.
    int sx = int(u * 6000.0f), sy = int(v * 3000.0f);
    float hs = hashUnit(uint32_t(sx), uint32_t(sy), 91);
    if (hs < 0.0018f && e > 8 * kDeg) {
        float b = 0.05f + 0.6f * hashUnit(uint32_t(sx), uint32_t(sy), 92);
        c = c + Vec3{0.9f, 0.95f, 1.0f}.scale(b);
    }
    // Moon.
    float mu, mv;
    skyLightPosition(SkyKind::Night, mu, mv);
    Vec3 moon = panoramaDirection(mu, mv);
    float gamma = std::acos(clamp(dot(d, moon), -1.0f, 1.0f));
    // A radius of at least 1.6 pixels keeps the disc visible in small images: at width 4096 a
    // pixel is 0.088 degrees and 0.3 degrees holds, at 1024 the radius grows to 0.56.
    float radius = std::max(0.3f * kDeg, 1.6f * pixelAngle);
    float disc = clamp((radius - gamma) / pixelAngle + 0.5f, 0.0f, 1.0f);
    // A faint terminator shading keeps the disc from looking like a lamp.
    c = c + s.sunTint.scale(s.sunRadiance * disc);
    c = c + Vec3{0.3f, 0.34f, 0.42f}.scale(0.08f * std::exp(-gamma / (2.5f * kDeg)));
    return c;
}

// e is passed apart from d because the river's reflection hands in an elevation changed by
// ripples. Roof and window columns come from d, floors from e.
Vec3 city(const Vec3& d, float e, const Vec3& skyBehind) {
    float u = azimuthU(d);
    uint32_t id = 0;
    float roof = cityRoof(u, &id);
    (void)skyBehind;
    // Window grid: columns every 0.3 degrees, floors every 0.26 degrees; a dark parapet of half
    // a degree under each roof keeps the skyline's edge solid.
    float cu = u * 360.0f / 0.3f, fv = e / kDeg / 0.26f;
    int col = int(std::floor(cu)), row = int(std::floor(fv));
    float fx = cu - float(col), fy = fv - float(row);
    Vec3 wall{0.0016f, 0.0016f, 0.0019f};
    bool window = fx > 0.25f && fx < 0.75f && fy > 0.35f && fy < 0.8f && e < roof - 0.5f * kDeg;
    float lit = hashUnit(uint32_t(col), uint32_t(row), id * 7 + 3);
    float style = hashUnit(id, 21);
    if (window && lit < 0.32f + 0.25f * style) {
        float b = 0.4f + 2.0f * hashUnit(uint32_t(col), uint32_t(row), 5);
        Vec3 tint = style < 0.7f ? Vec3{1.0f, 0.78f, 0.48f} : Vec3{0.7f, 0.85f, 1.0f};
        return tint.scale(b);
    }
    // Roof lines of the tallest towers glow in neon.
    if (roof > 6 * kDeg && e > roof - 0.08f * kDeg) return Vec3{0.2f, 0.9f, 1.2f}.scale(1.5f);
    return wall;
}

// Day and sunrise terrain at elevation e (radians, may be negative) and azimuth u.
Vec3 terrain(SkyKind k, float u, float e, float farTop, float nearTop, const Vec3& sunDir, const Vec3& horizonSky) {
    float sunU = azimuthU(sunDir);
    float sunLight = k == SkyKind::Day ? 1.0f : 0.75f;
    Vec3 sunTint = k == SkyKind::Day ? Vec3{1.0f, 0.97f, 0.9f} : Vec3{1.0f, 0.7f, 0.45f};
    // Near-grey haze at the horizon sky's luminance, so faded terrain nears the sky's brightness
    // without taking its colour.
    Vec3 haze = Vec3{0.92f, 0.93f, 0.94f}.scale(luminance(horizonSky.x, horizonSky.y, horizonSky.z));
    // The foothills stand in front, so below nearTop this branch is skipped even where the far
    // range is higher. The caller sends directions below the higher top, so what remains at e >= 0
    // is foothills.
    if (e >= 0 && e < farTop && e >= nearTop) {
        // Far range: rock with snow above a ragged snowline. A ridged noise stands in for the
        // faces and gullies; each is lit by how it turns towards the sun's side.
        float du = 0.0005f;
        float slope = (farRidge(k, u + du) - farRidge(k, u - du)) / (2 * du);
        float side = std::sin((u - sunU) * kTwoPi);
        float broad = clamp(0.5f - 0.01f * slope * (side >= 0 ? 1.0f : -1.0f), 0.0f, 1.0f);
        float su = u * 220.0f, se = e / kDeg * 0.7f;
        auto ridged = [&](float a, float b) { return 1 - std::fabs(fbm(a, b, 4, 521)); };
        float r0 = ridged(su, se), gx = (ridged(su + 0.04f, se) - r0) / 0.04f, gy = (ridged(su, se + 0.04f) - r0) / 0.04f;
        Vec3 n = normalize({-gx * 0.5f, -gy * 0.5f, 1});
        Vec3 l = normalize({side >= 0 ? -0.75f : 0.75f, 0.55f, 0.45f});
        float facing = clamp(0.8f * dot(n, l) + 0.4f * (broad - 0.5f), 0.0f, 1.0f);
        float f = e / std::max(farTop, 1e-4f);
        float snowline = 0.5f + 0.2f * periodicNoise(u, 40, 512);
        float steep = smoothstep(1.0f, 2.2f, std::sqrt(gx * gx + gy * gy));
        // f is 0 at the foot and 1 at the crest. The noise relief roughens the snowline, and steep
        // faces lose up to 70 percent of their snow.
        float snow = smoothstep(snowline - 0.06f, snowline + 0.06f, f + 0.3f * (r0 - 0.5f)) * (1 - 0.7f * steep);
        float level = k == SkyKind::Day ? 0.46f : 0.38f;  // near the reference brightness of each sky
        Vec3 rock = Vec3{0.2f, 0.18f, 0.16f}.scale(0.7f + 0.5f * r0);
        Vec3 albedo = Vec3::lerp(rock, {0.95f, 0.95f, 0.93f}, snow);
        Vec3 c = mul(albedo, sunTint).scale(level * sunLight * (0.15f + 0.85f * facing)) + albedo.scale(0.2f * level);
        float mist = 0.04f + 0.16f * (1 - f);
        return Vec3::lerp(c, haze, mist);
    }
    if (e >= 0) {
        // Foothills: dark conifer forest with snowy clearings.
        float n = fbm(u * 500.0f, e / kDeg * 3.0f, 4, 611);
        Vec3 forest = k == SkyKind::Day ? Vec3{0.035f, 0.055f, 0.03f} : Vec3{0.06f, 0.045f, 0.03f};
        Vec3 clearing{0.45f, 0.45f, 0.44f};
        Vec3 c = Vec3::lerp(forest, clearing, smoothstep(0.25f, 0.45f, n) * 0.6f);
        return Vec3::lerp(c, haze, 0.18f);
    }
    // Ground below the horizon: a field seen in perspective, hazier towards the horizon.
    float depth = 1.0f / std::max(std::tan(-e), 1e-3f);  // distance per metre of eye height
    float gx = std::sin((u - 0.5f) * kTwoPi) * depth, gz = std::cos((u - 0.5f) * kTwoPi) * depth;
    float patch = fbm(gx * 0.08f, gz * 0.08f, 5, 711);
    float rows = 0.5f + 0.5f * std::sin(gx * 1.7f + 0.3f * patch * 10);
    Vec3 c;
    if (k == SkyKind::Day) {
        Vec3 grass{0.13f, 0.19f, 0.06f}, dry{0.22f, 0.22f, 0.1f}, snow{0.7f, 0.7f, 0.69f};
        c = Vec3::lerp(grass, dry, smoothstep(-0.2f, 0.4f, patch));
        c = Vec3::lerp(c, snow, smoothstep(0.35f, 0.55f, patch) * 0.8f);
        float tuft = valueNoise(gx * 3.0f, gz * 3.0f, 712);
        c = c.scale((0.8f + 0.3f * rows) * (0.85f + 0.3f * tuft));
        c = c.scale(1.25f);
    } else {
        Vec3 soil{0.16f, 0.09f, 0.05f}, stubble{0.3f, 0.2f, 0.1f};
        float tuft = valueNoise(gx * 3.0f, gz * 3.0f, 713);
        c = Vec3::lerp(soil, stubble, rows * smoothstep(-0.3f, 0.3f, patch));
        c = c.scale(0.45f * (0.8f + 0.4f * tuft));
    }
    // Haze of 55 percent at the horizon falls to about 20 percent at 4 degrees below it.
    float mist = std::exp(-std::max(-e, 0.0f) / (4.0f * kDeg));
    return Vec3::lerp(c, haze.scale(0.9f), mist * 0.55f);
}

// Both bands stay clear of elevations 20 to 35 degrees, where panoramaReferenceBrightness takes
// its median, so clouds do not shift the reference.
float cloudDensity(SkyKind k, const Vec3& d) {
    float e = elevationOf(d);
    float band;
    if (k == SkyKind::Day)
        band = smoothstep(38 * kDeg, 44 * kDeg, e) * (1 - smoothstep(70 * kDeg, 80 * kDeg, e));
    else
        band = smoothstep(8 * kDeg, 11 * kDeg, e) * (1 - smoothstep(15 * kDeg, 18 * kDeg, e));
    if (band <= 0) return 0;
    float py = std::max(d.y, 0.05f);
    // Projecting onto a flat layer overhead squeezes the pattern towards the horizon; the 0.05
    // floor on py bounds the division.
    float px = d.x / py, pz = d.z / py;
    float n = fbm(px * 1.3f + 4, pz * 1.3f - 2, 5, k == SkyKind::Day ? 801u : 802u);
    return band * smoothstep(0.12f, 0.45f, n);
}

}  // namespace

// v runs from straight up at 0 to straight down at 1, and u = 0.5 looks along -z.
Vec3 panoramaDirection(float u, float v) {
    float theta = v * kPi, phi = (u - 0.5f) * kTwoPi;
    return {std::sin(theta) * std::sin(phi), std::cos(theta), -std::sin(theta) * std::cos(phi)};
}

void skyLightPosition(SkyKind kind, float& u, float& v) {
    SkySetup s = setupFor(kind);
    // The centre of a 16 pixel block in a 4096 by 2048 image: block (158, 27) gives u = 0.619 and
    // v = 0.215, which is 51.3 degrees up.
    u = float(16 * s.blockX + 8) / 4096.0f;
    v = float(16 * s.blockY + 8) / 2048.0f;
}

float skyRidgeElevation(SkyKind kind, float u) {
    if (kind == SkyKind::Night) return cityRoof(u, nullptr);
    return std::max(farRidge(kind, u), nearRidge(kind, u));
}

// dir must have unit length and pixelAngle must be above 0, since the disc's edge divides by it;
// isTerrain may be null. River and ground count as terrain too.
Vec3 skyRadiance(SkyKind kind, const Vec3& dir, float pixelAngle, bool* isTerrain) {
    SkySetup s = setupFor(kind);
    float su, sv;
    skyLightPosition(kind, su, sv);
    Vec3 sun = panoramaDirection(su, sv);
    float e = elevationOf(dir);
    float u = azimuthU(dir);
    if (isTerrain) *isTerrain = false;
    if (kind == SkyKind::Night) {
        float roof = cityRoof(u, nullptr);
        if (e >= 0 && e < roof) {
            if (isTerrain) *isTerrain = true;
            return city(dir, e, {});
        }
        Vec3 sky = nightSky(dir, pixelAngle, s);
        if (e >= 0) return sky;
        // The river: the skyline mirrored, dimmed and broken up by ripples.
        if (isTerrain) *isTerrain = true;
        float depth = 1.0f / std::max(std::tan(-e), 1e-3f);
        float ripple = valueNoise(u * 700.0f, depth * 0.8f, 951);
        Vec3 m{dir.x, -dir.y, dir.z};
        float me = -e * (1.0f + 0.15f * ripple);
        // The reflection fades as the view turns down: about 37 percent is left at 6 degrees below
        // the horizon.
        float near = std::exp(-depth * 0.0f) * std::exp(e / (6.0f * kDeg));
        Vec3 refl = me < cityRoof(u, nullptr) ? city(m, me, {}) : nightSky(m, pixelAngle, s).scale(0.5f);
        Vec3 water{0.0012f, 0.0013f, 0.0016f};
        return water + refl.scale(0.22f * near * (0.7f + 0.3f * ripple));
    }
    ClearSky model(s.turbidity, sun);
    float farTop = farRidge(kind, u), nearTop = nearRidge(kind, u);
    Vec3 horizon = model.radiance({dir.x, 0.0f, dir.z}).scale(s.exposure * model.zY / 3.0f);
    if (e < std::max(farTop, nearTop)) {
        if (isTerrain) *isTerrain = true;
        return terrain(kind, u, e, farTop, nearTop, sun, horizon);
    }
    Vec3 c = model.radiance(dir).scale(s.exposure * model.zY / 3.0f);
    float gamma = std::acos(clamp(dot(dir, sun), -1.0f, 1.0f));
    if (kind == SkyKind::Sunrise) {
        // Warm scattering low around the rising sun.
        float low = std::exp(-std::max(e, 0.0f) / (12.0f * kDeg));
        float near = std::exp(-gamma / (40.0f * kDeg));
        c = mul(c, Vec3{0.8f, 0.8f, 1.0f}) + Vec3{1.0f, 0.45f, 0.16f}.scale(1.3f * low * (0.6f + 1.5f * near));
        c = c + Vec3{0.45f, 0.18f, 0.3f}.scale(0.22f * std::exp(-std::max(e, 0.0f) / (25.0f * kDeg)));
    }
    float cloud = cloudDensity(kind, dir);
    if (cloud > 0) {
        float lum = luminance(c.x, c.y, c.z);
        Vec3 lit = kind == SkyKind::Day ? Vec3{1.0f, 1.0f, 1.02f} : Vec3{1.0f, 0.7f, 0.55f};
        // Cloud brightness follows the sky behind it, with a floor of 0.2. Clouds go in before the
        // disc and halo, so the sun is added on top undimmed.
        c = Vec3::lerp(c, lit.scale(std::max(lum, 0.2f) * 1.7f), cloud * 0.85f);
    }
    float radius = std::max(0.3f * kDeg, 1.6f * pixelAngle);
    float disc = clamp((radius - gamma) / pixelAngle + 0.5f, 0.0f, 1.0f);
    // A tight halo over a wide one: together 41.5 at the centre, about 15.9 at 1.2 degrees and 0.8
    // at 6.
    float aureole = std::exp(-gamma / (1.2f * kDeg)) * 40.0f + std::exp(-gamma / (6.0f * kDeg)) * 1.5f;
    c = c + s.sunTint.scale(s.sunRadiance * disc + aureole);
    return c;
}

// Samples every eighth column of the rows 55 to 70 degrees from the zenith, such as rows 625 to
// 795 of 2048. The far range, held under 17 degrees, stays below this band, and the median resists
// a few bright pixels such as stars. An image too small to have such rows gives 0.
float panoramaReferenceBrightness(const SkyPanorama& img) {
    int H = img.height, W = img.width;
    std::vector<float> lums;
    for (int r = 55 * H / 180; r < 70 * H / 180; ++r)
        for (int x = 0; x < W; x += 8) {
            const float* p = &img.rgb[(size_t(r) * W + x) * 3];
            lums.push_back(luminance(p[0], p[1], p[2]));
        }
    if (lums.empty()) return 0;
    std::nth_element(lums.begin(), lums.begin() + lums.size() / 2, lums.end());
    return lums[lums.size() / 2];
}

SkyPanorama renderSky(SkyKind kind, int width, int height, int threads) {
    SkyPanorama img;
    img.width = width;
    img.height = height;
    img.rgb.assign(size_t(width) * height * 3, 0.0f);
    // Bytes, because a vector of bool packs its bits and threads would race on neighbouring pixels
    // where two slices meet.
    std::vector<uint8_t> terrainMask(size_t(width) * height, 0);
    float pixelAngle = kTwoPi / float(width);
    auto rows = [&](int r0, int r1) {
        for (int r = r0; r < r1; ++r)
            for (int x = 0; x < width; ++x) {
                Vec3 d = panoramaDirection((float(x) + 0.5f) / float(width), (float(r) + 0.5f) / float(height));
                bool t = false;
                Vec3 c = skyRadiance(kind, d, pixelAngle, &t);
                float* p = &img.rgb[(size_t(r) * width + x) * 3];
                p[0] = c.x;
                p[1] = c.y;
                p[2] = c.z;
                terrainMask[size_t(r) * width + x] = t;
            }
    };
    threads = std::max(1, threads);
    std::vector<std::thread> pool;
    // Slices meet without gap or overlap: 10 rows on 3 threads start at 0, 3 and 6. With more
    // threads than rows some slices are empty.
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(rows, height * t / threads, height * (t + 1) / threads);
    for (std::thread& th : pool) th.join();

    // Keep the photograph's two kinds of pixel apart for the ridge mask: terrain neither bluish
    // nor brighter than the reference, open sky either bluish or clearly brighter.
    float Z = panoramaReferenceBrightness(img);
    for (size_t i = 0; i < terrainMask.size(); ++i) {
        float* p = &img.rgb[i * 3];
        float lum = luminance(p[0], p[1], p[2]);
        if (terrainMask[i]) {
            if (kind == SkyKind::Night && lum > 1.2f * Z) continue;  // lit windows read as sky
            if (p[2] > 1.03f * p[0]) p[2] = 1.03f * p[0];
            float l2 = luminance(p[0], p[1], p[2]);
            if (l2 > 1.05f * Z && kind != SkyKind::Night) {
                // Scaling the channels together keeps the blue limit just applied. With Z = 1, a
                // luminance of 1.4 is multiplied by 0.75.
                float k = 1.05f * Z / l2;
                p[0] *= k, p[1] *= k, p[2] *= k;
            }
        } else {
            bool blue = p[2] > 1.09f * p[0] && lum > 0.33f * Z;
            if (blue || lum > 1.2f * Z) continue;
            if (lum > 0.33f * Z)
                p[2] = 1.09f * p[0] + 1e-6f;
            else {
                // Too dark to pass even when blue, so it is lifted just over the 0.33 limit: with
                // Z = 1, 0.17 doubles to 0.34. The 1e-9 floor guards the division for a black
                // pixel.
                float k = 0.34f * Z / std::max(lum, 1e-9f);
                p[0] *= k, p[1] *= k, p[2] *= k;
                p[2] = std::max(p[2], 1.09f * p[0] + 1e-6f);
            }
        }
    }
    return img;
}
