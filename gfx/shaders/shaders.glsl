// Kestrelvox shading: every entry point of the renderer in one source. The program compiles
// it once per entry point with a prelude that names the entry (ENTRY_<name>) and its stage
// (STAGE_VERTEX or STAGE_FRAGMENT) and a main() that calls the entry.
//
// Bindings follow the register numbers: uniform blocks 0..3, texture units 0..13, storage
// buffers 0 (Bones), 1 (Insts) and 6 (Parts). Matrices are column-major, points transform as
// M * v. Depth is reversed in the scene (cleared to 0, nearer is larger).

// ---- Constant blocks ----

layout(std140, binding = 0) uniform Frame {
    mat4 viewProj;
    mat4 view;
    mat4 invViewProj;
    mat4 shadowVP[4];
    vec4 splits;
    vec4 camPos;
    vec4 sunDir;
    vec4 sunColor;
    vec4 sh[9];
    vec4 fog;
    vec4 cloud;
    vec4 cloud2;
    vec4 screen;
    vec4 misc;
    vec4 shadowTexel;
    vec4 rtOpt;
    vec4 lightP[32];
    vec4 lightC[32];
    vec4 lightInfo;
    vec4 dyn;
    vec4 gapA[8];
    vec4 gapB[8];
    mat4 prevViewProj;
};

layout(std140, binding = 1) uniform Draw {
    mat4 world;
    vec4 base;
    vec4 pbr;
    vec4 emis;
    uvec4 flags;
    // A card's quad: half width, bottom, top (model metres), first layer; in a shadow slice the
    // casters' sphere (radius, centre height), the number of its elevations, their first layer.
    vec4 card;
};

layout(std140, binding = 2) uniform PassCB {
    mat4 passVP;
    vec4 passInfo;
};

// A: texel w,h, threshold, intensity; B: exposure, vignette, time, bloom
layout(std140, binding = 3) uniform Post {
    vec4 postA;
    vec4 postB;
};

// ---- Material flags ----

#define F_SKIN 1u
#define F_INST 2u
#define F_TEX 4u
#define F_WORLDUV 8u
#define F_GRASS 16u
#define F_UNLIT 32u
#define F_ROAD 64u
#define F_EMTEX 128u
#define F_PIGMENT 256u
#define F_SWAY 512u
#define F_FAN 1024u
#define F_PULSE 2048u
#define F_TREE 4096u
#define F_LEATHER 8192u
#define F_OIL 32768u
#define F_SNOW 65536u
#define F_ICE 131072u
#define F_TWINKLE 262144u
#define F_NEEDLE 524288u
#define F_BOUGH 1048576u
#define F_TRACK 2097152u
#define F_CANDY 4194304u
#define F_PIT 8388608u
#define F_LAKE 16777216u
#define F_MOVING 33554432u
#define F_CARD 67108864u
#define F_FADE 134217728u

// ---- Storage buffers (vertex stage) ----

struct Row3 {
    vec4 r0;
    vec4 r1;
    vec4 r2;
};

struct Inst {
    vec4 r0;
    vec4 r1;
    vec4 r2;
    vec4 color;
};

struct Part {
    vec4 posSize;
    vec4 col;
    vec4 extra;
};

#ifdef STAGE_VERTEX
layout(std430, binding = 0) readonly buffer BonesBuffer { Row3 Bones[]; };
layout(std430, binding = 1) readonly buffer InstsBuffer { Inst Insts[]; };
layout(std430, binding = 6) readonly buffer PartsBuffer { Part Parts[]; };

out gl_PerVertex {
    vec4 gl_Position;
};
#endif

// ---- Textures of the pixel stage (unit = register; the sampler object bound to the unit
// gives the filtering: sLin, sShadow or sClamp) ----

#ifdef STAGE_FRAGMENT
layout(binding = 0) uniform sampler2D Src;  // also UITex: glyph atlas or picture
#define UITex Src
layout(binding = 1) uniform sampler2D Src2;
layout(binding = 2) uniform sampler2D BaseTex;
layout(binding = 3) uniform sampler2D Hdri;
layout(binding = 4) uniform sampler2DArrayShadow ShadowMap;
layout(binding = 5) uniform sampler3D CloudNoise;
layout(binding = 6) uniform sampler2DArray ShadowDepth;  // the shadow map again, read as depths
layout(binding = 7) uniform sampler2D RTAO;
layout(binding = 8) uniform sampler2D GDepth;
layout(binding = 9) uniform sampler2D GNorm;
layout(binding = 10) uniform sampler2D GSpec;
layout(binding = 11) uniform sampler2D SceneMip;
layout(binding = 12) uniform sampler2D DxrRefl;
layout(binding = 13) uniform sampler2D CloudTex;
// The far cards' pictures: colour and coverage one layer a view; the shape (normal, depth) and
// the look (roughness, foliage) two layers a view. The coverage is raised in the far mip
// levels for a cut at one half. The shadow slices read their casters' coverage (red) from unit
// 14 instead.
layout(binding = 14) uniform sampler2DArray CardColour;
layout(binding = 15) uniform sampler2DArray CardData;
#endif

// ---- Shared helpers ----

#define PI 3.14159265

// smoothstep whose edges may come in either order (GLSL leaves edge0 >= edge1 undefined).
float smoothstepAny(float e0, float e1, float x) {
    float t = clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

vec3 toLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }

float saturate(float x) { return clamp(x, 0.0, 1.0); }
vec3 saturate(vec3 x) { return clamp(x, vec3(0.0), vec3(1.0)); }
float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }
float maxOf(vec3 c) { return max(c.r, max(c.g, c.b)); }

// Noise: a cheap hash in [0, 1), value noise over it, and interleaved gradient noise per pixel.
float hash12(vec2 p) {
    vec3 q = fract(vec3(p.x, p.y, p.x) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

float noise2(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    float a = hash12(i);
    float b = hash12(i + vec2(1.0, 0.0));
    float c = hash12(i + vec2(0.0, 1.0));
    float d = hash12(i + vec2(1.0, 1.0));
    return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}

float ign(vec2 px) { return fract(52.9829189 * fract(dot(px, vec2(0.06711056, 0.00583715)))); }

// Season mode: 0 the photographed sky as it is, 1 winter, 2 winter under an overcast deck.
bool winterMode() { return misc.z >= 0.5; }
// Switches that a copy of an entry can fix when it is compiled (FIX_<name> 0 or 1): software
// GL runs both sides of a branch whatever a uniform says, so the costly reads that hang on a
// per-frame or per-draw switch are compiled out of the copies where the switch is off. The
// renderer picks the copy whose fixed value equals the uniform's, so every copy draws alike.
#ifdef FIX_OVERCAST
bool overcastMode() { return FIX_OVERCAST != 0; }
#else
bool overcastMode() { return misc.z >= 1.5; }
#endif
#ifdef FIX_SOFT
bool softShadows() { return FIX_SOFT != 0; }
#else
bool softShadows() { return rtOpt.z > 0.5; }
#endif
// Whether the item is a far card (its placement and texture reads stay out of every other draw).
#ifdef FIX_CARD
bool cardItem() { return FIX_CARD != 0; }
#else
bool cardItem() { return (flags.x & F_CARD) != 0u; }
#endif

// The nine coefficients c of the sky's light at direction n, in the sky loader's basis order.
#define SH_BASIS(c, n)                                                                                        \
    (c[0].rgb + c[1].rgb * n.y + c[2].rgb * n.z + c[3].rgb * n.x + c[4].rgb * (n.x * n.y) +                    \
     c[5].rgb * (n.y * n.z) + c[6].rgb * (3.0 * n.z * n.z - 1.0) + c[7].rgb * (n.x * n.z) +                    \
     c[8].rgb * (n.x * n.x - n.y * n.y))

// Sky irradiance from the nine coefficients.
vec3 shSky(vec3 n) {
    vec3 r = SH_BASIS(sh, n);
    r = max(r, vec3(0.0)) * fog.y;
    if (overcastMode()) r = mix(luma(r) * vec3(0.95, 0.98, 1.04), r, 0.25) * 1.12;
    return r;
}

// Surfaces facing down also get the light bounced off the ground: snow in winter, meadow else.
vec3 shIrr(vec3 n) {
    vec3 r = shSky(n);
    vec3 g = winterMode() ? vec3(0.6, 0.64, 0.72) : vec3(0.24, 0.27, 0.17);
    vec3 bounce = g * (sunColor.rgb * sunDir.w * max(sunDir.y, 0.0) / PI * 0.8 + shSky(vec3(0.0, 1.0, 0.0)));
    return mix(r, max(r, bounce), saturate(0.2 - 0.8 * n.y));
}

// Physically based lighting terms; a is the squared roughness.
float D_GGX(float nh, float a) {
    float a2 = a * a;
    float d = nh * nh * (a2 - 1.0) + 1.0;
    return a2 / (PI * d * d);
}

float V_Smith(float nv, float nl, float a) {
    float k = a * 0.5;
    return 0.25 / ((nv * (1.0 - k) + k) * (nl * (1.0 - k) + k));
}

vec3 F_Schlick(vec3 f0, float c) { return f0 + (1.0 - f0) * pow(1.0 - c, 5.0); }

// Analytic fit of the split-sum environment term: (scale, bias) of f0.
vec2 envBRDF(float nv, float r) {
    const vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022);
    const vec4 c1 = vec4(1.0, 0.0425, 1.04, -0.04);
    vec4 rr = r * c0 + c1;
    float a004 = min(rr.x * rr.x, exp2(-9.28 * nv)) * rr.x + rr.y;
    return vec2(-1.04 * a004 + rr.z, 1.04 * a004 + rr.w);
}

// Reflections never look far below the horizon.
vec3 foldReflection(vec3 r) {
    if (r.y < -0.05) r.y = -0.05 - 0.3 * r.y;
    return r;
}

// Ravines: the ground and the road are cut away over them.
bool inGap(vec3 wp) {
    for (int k = 0; k < 8; ++k) {
        if (gapB[k].x <= 0.0) break;
        vec2 d = wp.xz - gapA[k].xy;
        float along = dot(d, gapA[k].zw);
        float lateral = dot(d, vec2(-gapA[k].w, gapA[k].z));
        if (abs(along) < gapB[k].x && gapB[k].y < lateral && lateral < gapB[k].z) return true;
    }
    return false;
}

bool cutAway(vec3 wp) {
    return (flags.x & (F_PIT | F_SKIN)) == 0u && wp.y > -0.5 && wp.y < 0.25 && gapB[0].x > 0.0 && inGap(wp);
}

// Screen-space helpers (reversed depth with an infinite far plane).
vec3 viewRay(vec2 uv) {
    vec4 w = invViewProj * vec4(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y, 0.5, 1.0);
    return normalize(w.xyz / w.w - camPos.xyz);
}

vec3 wposAt(vec2 uv, float z) {
    vec4 w = invViewProj * vec4(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y, z, 1.0);
    return w.xyz / w.w;
}

float linZ(float z) { return rtOpt.w / max(z, 1e-9); }

bool projQ(vec3 q, out vec2 uv, out float lz) {
    vec4 c = viewProj * vec4(q, 1.0);
    lz = c.w;
    if (c.w <= 0.05) {
        uv = vec2(-1.0);
        return false;
    }
    uv = vec2(0.5 * c.x / c.w + 0.5, 0.5 - 0.5 * c.y / c.w);
    return uv.x > 0.0 && uv.x < 1.0 && uv.y > 0.0 && uv.y < 1.0;
}

// Stephen Hill's fit of the ACES reference and output transforms, in and out of sRGB primaries.
vec3 acesFitted(vec3 c) {
    const mat3 toAces = mat3(0.59719, 0.07600, 0.02840, 0.35458, 0.90834, 0.13383, 0.04823, 0.01566, 0.83777);
    const mat3 fromAces = mat3(1.60475, -0.10208, -0.00327, -0.53108, 1.10813, -0.07276, -0.07367, -0.00605, 1.07602);
    c = toAces * c;
    vec3 a = c * (c + 0.0245786) - 0.000090537;
    vec3 b = c * (0.983729 * c + 0.4329510) + 0.238081;
    return saturate(fromAces * (a / b));
}

float remap(float v, float a, float b, float c, float d) { return c + (v - a) * (d - c) / (b - a); }

// Henyey-Greenstein phase function.
float hg(float c, float g) { return (1.0 - g * g) / (4.0 * PI * pow(abs(1.0 + g * g - 2.0 * g * c), 1.5)); }

#ifdef STAGE_FRAGMENT
// Sky image lookups (explicit levels: these also run after discards and inside loops).
vec2 equirect(vec3 d) {
    float ca = cos(fog.z), sa = sin(fog.z);
    vec3 r = vec3(ca * d.x - sa * d.z, d.y, sa * d.x + ca * d.z);
    return vec2(0.5 + atan(r.x, -r.z) / (2.0 * PI), acos(clamp(r.y, -1.0, 1.0)) / PI);
}

// The whole sky a touch colder, the ground below the horizon white with snow.
vec3 winterize(vec3 c, vec3 d) {
    if (!winterMode()) return c;
    float y = luma(c);
    float k = saturate((0.17 - d.y) / 0.13);
    vec3 sky = mix(vec3(y), c, 0.82) * vec3(0.97, 1.0, 1.05);
    return mix(sky, y * vec3(1.0, 1.06, 1.16) * 1.5, k);
}

float cloudNoise(vec3 q) { return textureLod(CloudNoise, q, 0.0).r; }

// A low snow-cloud deck lit to the photograph's average level.
vec3 overcastSky(vec3 d) {
    vec3 avg = textureLod(Hdri, vec2(0.5, 0.3), fog.w).rgb * fog.y;
    float level = luma(avg) * 2.1;
    float up = saturate(d.y);
    vec3 c = mix(vec3(0.93, 0.95, 0.99), vec3(0.7, 0.74, 0.8), pow(up, 0.6));
    vec2 pc = d.xz / max(d.y + 0.12, 1e-3);
    vec2 w = cloud.zw * camPos.w * 0.00004;
    float m = cloudNoise(vec3(pc * 0.11 + w, 0.31)) * 0.65 + cloudNoise(vec3(pc * 0.37 - w, 0.67)) * 0.35;
    c *= mix(1.08, 0.72, smoothstepAny(0.35, 0.8, m) * saturate(3.0 * up));
    float s = saturate(dot(d, sunDir.xyz));
    c += vec3(1.0, 0.97, 0.9) * (0.22 * pow(s, 12.0) + 0.35 * pow(s, 90.0));
    return c * level;
}

vec3 skyTex(vec3 d, float lod) {
    vec2 e = equirect(d);
    vec4 h = textureLod(Hdri, e, lod);
    vec3 c = winterize(h.rgb * fog.y, d);
    if (overcastMode()) {
        // The sky blurs, the ridge line stays sharp.
        float open = lod < 2.0 ? textureLod(Hdri, e, 0.0).a : h.a;
        float k = saturate(1.15 * open) * saturate(25.0 * d.y + 0.4);
        if (k > 0.0) c = mix(c, overcastSky(d), k);
    }
    return c;
}

// The photographed sky just above the horizon, blurred.
vec3 hazeColor(vec3 d) { return skyTex(normalize(vec3(d.x, max(d.y, 0.035), d.z)), 4.5); }

float cloudDensity(vec3 p, bool detail) {
    float h = saturate((p.y - cloud2.x) / (cloud2.y - cloud2.x));
    vec3 wind = vec3(cloud.z, 0.0, cloud.w) * camPos.w;
    vec3 q = (p + wind) * 0.00026;
    float n = cloudNoise(q);
    float big = cloudNoise(0.14 * q + 0.37);
    float cover = saturate(cloud.x + 0.8 * (big - 0.5));
    if (cover <= 0.0) return 0.0;  // a clear sky (and no division by an empty range)
    float gradient = saturate(6.0 * h) * saturate(1.4 * (1.0 - h)) * mix(1.0, 0.75, h);
    float d = saturate(remap(n * gradient, 1.0 - cover, 1.0 - 0.35 * cover, 0.0, 1.0));
    if (detail && d > 0.0) {
        float det = 0.6 * cloudNoise(3.7 * q + 0.00003 * wind) + 0.4 * cloudNoise(9.3 * q);
        d = saturate(remap(d, (1.0 - det) * mix(0.7, 0.4, h), 1.0, 0.0, 1.0));
    }
    return d * cloud.y;
}

float cloudShadow(vec3 wp) {
    if (cloud2.w < 0.5) return 1.0;
    float mid = mix(cloud2.x, cloud2.y, 0.3);
    vec3 p = wp + sunDir.xyz * (mid - wp.y) / max(sunDir.y, 0.08);
    return mix(1.0, exp(-9.0 * cloudDensity(p, false)), sunColor.w);
}

// Sun shadow from the cascades, hard or soft filtered; vz is view-space z (negative in front).
float shadowAt(vec3 wp, vec3 n, float vz) {
    if (misc.y < 0.5) return 1.0;
    float dist = -vz;
    if (dist > splits[3]) return 1.0;
    int c = (dist > splits[0] ? 1 : 0) + (dist > splits[1] ? 1 : 0) + (dist > splits[2] ? 1 : 0);
    vec3 p = wp + n * shadowTexel[c] * (1.5 + 2.0 * (1.0 - saturate(dot(n, sunDir.xyz))));
    vec4 s4 = shadowVP[c] * vec4(p, 1.0);
    vec2 uv = vec2(0.5 * s4.x + 0.5, 0.5 - 0.5 * s4.y);
    float z = s4.z - 0.0004 / float(c + 1);
    float size = passInfo.x > 0.5 ? passInfo.x : float(max(textureSize(ShadowMap, 0).x, 1));
    float t = 1.0 / size;
    float layer = float(c);
    float s = 0.0;
    if (softShadows()) {
        // Soft, percentage-closer: the blockers' mean depth sets the penumbra, so a shadow is
        // sharp where its caster touches the ground and widens away from it.
        float range = shadowTexel[c] * size + 749.0;  // the cascade's depth range in metres
        float rot = hash12(uv * size) * 6.2831853;
        float blockerSum = 0.0, blockers = 0.0;
        for (int k = 0; k < 8; ++k) {
            float a = 2.39996 * float(k) + rot;
            vec2 o = vec2(cos(a), sin(a)) * sqrt((float(k) + 0.5) / 8.0) * 9.0 * t;
            float d = texture(ShadowDepth, vec3(uv + o, layer)).r;
            if (d < z) {
                blockerSum += d;
                blockers += 1.0;
            }
        }
        if (blockers < 0.5) {
            s = 1.0;
        } else {
            float average = blockerSum / blockers;
            float penumbra = clamp((z - average) * range * 0.011 / shadowTexel[c], 1.0, 16.0);
            for (int k = 0; k < 12; ++k) {
                float a = 2.39996 * float(k) + rot;
                vec2 o = vec2(cos(a), sin(a)) * sqrt((float(k) + 0.5) / 12.0) * penumbra * t;
                s += texture(ShadowMap, vec4(uv + o, layer, z));
            }
            s /= 12.0;
        }
    } else {
        for (int y = -1; y <= 1; ++y)
            for (int x = -1; x <= 1; ++x)
                s += texture(ShadowMap, vec4(uv + vec2(float(x), float(y)) * 1.2 * t, layer, z));
        s /= 9.0;
    }
    return mix(1.0, s, saturate((splits[3] - dist) / (0.15 * splits[3])));
}

// View distance of the pre-pass depth at uv; the sky is infinitely far.
float sceneLin(vec2 uv) {
    float z = texelFetch(GDepth, ivec2(uv * screen.xy), 0).r;
    return z <= 0.0 ? 1e9 : linZ(z);
}
#endif

// ---- Stage interfaces (explicit locations, matched across separable programs) ----

#ifdef STAGE_VERTEX
#define VARYING out
#else
#define VARYING in
#endif

// VSOut: VSMain -> PSMain, PSShadow, PSPre (the position-only copy of VSMain has none).
#if (defined(ENTRY_VSMain) && !defined(FIX_DEPTH)) || defined(ENTRY_PSMain) || defined(ENTRY_PSShadow) || \
    defined(ENTRY_PSPre) || defined(ENTRY_PSCardBake)
layout(location = 0) VARYING vec3 vsWp;
layout(location = 1) VARYING vec3 vsN;
layout(location = 2) VARYING vec2 vsUv;
layout(location = 3) VARYING vec4 vsCol;
layout(location = 4) VARYING float vsVz;
// A card's colour (or casters') layer, first data layer and half width in the world.
layout(location = 5) flat VARYING vec3 vsCard;
#endif

// FSOut: VSFull -> the full-screen passes and the sky.
#if defined(ENTRY_VSFull) || defined(ENTRY_PSSky) || defined(ENTRY_PSCloud) || defined(ENTRY_PSFxaa) || \
    defined(ENTRY_PSDown) || defined(ENTRY_PSUp) || defined(ENTRY_PSTone) || defined(ENTRY_PSRT) ||     \
    defined(ENTRY_PSRTBlur) || defined(ENTRY_PSSSR) || defined(ENTRY_PSCopyZ)
layout(location = 0) VARYING vec2 fsUv;
#endif

// POut: VSPart -> PSPart.
#if defined(ENTRY_VSPart) || defined(ENTRY_PSPart)
layout(location = 0) VARYING vec2 pUv;   // quad corner -1..1
layout(location = 1) VARYING vec4 pCol;
layout(location = 2) VARYING float pAdd;
layout(location = 3) VARYING vec3 pWp;
// Flat: the pixel shader picks the kind by exact comparison, and a constant interpolated
// across a quad is not exact everywhere on every rasterizer (Mesa's leaves lines of pixels
// where a flame is shaded as a plain grey sprite).
layout(location = 4) flat VARYING vec3 pKas;  // kind, age, rotation
#endif

// VSUI -> PSUI, PSUIImg.
#if defined(ENTRY_VSUI) || defined(ENTRY_PSUI) || defined(ENTRY_PSUIImg)
layout(location = 0) VARYING vec2 uiUv;
layout(location = 1) VARYING vec4 uiCol;
#endif

// ---- Vertex entry points ----

#ifdef ENTRY_VSMain
// FIX_DEPTH 1 makes the position-only copy for depth-only draws of items that need no pixel
// shader: the mesh layout's position alone goes in and only the position comes out, which is
// what software GL pays for per vertex. Every copy declares the position invariant and computes
// it with the same statements, so a depth pre-pass drawn with one copy and the shading at equal
// depth drawn with another meet on the same depth values.
layout(location = 0) in vec3 p;   // POSITION
#ifndef FIX_DEPTH
layout(location = 1) in vec3 n;   // NORMAL
layout(location = 2) in vec2 uv;  // TEXCOORD0
layout(location = 3) in uvec4 j;  // BLENDINDICES
layout(location = 4) in vec4 w;   // BLENDWEIGHT
#endif
#define iid gl_InstanceID
invariant gl_Position;

mat4 rowsToMat(vec4 r0, vec4 r1, vec4 r2) {
    return transpose(mat4(r0, r1, r2, vec4(0.0, 0.0, 0.0, 1.0)));
}

// In a shadow slice a card faces the sun and shows the model's casters as seen from the
// nearest of its views from above (card: the sphere's radius and centre height on the model's
// axis, the number of elevations between the horizon and overhead, the first of those views'
// layers): its shadow is the model's. The quad is placed in the model's own frame, so the
// instance's scale stretches it as it does the model.
vec4 cardCasterPoint(mat4 M, vec3 corner, out vec3 uvw) {
    vec3 l = vec3(dot(sunDir.xyz, M[0].xyz) / max(length(M[0].xyz), 1e-6),
                  dot(sunDir.xyz, M[1].xyz) / max(length(M[1].xyz), 1e-6),
                  dot(sunDir.xyz, M[2].xyz) / max(length(M[2].xyz), 1e-6));
    float views = float(max(flags.w, 1u));
    float view = mod(floor(atan(l.x, l.z) / (2.0 * PI) * views + 0.5), views);
    float heights = max(card.z, 1.0);
    float height = clamp(floor(asin(clamp(l.y / max(length(l), 1e-6), -1.0, 1.0)) / (0.5 * PI) * heights), 0.0,
                         heights - 1.0);
    float a = 2.0 * PI * view / views, e = 0.5 * PI * (height + 0.5) / heights;
    vec3 d = vec3(cos(e) * sin(a), sin(e), cos(e) * cos(a));
    vec3 right = vec3(d.z, 0.0, -d.x) / max(length(d.xz), 1e-6);
    vec3 up = cross(d, right);
    float across = corner.x, along = 2.0 * corner.y - 1.0;
    uvw = vec3(0.5 + 0.5 * across, 0.5 - 0.5 * along, card.w + height * views + view);
    return M * vec4(vec3(0.0, card.y, 0.0) + (right * across + up * along) * card.x, 1.0);
}

// A card stands upright on its instance's origin, turned about the vertical to the eye, and
// shows the view of the model taken nearest that direction. The quad's corners are (-1 or 1,
// 0 or 1); uvw gets the picture's texture position and layer.
vec4 cardPoint(mat4 M, vec3 corner, out vec3 facing, out vec3 uvw) {
    vec3 o = M[3].xyz;
    vec3 to = camPos.xyz - o;
    facing = length(to.xz) > 1e-6 ? vec3(to.x, 0.0, to.z) / length(to.xz) : vec3(0.0, 0.0, 1.0);
    if (passInfo.y > 0.5) return cardCasterPoint(M, corner, uvw);
    vec3 right = vec3(facing.z, 0.0, -facing.x);
    float sx = length(M[0].xyz), sy = length(M[1].xyz), sz = length(M[2].xyz);
    float a = atan(dot(facing, M[0].xyz) / max(sx, 1e-6), dot(facing, M[2].xyz) / max(sz, 1e-6));
    float views = float(max(flags.w, 1u));
    float view = mod(floor(a / (2.0 * PI) * views + 0.5), views);
    uvw = vec3(0.5 + 0.5 * corner.x, 1.0 - corner.y, card.w + view);
    return vec4(o + right * (corner.x * card.x * sx) + vec3(0.0, mix(card.y, card.z, corner.y) * sy, 0.0), 1.0);
}

void VSMain() {
    float t = camPos.w;
    mat4 M = world;
#ifndef FIX_DEPTH
    vec4 col = vec4(1.0);
#endif
#ifdef FIX_INST
    if (FIX_INST != 0) {
#else
    if ((flags.x & F_INST) != 0u) {
#endif
        Inst inst = Insts[flags.z + uint(iid)];
        M = world * rowsToMat(inst.r0, inst.r1, inst.r2);
#ifndef FIX_DEPTH
        col = inst.color;
#endif
    }
    vec4 pos = vec4(p, 1.0);
#ifndef FIX_DEPTH
    vec3 nrm = n;
#ifdef FIX_SKIN
    if (FIX_SKIN != 0) {
#else
    if ((flags.x & F_SKIN) != 0u) {
#endif
        mat4 skin = mat4(0.0);
        for (int k = 0; k < 4; ++k) {
            Row3 b = Bones[flags.y + j[k]];
            skin += rowsToMat(b.r0, b.r1, b.r2) * w[k];
        }
        pos = skin * pos;
        nrm = mat3(skin) * nrm;
    }
#endif
    vec4 wp = M * pos;
    vec3 cardFacing = vec3(0.0), cardUvw = vec3(0.0);
    if (cardItem()) wp = cardPoint(M, p, cardFacing, cardUvw);
#ifndef FIX_DEPTH
    if ((flags.x & F_PIGMENT) != 0u) col.rgb *= w.rgb;
#endif
    if ((flags.x & (F_SWAY | F_TREE | F_BOUGH | F_FAN)) != 0u) {
        float phase = dot(wp.xz, vec2(0.56, 0.87));
        if ((flags.x & F_SWAY) != 0u) {
            float bend = saturate(2.0 * p.y);
            wp.xz += bend * bend * vec2(0.065, 0.032) * (sin(phase + 2.3 * t) + 0.42 * sin(2.74 * phase + 4.1 * t));
        } else if ((flags.x & (F_TREE | F_BOUGH)) != 0u) {
            wp.x += 0.0012 * p.y * p.y * sin(0.2 * phase + 1.65 * t);
        } else {
            // Spectators bob and wave, each at a pace of their own.
            float c = t * (4.2 + 1.7 * fract(phase)) + 18.0 * phase;
            wp.y += 0.038 * saturate(p.y - 0.41) * sin(c);
            wp.x += 0.089 * saturate(2.8 * (p.y - 1.5)) * cos(c);
        }
    }
#ifndef FIX_DEPTH
    vsWp = wp.xyz;
    vsN = normalize(mat3(M) * nrm);
    vsUv = uv;
    vsCol = col;
    vsVz = (view * wp).z;
    vsCard = vec3(0.0);
    if (cardItem()) {
        vsN = cardFacing;
        vsUv = cardUvw.xy;
        vsCard = vec3(cardUvw.z, 2.0 * cardUvw.z, card.x * length(M[0].xyz));
    }
#endif
    gl_Position = passVP * wp;
}
#endif

#ifdef ENTRY_VSFull
void VSFull() {
    vec2 t = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    fsUv = t;
    gl_Position = vec4(2.0 * t.x - 1.0, 1.0 - 2.0 * t.y, 0.0, 1.0);
}
#endif

#ifdef ENTRY_VSPart
void VSPart() {
    Part q = Parts[gl_InstanceID];
    int corner = gl_VertexID % 6;
    vec2 c = vec2((corner == 1 || corner == 2 || corner == 4) ? 1.0 : -1.0,
                  (corner == 2 || corner == 4 || corner == 5) ? 1.0 : -1.0);
    float kind = floor(q.extra.w);
    bool flame = kind == 1.0 || kind == 3.0;
    float rot = flame ? 0.0 : q.extra.y;
    vec2 rc = vec2(c.x * cos(rot) - c.y * sin(rot), c.x * sin(rot) + c.y * cos(rot));
    vec3 right = vec3(view[0][0], view[1][0], view[2][0]);
    vec3 up = vec3(view[0][1], view[1][1], view[2][1]);
    vec3 eye = camPos.xyz;
    vec3 wp;
    vec4 col = q.col;
    float add = q.extra.x;
    if (kind == 6.0) {
        // A spark: a thin camera-facing ribbon along the path covered during the exposure,
        // never thinner than about 1.3 pixels.
        vec3 head = q.posSize.xyz;
        vec3 path = q.col.xyz;
        vec3 mid = head - 0.5 * path;
        float L = length(path);
        vec3 dir = L > 1e-4 ? path / L : right;
        vec3 sc = cross(dir, normalize(eye - mid));
        vec3 side = length(sc) < 1e-3 ? up : normalize(sc);
        float pixel = 2.0 * distance(eye, mid) /
                      (screen.y * max(length(vec3(viewProj[0][1], viewProj[1][1], viewProj[2][1])), 1e-6));
        float w = max(q.posSize.w, 1.3 * pixel);
        wp = mid + dir * c.y * (0.5 * L + w) + side * c.x * w;
        col = vec4(L, w, q.posSize.w / w, q.col.a);
        add = 1.0;
    } else {
        if (flame) {
            // Flames stand up in the world.
            vec3 z = vec3(view[0][2], view[1][2], view[2][2]);
            vec3 u = vec3(0.0, 1.0, 0.0) - z * z.y;
            if (dot(u, u) > 0.01) {
                up = normalize(u);
                right = normalize(cross(up, z));
            }
        }
        vec2 st = q.extra.z >= 0.0 ? vec2(q.extra.z, 1.0) : vec2(1.0, -q.extra.z);
        if (flame) st = vec2(0.8, 1.15);
        vec3 centre = q.posSize.xyz;
        wp = centre + (right * rc.x * st.x + up * rc.y * st.y) * q.posSize.w;
        if (kind > 0.0) {
            // Pulled towards the camera so that fire and smoke do not slice into what they wrap.
            vec3 toEye = eye - centre;
            float d = length(toEye);
            if (d > 0.0) wp += toEye / d * min(0.7 * q.posSize.w, 0.4 * d);
        }
    }
    pUv = c;
    pCol = col;
    pAdd = add;
    pWp = wp;
    pKas = vec3(kind, fract(q.extra.w), q.extra.y);
    gl_Position = viewProj * vec4(wp, 1.0);
}
#endif

#ifdef ENTRY_VSUI
layout(location = 0) in vec2 p;   // POSITION, client pixels
layout(location = 1) in vec2 uv;  // TEXCOORD0
layout(location = 2) in vec4 c;   // COLOR
void VSUI() {
    uiUv = uv;
    uiCol = c;
    gl_Position = vec4(p.x * postA.x * 2.0 - 1.0, 1.0 - p.y * postA.y * 2.0, 0.0, 1.0);
}
#endif

// ---- Pixel entry points ----

#ifdef STAGE_FRAGMENT
// These entries never write depth (their passes test against depth laid down before), so the
// test may run before the shader. Software GL otherwise tests late for any shader that can
// discard, and shades every hidden fragment.
#if defined(ENTRY_PSMain) || defined(ENTRY_PSPre) || defined(ENTRY_PSPart)
layout(early_fragment_tests) in;
#endif
#if defined(ENTRY_PSPre)
layout(location = 0) out vec4 outN;  // SV_Target0 n
layout(location = 1) out vec4 outS;  // SV_Target1 s
#elif defined(ENTRY_PSRT)
layout(location = 0) out vec2 outColor;
#elif defined(ENTRY_PSShadow)
#elif defined(ENTRY_PSCardBake)
layout(location = 0) out vec4 outColour;  // albedo, coverage
layout(location = 1) out vec4 outShape;   // normal in the view's frame, depth before the axis
layout(location = 2) out vec4 outLook;    // roughness, foliage; alpha: a caster's coverage
#else
layout(location = 0) out vec4 outColor;
#endif
#endif

#if defined(ENTRY_PSMain) || defined(ENTRY_PSShadow) || defined(ENTRY_PSPre) || defined(ENTRY_PSCardBake)
// wp is where the surface lies (a card's pixel stands before or behind the card's plane);
// foliage weighs the light through the leaves.
struct Surf {
    vec3 N;
    vec4 albedo;
    float rough;
    float metal;
    float em;
    vec3 wp;
    float foliage;
};

// Instances passing between their mesh and their card are drawn with a screen door: the mesh
// keeps the pixels whose threshold lies under its share (the instance colour's alpha), the
// card the others, so that together they fill each pixel once.
bool fadedOut() {
    if ((flags.x & F_FADE) == 0u) return false;
    float h = ign(gl_FragCoord.xy);
    return cardItem() ? h < 1.0 - vsCol.a : h >= vsCol.a;
}

// The coverage of a card's pixel, cut at one half: the model's from a finer level than the
// colour (a mesh's far silhouette stays as ragged as the pixels that happen to hit it, not as
// round as its average), in a shadow slice its casters' (unit 14 holds their views then).
bool cardCovers() {
    vec4 c = texture(CardColour, vec3(vsUv, vsCard.x), passInfo.y > 0.5 ? 0.0 : -1.0);
    return (passInfo.y > 0.5 ? c.r : c.a) >= 0.5;
}

// A card's pixel: its view of the model as the level build drew it, the normal turned from
// the view's frame to the card's, the surface moved off the card's plane by its depth, the
// instance's tint on the parts it tints.
Surf cardSurf() {
    vec4 c = texture(CardColour, vec3(vsUv, vsCard.x));
    vec4 shape = texture(CardData, vec3(vsUv, vsCard.y));
    vec4 look = texture(CardData, vec3(vsUv, vsCard.y + 1.0));
    if (!cardCovers() || fadedOut()) discard;
    vec3 f = normalize(vsN);
    vec3 r = vec3(f.z, 0.0, -f.x);
    vec3 n = 2.0 * shape.xyz - 1.0;
    Surf S;
    S.N = normalize(n.x * r + vec3(0.0, n.y, 0.0) + n.z * f);
    S.wp = vsWp + f * ((2.0 * shape.w - 1.0) * vsCard.z);
    S.albedo = vec4(c.rgb * mix(vec3(1.0), vsCol.rgb, look.g), 1.0);
    S.rough = look.r;
    S.metal = 0.0;
    S.em = 1.0;
    S.foliage = look.g;
    return S;
}

// Fir spray coverage: side twigs leave the midrib at a slant every 9 cm, alternating sides, each
// a bottle-brush of needles; far away (fw, the footprint of 11 u) the cut fades into a solid spray.
float needleCov(vec2 uv, float fw, out float fine) {
    float level = floor(uv.x / 100.0);
    float um = uv.x - 100.0 * level;
    float av = abs(uv.y);
    float tw = 11.0 * um - 2.6 * av + (uv.y < 0.0 ? 0.5 : 0.0);
    float f = fract(tw) - 0.5;
    float h = hash12(vec2(floor(tw), uv.y < 0.0 ? 3.7 : 9.1));
    float nn = noise2(vec2(70.0 * um, 26.0 * av));
    float plume = 0.3 + 0.1 * nn + 0.12 * (1.0 - av) - abs(f);
    float core = 0.62 - 1.25 * av + 0.08 * nn;
    fine = min(max(plume, core), 0.93 - 0.24 * h - av + 0.07 * nn);
    float coarse = 0.8 - av + 0.1 * nn;
    float blend = saturate(1.8 - 2.2 * fw);
    return mix(coarse, fine, blend);
}

// Oil puddle outline from world-space noise: every slick has its own shape.
float oilField(vec2 uv, vec2 w) {
    vec2 p = 2.0 * uv - 1.0;
    float r = length(p);
    float n = 0.5 * noise2(0.55 * w) + 0.3 * noise2(1.3 * w + 7.1) + 0.2 * noise2(3.1 * w + 3.7);
    float body = 0.78 - r + 0.75 * (n - 0.5);
    float drops = smoothstepAny(0.82, 0.9, noise2(4.7 * w + 11.3)) * saturate(1.15 - r) * 0.35 - 0.1;
    return body > 0.02 ? body : max(body, drops);
}

// x body, y thickness, zw slope.
vec4 oilBlob(vec2 uv, vec3 wp) {
    float b = oilField(uv, wp.xz);
    const float e = 0.02;
    vec2 slope = vec2(oilField(uv, wp.xz + vec2(e, 0.0)) - b, oilField(uv, wp.xz + vec2(0.0, e)) - b) / e;
    return vec4(b, saturate(3.0 * b), slope);
}

// Muted thin-film interference colours.
vec3 oilFilm(float th, vec2 w) {
    vec2 q = 1.7 * w + 2.5 * vec2(noise2(0.9 * w), noise2(0.9 * w + 5.2));
    float d = 0.9 * th + 0.9 * noise2(q) + 0.2 * noise2(3.1 * q);
    vec3 c = 0.5 + 0.5 * cos(6.2831 * (d + vec3(0.0, 0.33, 0.67)));
    float grey = 0.333 * (c.r + c.g + c.b);
    return mix(vec3(grey), c, 0.55);
}

Surf getSurf() {
    if (cardItem()) return cardSurf();
    vec3 wp = vsWp;
    vec2 uv = vsUv;
    float u = uv.x, v = uv.y;
    uint fl = flags.x;
#ifdef FIX_PLAIN
    fl &= ~uint(FIX_PLAIN);  // the copy for items with none of these surfaces
#endif
    float dc = distance(wp, camPos.xyz);
    // Every derivative is taken here, while the whole pixel quad is still alive.
    // (passInfo.w: the least footprint, that of the distances a card stands in at, when one is drawn.)
    float fwNeedle = max(fwidth(11.0 * (u - 100.0 * floor(u / 100.0))), passInfo.w);
    vec3 gFace = cross(dFdy(wp), dFdx(wp));
    float turn = u + v / 1.15 + 0.012 * sin(3.7 * v) + 0.006 * sin(11.0 * v);
    float fwTurn = fwidth(3.0 * turn);
    float fwGrain = fwidth(30.0 * wp.x);
    vec2 tc = (fl & F_WORLDUV) != 0u ? wp.xz * emis.w : uv * (emis.w > 0.0 ? emis.w : 1.0);
    vec2 tdx = dFdx(tc), tdy = dFdy(tc);

    if (cutAway(wp) || fadedOut()) discard;
    Surf S;
    S.N = normalize(vsN) * (gl_FrontFacing ? 1.0 : -1.0);
    S.albedo = base * vsCol;
    if ((fl & F_FADE) != 0u) S.albedo.a = base.a;  // the instance's alpha is its share in the fade
    S.rough = pbr.y;
    S.metal = pbr.x;
    S.em = 1.0;
    S.wp = wp;
    S.foliage = (fl & (F_SWAY | F_TREE)) != 0u ? 1.0 : 0.0;

    if ((fl & F_NEEDLE) != 0u) {
        float fine;
        float cov = needleCov(uv, fwNeedle, fine);
        if (cov < 0.0) discard;
        float level = floor(u / 100.0);
        float av = abs(v);
        vec3 g = length(gFace) > 0.0 ? normalize(gFace) : S.N;
        if (dot(g, camPos.xyz - wp) < 0.0) g = -g;
        float j1 = noise2(31.0 * wp.xz + 17.0 * wp.y) - 0.5;
        float j2 = fract(7.3 * j1 + 3.1 * fine) - 0.5;
        S.N = normalize(normalize(vsN) + 0.7 * vec3(j1, 0.6 * j2, -j2));
        float clump = noise2(3.1 * wp.xz + 1.7 * wp.y);
        S.albedo.rgb *= (0.62 + 0.38 * saturate(4.0 * fine + 0.4)) * mix(0.82, 1.12, clump);
        S.albedo.rgb = mix(S.albedo.rgb, S.albedo.rgb * vec3(1.18, 1.38, 1.02), 0.6 * smoothstepAny(0.62, 0.95, av));
        if (g.y < -0.15)
            S.albedo.rgb = mix(S.albedo.rgb, S.albedo.rgb * vec3(1.25, 1.45, 1.5) + 0.012, 0.6 * saturate(-1.4 * g.y));
        if (winterMode() && level > 0.0) {
            float lump = 0.75 * noise2(5.3 * wp.xz + 2.9 * wp.y) + 0.25 * clump;
            float sk = smoothstepAny(0.1, 0.55, g.y) *
                       smoothstepAny(0.69 - 0.098 * level, 0.95 - 0.102 * level,
                                     lump + 0.23 * (1.0 - av) * level / 3.0) *
                       saturate(level / 2.0);
            S.albedo.rgb = mix(S.albedo.rgb, vec3(0.82, 0.86, 0.92), sk);
            S.N = normalize(mix(S.N, vec3(0.0, 1.0, 0.0), 0.8 * sk));
            S.rough = mix(S.rough, 0.75, sk);
        }
    } else if ((fl & (F_SWAY | F_TREE)) != 0u) {
        S.N = normalize(S.N + vec3(0.0, 0.42, 0.0));
        S.albedo.rgb *= mix(0.65, 1.37, noise2(6.0 * wp.xz + 2.3 * wp.y));
    }

    if ((fl & F_SNOW) != 0u) {
        // Drifts, wind ripples (the wind runs one way over the whole valley), crust and grain.
        vec2 p = wp.xz;
        vec2 g0 = vec2(noise2(0.07 * p + 3.1), noise2(0.07 * p + 8.4)) - 0.5;
        vec2 g1 = vec2(noise2(1.3 * p), noise2(1.3 * p + 5.3)) - 0.5;
        vec2 g2 = vec2(noise2(6.1 * p + 2.0), noise2(6.1 * p + 9.0)) - 0.5;
        vec2 q = vec2(0.8 * p.x + 0.6 * p.y, 0.8 * p.y - 0.6 * p.x);
        float rip = sin(3.1 * q.x + 7.0 * noise2(q * vec2(0.4, 1.6))) * saturate(2.0 * noise2(0.18 * p) - 0.6);
        vec2 g3 = vec2(hash12(floor(23.0 * p)), hash12(floor(23.0 * p) + 7.7)) - 0.5;
        float near = saturate(1.0 - dc / 60.0);
        float veryNear = saturate(1.0 - dc / 14.0);
        float up = saturate(S.N.y);
        S.N = normalize(S.N + up * (0.5 * vec3(g0.x, 0.0, g0.y) + 0.26 * vec3(g1.x, 0.0, g1.y) +
                                    0.12 * rip * near * vec3(0.8, 0.0, 0.6) + 0.2 * near * vec3(g2.x, 0.0, g2.y) +
                                    0.25 * veryNear * vec3(g3.x, 0.0, g3.y)));
        float hollow = saturate(0.5 - noise2(0.07 * p + 3.1) + 0.5 * (noise2(0.35 * p) - 0.5));
        S.albedo.rgb *= (0.93 + 0.07 * noise2(2.7 * p + 7.1)) * mix(vec3(1.0), vec3(0.86, 0.92, 1.0), 0.6 * hollow);
        S.rough = 0.74 + 0.2 * noise2(0.35 * p);
    }

    if ((fl & F_ICE) != 0u) {
        S.rough = 0.035;
        S.metal = 0.0;
    }

    if ((fl & F_LEATHER) != 0u) {
        float weave = noise2(385.0 * vec2(wp.x + 0.6 * wp.z, wp.y + 0.37 * wp.z));
        float close = saturate(1.0 - dc / 5.0);
        S.rough += 0.23 * (weave - 0.5) * close;
        S.albedo.rgb *= 1.0 + 0.23 * (weave - 0.5) * close;
    }

    if ((fl & F_OIL) != 0u) {
        vec4 ob = oilBlob(uv, wp);
        float b = ob.x;
        float cover = smoothstepAny(0.0, 0.04, b);
        float edge = min(min(u, 1.0 - u), min(v, 1.0 - v));
        // A damp ring soaked into the asphalt around the puddle.
        float stain = smoothstepAny(-0.24, 0.0, b) * (1.0 - cover) * smoothstepAny(0.0, 0.14, edge);
        if (cover + stain < 0.003) discard;
        float rim = saturate(1.0 - 9.0 * b) * cover;
        S.N = normalize(vec3(0.0, 1.0, 0.0) - 0.05 * rim * vec3(ob.z, 0.0, ob.w));
        S.albedo = vec4(mix(vec3(0.012, 0.009, 0.006), vec3(0.03, 0.022, 0.012), rim), cover + 0.6 * stain);
        S.rough = cover > 0.5 ? mix(0.025, 0.08, rim) : 0.55;
        S.metal = 0.0;
    }

    if ((fl & F_LAKE) != 0u) {
        // Black-green clear ice with white fracture lines, trapped bubbles and drifted snow.
        vec2 p = wp.xz;
        vec2 q = 0.22 * p;
        vec2 cell = floor(q);
        float d1 = 8.0, d2 = 8.0;
        for (int y = -1; y <= 1; ++y)
            for (int x = -1; x <= 1; ++x) {
                vec2 g = cell + vec2(float(x), float(y));
                vec2 pt = g + vec2(hash12(g), hash12(g + 7.31));
                float d = dot(q - pt, q - pt);
                if (d < d1) {
                    d2 = d1;
                    d1 = d;
                } else if (d < d2) {
                    d2 = d;
                }
            }
        float crack = 1.0 - smoothstepAny(0.0, 0.06, sqrt(d2) - sqrt(d1));
        float fine = 1.0 - smoothstepAny(0.0, 0.035, abs(noise2(1.7 * p) - 0.5));
        float bubbles = smoothstepAny(0.82, 0.9, noise2(9.0 * p)) * noise2(0.6 * p);
        float drift = smoothstepAny(0.58, 0.8, 0.7 * noise2(0.06 * p) + 0.3 * noise2(0.4 * p));
        float shore = 1.0 - smoothstepAny(-2.5, 1.5, u);
        vec3 ice = mix(vec3(0.015, 0.05, 0.065), vec3(0.06, 0.16, 0.2), noise2(0.045 * p)) +
                   vec3(0.55, 0.62, 0.68) * (0.55 * crack + 0.18 * fine) + vec3(0.5, 0.6, 0.65) * 0.4 * bubbles;
        float snow = saturate(max(0.9 * drift, shore));
        S.albedo = vec4(mix(ice, vec3(0.86, 0.9, 0.97), snow), 1.0);
        S.rough = mix(0.04 + 0.25 * crack + 0.1 * fine, 0.72, snow);
        S.metal = 0.0;
        S.N = normalize(vec3(0.0, 1.0, 0.0) +
                        0.03 * vec3(noise2(0.3 * p) - 0.5, 0.0, noise2(0.3 * p + 4.0) - 0.5));
    }

    if ((fl & F_CANDY) != 0u) {
        // Pulled hard candy: three stripe sets, one twist every 1.15 m, unevenly pulled.
        float along = v;
        float ph = fract(3.0 * turn);
        float w = 1.2 * max(fwTurn, 1e-4);
        float band = smoothstepAny(0.0, w, ph) * smoothstepAny(0.4 + w, 0.4, ph);
        float pin = smoothstepAny(0.47, 0.47 + w, ph) * smoothstepAny(0.53 + w, 0.53, ph);
        float greens = smoothstepAny(0.405, 0.405 + w, ph) * smoothstepAny(0.425 + w, 0.425, ph) +
                       smoothstepAny(0.575, 0.575 + w, ph) * smoothstepAny(0.595 + w, 0.595, ph);
        float red = saturate(band + 0.95 * pin);
        float grain = noise2(vec2(60.0 * u, 40.0 * along));
        float streak = noise2(vec2(14.0 * turn, 0.8 * along));
        vec3 white = vec3(0.82, 0.80, 0.77) * (0.96 + 0.04 * streak);
        vec3 crimson = mix(vec3(0.62, 0.012, 0.018), vec3(0.74, 0.03, 0.03), streak) * (0.94 + 0.06 * grain);
        vec3 c = mix(white, crimson, red);
        c = mix(c, vec3(0.03, 0.22, 0.07), 0.85 * saturate(greens));
        float frost = saturate((0.75 - wp.y + 0.25 * noise2(9.0 * wp.xz)) / 0.6);
        float cap = smoothstepAny(0.55, 0.85, S.N.y) * smoothstepAny(4.6, 5.3, wp.y) *
                    smoothstepAny(0.35, 0.6, noise2(5.0 * wp.xz) + 0.3);
        c = mix(c, vec3(0.9, 0.93, 0.98), saturate(0.45 * frost + cap));
        S.albedo = vec4(c, 1.0);
        S.rough = mix(0.38 + 0.1 * grain, 0.72, saturate(0.8 * frost + cap));
        S.metal = 0.0;
        S.N = normalize(S.N + 0.05 * (vec3(grain, streak, noise2(23.0 * wp.xy)) - 0.5));
    }

    if ((fl & F_TRACK) != 0u) {
        // A curved trough with chevron lugs and a pushed-up lip; the normal carries the fade.
        float fade = saturate(vsN.x / max(vsN.y, 0.3) / 0.8);
        float ax = 2.0 * u - 1.0;
        float rut = saturate(1.0 - 1.15 * ax * ax);
        float lip = smoothstepAny(0.62, 0.98, abs(ax));
        float lug = smoothstepAny(0.35, 0.6, fract(6.5 * v + 0.9 * abs(ax))) * smoothstepAny(0.92, 0.55, abs(ax));
        float grain = noise2(31.0 * wp.xz);
        float a = fade * saturate(rut * (0.62 + 0.3 * lug) + 0.25 * lip) * (0.8 + 0.25 * grain);
        if (a < 0.012) discard;
        S.N = vec3(0.0, 1.0, 0.0);
        vec3 packedSnow = mix(vec3(0.46, 0.53, 0.68), vec3(0.6, 0.66, 0.79), lug);
        S.albedo = vec4(mix(packedSnow, vec3(0.97, 0.98, 1.0), lip), a);
        S.rough = mix(0.42, 0.8, lip);
        S.metal = 0.0;
    }

    if ((fl & F_TEX) != 0u) {
        vec4 t = textureGrad(BaseTex, tc, tdx, tdy);
        if ((fl & F_GRASS) != 0u) {
            // Breaks up the tiling.
            vec4 t2 = textureGrad(BaseTex, 0.27 * tc + 0.31, 0.27 * tdx, 0.27 * tdy);
            float m = 0.6 * noise2(0.012 * wp.xz) + 0.4 * noise2(0.05 * wp.xz);
            vec3 detail = textureGrad(BaseTex, 3.7 * vec2(tc.y, -tc.x), 3.7 * vec2(tdx.y, -tdx.x),
                                      3.7 * vec2(tdy.y, -tdy.x)).rgb;
            t.rgb = 0.5 * t.rgb + 0.25 * t2.rgb + 0.25 * detail;
            t.rgb *= mix(vec3(0.67, 0.8, 0.86), vec3(1.23, 1.1, 0.91), saturate(2.6 * m - 0.8)) *
                     mix(vec3(0.78, 0.86, 0.62), vec3(1.12, 1.05, 0.86), m);
            S.rough = mix(0.9, 1.0, m);
        }
        if ((fl & F_EMTEX) != 0u) {
            S.em = t.a * lightInfo.y;
            t.a = 1.0;
        }
        S.albedo *= t;
        if ((fl & F_ROAD) != 0u) {
            S.albedo.a = base.a;  // the texture's alpha is roughness here, not opacity
            vec2 r = uv * vec2(18.0, 28.0);
            vec2 grain = vec2(noise2(78.0 * r), noise2(78.0 * r + 13.0)) - 0.5;
            float near = saturate(1.0 - dc / 22.0);
            float wear = noise2(r * vec2(6.0, 0.32));
            S.albedo.rgb *= 0.89 + 0.21 * wear + 0.32 * grain.x * near;
            S.N = normalize(S.N + 0.18 * near * vec3(grain.x, 0.0, grain.y));
            S.rough = saturate(S.rough * mix(0.59, 1.04, t.a) + 0.15 * grain.y * near);
            if (winterMode()) {
                // Snow blown onto the asphalt, banked at the edges, cleared along two racing lines.
                float e = min(u, 1.0 - u);
                float bank = smoothstepAny(0.075, 0.0, e + 0.05 * (noise2(0.9 * wp.xz) - 0.5));
                float streak = smoothstepAny(0.7, 0.95, 0.6 * noise2(vec2(55.0 * u, 1.6 * v)) + 0.5 * noise2(0.5 * wp.xz)) *
                               smoothstepAny(0.35, 0.6, noise2(0.12 * wp.xz + 1.7));
                float patchy = smoothstepAny(0.7, 0.95, 0.65 * noise2(0.6 * wp.xz + 4.2) + 0.35 * noise2(3.1 * wp.xz));
                float lanes = 1.0 - 0.75 * (smoothstepAny(0.17, 0.0, abs(u - 0.33)) + smoothstepAny(0.17, 0.0, abs(u - 0.67)));
                // Loose crystals, gone before they would flicker.
                vec2 gc = 30.0 * wp.xz;
                vec2 cell = floor(gc);
                vec2 offset = 0.5 * vec2(hash12(cell + 7.1), hash12(cell + 3.3)) + 0.25;
                float grains = (hash12(cell) >= 0.9 ? 1.0 : 0.0) *
                               smoothstepAny(0.26, 0.1, length(fract(gc) - offset)) * saturate(1.0 - dc / 18.0) *
                               saturate(1.6 - 2.5 * fwGrain) * 0.6;
                float m = saturate(bank + (0.55 * streak + 0.4 * patchy) * lanes + grains * lanes);
                S.albedo.rgb = mix(S.albedo.rgb, vec3(0.86, 0.9, 0.96), m);
                S.rough = mix(S.rough, 0.8, m);
                S.N = normalize(mix(S.N, vec3(0.0, 1.0, 0.0), 0.7 * m));
            }
            if (rtOpt.y > 0.5) {
                // Wet film, deeper in ruts and puddles.
                float wm = max(saturate(1.5 * noise2(0.09 * wp.xz) - 0.3 + 0.25 * noise2(0.6 * wp.xz)), 0.45);
                S.rough = mix(S.rough, 0.035, wm);
                S.albedo.rgb *= mix(1.0, 0.45, wm);
            }
        }
    }
    return S;
}
#endif

#ifdef ENTRY_PSMain
vec3 sunLight() { return sunColor.rgb * sunDir.w; }

void PSMain() {
    Surf S = getSurf();
    vec3 wp = S.wp;
    vec3 V = camPos.xyz - wp;
    float dist = length(V);
    V /= max(dist, 1e-6);
    uint fl = flags.x;
#ifdef FIX_PLAIN
    fl &= ~uint(FIX_PLAIN);
#endif
    if ((fl & F_UNLIT) != 0u) {
        outColor = vec4(S.albedo.rgb + emis.rgb, S.albedo.a);
        return;
    }
    float t = camPos.w;
    vec3 N = S.N;
    float a = max(S.rough * S.rough, 0.002);
    vec3 f0 = mix(vec3(0.04), S.albedo.rgb, S.metal);
    vec3 dif = S.albedo.rgb * (1.0 - S.metal);
    vec3 L = sunDir.xyz;
    vec3 H = normalize(L + V);
    float nl = saturate(dot(N, L));
    float nv = max(dot(N, V), 1e-4);
    float nh = saturate(dot(N, H));
    float vh = saturate(dot(V, H));

    float sh = shadowAt(wp, N, vsVz) * cloudShadow(wp);
    float rtAO = 1.0;
    if (rtOpt.x > 0.5 && S.albedo.a > 0.99) {
        vec2 ao = texelFetch(RTAO, ivec2(gl_FragCoord.xy), 0).rg;
        rtAO = ao.r;
        sh *= ao.g;  // contact shadow
    }

    vec3 sun = sunLight() * sh * nl;
    vec3 Fs = F_Schlick(f0, vh);
    vec3 col = (dif * (1.0 - Fs) / PI + D_GGX(nh, a) * V_Smith(nv, nl, a) * Fs) * sun;

    vec3 R = foldReflection(reflect(-V, N));
    vec2 eb = envBRDF(nv, S.rough);
    vec3 spec = skyTex(R, S.rough * fog.w * 0.85 + 1.0) * (f0 * eb.x + eb.y);

    if ((fl & F_OIL) != 0u) {
        vec4 ob = oilBlob(vsUv, wp);
        vec3 film = oilFilm(ob.y, wp.xz);
        float cover = smoothstepAny(0.0, 0.04, ob.x);
        float fk = cover * (0.25 + 0.55 * (1.0 - ob.y));
        vec3 tint = mix(vec3(1.0), 1.6 * film, fk);
        spec *= tint * mix(1.0, 2.2, cover);
        col *= mix(vec3(1.0), tint, cover);
        col += film * (1.0 - ob.y) * cover * 0.012 * shIrr(vec3(0.0, 1.0, 0.0));
    }

    float ao = mix(0.55, 1.0, saturate(0.5 * N.y + 0.5)) * rtAO;
    col += dif * shIrr(N) * ao + spec * ao * mix(0.35, 1.0, sh);

    if (pbr.z > 0.0) {
        float ca = max(pbr.w * pbr.w, 0.002);
        float fc = 0.04 + 0.96 * pow(1.0 - vh, 5.0);
        col *= 1.0 - fc * pbr.z;
        col += D_GGX(nh, ca) * V_Smith(nv, nl, ca) * fc * pbr.z * sun;
        vec2 ec = envBRDF(nv, pbr.w);
        col += skyTex(R, pbr.w * fog.w * 0.85 + 1.0) * (0.04 * ec.x + ec.y) * pbr.z * mix(0.4, 1.0, sh);
    }

    int lamps = int(clamp(lightInfo.x, 0.0, 32.0));
    for (int i = 0; i < lamps; ++i) {
        vec3 Lv = lightP[i].xyz - wp;
        float d2 = dot(Lv, Lv);
        float r = lightP[i].w;
        if (r <= 0.0 || d2 > r * r) continue;
        vec3 Ld = d2 > 0.0 ? Lv / sqrt(d2) : N;
        float wr = saturate(1.0 - d2 * d2 / (r * r * r * r));
        float att = wr * wr / (d2 + 1.0);
        vec3 Hl = normalize(Ld + V);
        float nll = saturate(dot(N, Ld));
        float nhl = saturate(dot(N, Hl));
        float vhl = saturate(dot(V, Hl));
        vec3 Fl = F_Schlick(f0, vhl);
        col += (dif * (1.0 - Fl) / PI + D_GGX(nhl, a) * V_Smith(nv, nll, a) * Fl) * lightC[i].rgb * att * nll * rtAO;
    }

    if ((fl & F_SNOW) != 0u) {
        col += dif * sunLight() * sh * 0.05 * vec3(0.75, 0.88, 1.0);       // light scattered through the snow
        col += dif * shSky(N) * (1.0 - 0.7 * sh) * vec3(-0.05, 0.0, 0.09);  // shade reads blue
        col += shSky(reflect(-V, N)) * pow(1.0 - nv, 5.0) * 0.22;           // sheen at grazing angles
        vec3 cell = floor(38.0 * wp);
        float h = hash12(cell.xz + 17.3 * cell.y);
        vec3 g = normalize(vec3(hash12(cell.xz + 3.1) - 0.5, 0.9, hash12(cell.zx + 9.7) - 0.5));
        float gl = pow(saturate(dot(reflect(-L, g), V)), 300.0) * (h >= 0.8 ? 1.0 : 0.0) * saturate(1.0 - dist / 32.0);
        col += sunLight() * sh * gl * 5.0;
    }

    if ((fl & F_ICE) != 0u) {
        float fres = pow(1.0 - nv, 3.0);
        vec3 inner = vec3(0.3, 0.72, 1.0) *
                     (0.55 * shIrr(N) + sunLight() * 0.22 * (0.4 + 0.6 * saturate(0.5 * dot(-N, L) + 0.5)));
        col = 0.7 * col + S.albedo.rgb * inner + fres * skyTex(R, 1.0) * vec3(0.8, 0.95, 1.1) * 0.9;
        col += vec3(0.2, 0.55, 1.0) * emis.rgb;
    }

    if (S.foliage > 0.0) {
        // Light through the leaves.
        float wrap = 0.24 * saturate(dot(-N, L)) + 0.34 * pow(saturate(dot(-V, L)), 5.0);
        col += S.foliage * dif * (wrap * sunLight() * sh / PI + 0.17 * shIrr(vec3(0.0, 1.0, 0.0)));
    }

    if ((fl & F_PULSE) != 0u) {
        float wave = saturate(0.5 + 0.5 * cos(2.0 * PI * (vsUv.x + 1.57 * t)));
        col += emis.rgb * vsCol.rgb * (0.42 + 1.62 * wave * wave);
    } else if ((fl & F_TWINKLE) != 0u) {
        // Each bulb breathes at its own pace.
        float h = hash12(floor(9.0 * wp.xz) + 3.7 * floor(9.0 * wp.y));
        float tw = 0.45 + 0.55 * saturate(0.8 * sin(t * (1.3 + 2.2 * h) + 40.0 * h) + 0.6);
        col += emis.rgb * vsCol.rgb * tw * (1.0 + 1.5 * lightInfo.y);
    } else if ((fl & F_ICE) == 0u) {
        col += emis.rgb * S.em;
    }

    float f = 1.0 - exp(-dist * fog.x);
    col = mix(col, hazeColor(-V), f);
    outColor = vec4(col, S.albedo.a);
}
#endif

#ifdef ENTRY_PSShadow
void PSShadow() {
    if (cardItem()) {
        if (!cardCovers() || fadedOut()) discard;
        return;
    }
    // (passInfo.w as in the shading: the views of a card's casters cut as its pictures do.)
    float fw = max(fwidth(11.0 * (vsUv.x - 100.0 * floor(vsUv.x / 100.0))), passInfo.w);
    if (cutAway(vsWp) || fadedOut()) discard;
    if ((flags.x & F_NEEDLE) != 0u) {
        float fine;
        if (needleCov(vsUv, fw, fine) < 0.0) discard;
    }
}
#endif

#ifdef ENTRY_PSSky
void PSSky() {
    vec3 rd = viewRay(fsUv);
    vec3 col = skyTex(rd, 0.0);
    // Below the horizon, where the ground normally covers it.
    if (rd.y < 0.0) col = mix(col, hazeColor(rd), saturate(-40.0 * rd.y));
    if (cloud2.w > 0.5 && rd.y > 0.012) {
        vec4 c = textureLod(CloudTex, min(fsUv * dyn.xy, dyn.xy - dyn.zw), 0.0);
        col = col * c.a + c.rgb;
    }
    outColor = vec4(col, 1.0);
}
#endif

#ifdef ENTRY_PSCloud
void PSCloud() {
    vec3 rd = viewRay(fsUv);
    vec2 pixel = floor(gl_FragCoord.xy);
    outColor = vec4(0.0, 0.0, 0.0, 1.0);
    if (postA.x > 0.5) {
        // Skip a block that geometry covers completely, with the blocks round it: the sky reads
        // this pixel for every full-size pixel within two of its block (postA.x: GDepth holds
        // the depth of everything opaque, 0 where the sky shows).
        vec2 texel = 1.0 / vec2(textureSize(GDepth, 0));
        bool covered = true;
        for (int j = 0; j < 3 && covered; ++j)
            for (int i = 0; i < 3 && covered; ++i) {
                vec4 z = textureGather(GDepth, (pixel * 2.0 + vec2(2 * i - 1, 2 * j - 1)) * texel);
                covered = min(min(z.x, z.y), min(z.z, z.w)) > 0.0;
            }
        if (covered) return;
    }
    if (cloud2.w < 0.5 || rd.y <= 0.012) return;
    vec3 eye = camPos.xyz;
    float t0 = (cloud2.x - eye.y) / rd.y;
    float t1 = (cloud2.y - eye.y) / rd.y;
    t1 = min(t1, t0 + 9000.0);
    t0 = max(t0, 0.0);
    if (t0 >= 60000.0) return;
    int steps = max(int(cloud2.z), 1);
    float dt = (t1 - t0) / float(steps);
    float jitter = hash12(pixel + 97.0 * fract(0.618 * misc.w));  // changes every frame
    float T = 1.0;
    vec3 S = vec3(0.0);
    float cs = dot(rd, sunDir.xyz);
    float phase = mix(hg(cs, 0.65), hg(cs, -0.2), 0.3) * 4.0 * PI;
    vec3 ambient = 0.9 * shIrr(vec3(0.0, 1.0, 0.0));
    vec3 sunL = sunColor.rgb * sunDir.w;
    float t = t0 + dt * jitter;
    for (int i = 0; i < steps; ++i) {
        vec3 p = eye + rd * t;
        float d = cloudDensity(p, true);
        // The march towards the sun is a loop whose length the density decides: software GL
        // leaves a loop once no pixel of a block is in it, but runs an if for every pixel.
        int lightSteps = d > 0.002 ? 5 : 0;
        float od = 0.0;
        for (int k = 1; k <= lightSteps; ++k) {
            float fk = float(k);
            od += cloudDensity(p + sunDir.xyz * 28.0 * fk * fk, false) * 56.0 * fk;
        }
        if (d > 0.002) {
            od *= 0.022;
            float light = 0.7 * exp(-od) + 0.3 * exp(-0.2 * od);
            float powder = 1.0 - exp(-18.0 * d);
            float h = saturate((p.y - cloud2.x) / (cloud2.y - cloud2.x));
            vec3 scatter = sunL * phase * light * mix(0.6, 1.0, powder) + ambient * mix(0.32, 1.1, sqrt(h));
            float ext = exp(-0.012 * d * dt);
            S += T * (1.0 - ext) * scatter;
            T *= ext;
            if (T < 0.01) break;
        }
        t += dt;
    }
    // Far clouds sink into the haze.
    float fade = exp(-0.000035 * t0);
    S = mix(hazeColor(rd) * (1.0 - T), S, fade);
    // Clouds only where the photograph shows open sky.
    float open = textureLod(Hdri, equirect(rd), 1.5).a;
    T = mix(1.0, T, open);
    S *= open;
    outColor = vec4(S, T);
}
#endif

#ifdef ENTRY_PSFxaa
float fxaaLuma(vec3 c) { return sqrt(max(dot(c, vec3(0.299, 0.587, 0.114)), 0.0)); }

void PSFxaa() {
    vec2 px = postA.xy;
    vec4 cM = textureLod(Src, fsUv, 0.0);
    float lM = fxaaLuma(cM.rgb);
    float lNW = fxaaLuma(textureLod(Src, fsUv + vec2(-1.0, -1.0) * px, 0.0).rgb);
    float lNE = fxaaLuma(textureLod(Src, fsUv + vec2(1.0, -1.0) * px, 0.0).rgb);
    float lSW = fxaaLuma(textureLod(Src, fsUv + vec2(-1.0, 1.0) * px, 0.0).rgb);
    float lSE = fxaaLuma(textureLod(Src, fsUv + vec2(1.0, 1.0) * px, 0.0).rgb);
    float lMin = min(lM, min(min(lNW, lNE), min(lSW, lSE)));
    float lMax = max(lM, max(max(lNW, lNE), max(lSW, lSE)));
    if (lMax - lMin < max(0.04, 0.14 * lMax)) {
        outColor = cM;
        return;
    }
    vec2 dir = vec2(-((lNW + lNE) - (lSW + lSE)), (lNW + lSW) - (lNE + lSE));
    float reduce = max(0.03125 * (lNW + lNE + lSW + lSE), 1.0 / 128.0);
    dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), vec2(-6.0), vec2(6.0)) * px;
    vec4 a = 0.5 * (textureLod(Src, fsUv - dir / 6.0, 0.0) + textureLod(Src, fsUv + dir / 6.0, 0.0));
    vec4 b = 0.5 * a + 0.25 * (textureLod(Src, fsUv - 0.5 * dir, 0.0) + textureLod(Src, fsUv + 0.5 * dir, 0.0));
    float lb = fxaaLuma(b.rgb);
    outColor = (lb < lMin || lb > lMax) ? a : b;
}
#endif

#ifdef ENTRY_PSPart
// Fade where the quad cuts into solid geometry.
float softFade(float range) {
    if (rtOpt.x < 0.5) return 1.0;
    float z = texelFetch(GDepth, ivec2(gl_FragCoord.xy), 0).r;
    if (z <= 0.0) return 1.0;
    return saturate((linZ(z) - linZ(gl_FragCoord.z)) / range);
}

// Turbulence that rises.
float fireNoise(vec2 p, float t, float seed) {
    return 0.5 * noise2(2.1 * p + vec2(seed, -2.6 * t)) + 0.3 * noise2(4.3 * p + vec2(1.7 * seed, -4.9 * t)) +
           0.2 * noise2(8.9 * p + vec2(2.9 * seed, -7.7 * t));
}

// Dull red, orange, yellow, near-white core.
vec3 fireRamp(float h) {
    vec3 c = mix(vec3(0.35, 0.02, 0.0), vec3(1.0, 0.28, 0.02), saturate(2.5 * h));
    c = mix(c, vec3(1.0, 0.62, 0.16), saturate(2.5 * h - 1.0));
    return mix(c, vec3(1.0, 0.92, 0.72), saturate(3.0 * h - 2.0));
}

vec3 particleHaze(vec3 rgb) {
    vec3 eye = camPos.xyz;
    float f = 1.0 - exp(-distance(eye, pWp) * fog.x);
    return mix(rgb, hazeColor(normalize(pWp - eye)), f);
}

void PSPart() {
    float t = camPos.w;
    float kind = pKas.x;
    float age = pKas.y;
    float seed = 3.7 * pKas.z;
    vec2 uv = pUv;
    vec4 ci = pCol;
    vec3 sunL = sunColor.rgb * sunDir.w;
    if (kind == 1.0 || kind == 3.0) {
        float n = fireNoise(0.9 * uv + vec2(0.0, 1.5 * age), t, seed);
        vec2 s = vec2(uv.x * (1.15 + 0.9 * saturate(uv.y + 0.2)), 0.8 * (uv.y + 0.25));
        float body = 1.0 - length(s) + 1.15 * (n - 0.5) - 0.55 * age;
        float edge = smoothstepAny(1.0, 0.55, abs(uv.x)) * smoothstepAny(-1.0, -0.45, uv.y) *
                     smoothstepAny(1.0, 0.7, uv.y);
        float dens = smoothstepAny(0.0, 0.55, body) * edge * softFade(0.35);
        if (dens <= 0.001) discard;
        float heat = saturate(1.6 * body + 0.15 - 0.8 * age);
        vec3 colour = kind == 3.0 ? mix(mix(vec3(0.1, 0.25, 1.0), vec3(0.55, 0.75, 1.0), saturate(2.0 * heat)),
                                        vec3(0.95, 0.97, 1.0), saturate(2.0 * heat - 1.0))
                                  : fireRamp(heat);
        float e = (0.05 + 6.5 * heat * heat * heat) * ci.r;  // the cool rim barely glows
        outColor = vec4(colour * e * dens * ci.a, 0.18 * dens * ci.a);
    } else if (kind == 2.0) {
        float r = length(uv);
        float n = 0.55 * noise2(1.6 * uv + seed + vec2(0.0, -0.25 * t)) + 0.3 * noise2(3.7 * uv + 2.1 * seed + 0.15 * t) +
                  0.15 * noise2(8.3 * uv + 3.3 * seed);
        float dens = smoothstepAny(0.0, 0.75, 1.25 * (1.0 - r) + 1.2 * (n - 0.5)) * softFade(1.0);
        if (dens <= 0.001) discard;
        float top = saturate(0.5 * uv.y + 0.5 + 0.6 * (n - 0.5));
        vec3 lit = shIrr(vec3(0.0, 1.0, 0.0)) * (0.35 + 0.45 * top) + sunL * (0.06 + 0.16 * top);
        // The fire under it lights young smoke.
        vec3 rgb = ci.rgb * lit + vec3(1.0, 0.32, 0.05) * pow(1.0 - age, 6.0) * (1.0 - top) * 1.6;
        rgb = particleHaze(rgb);
        float a = dens * ci.a;
        outColor = vec4(rgb * a, a);
    } else if (kind == 4.0) {
        float r = length(uv);
        float n = 0.6 * noise2(1.4 * uv + seed + vec2(0.0, 0.15 * t)) + 0.4 * noise2(3.3 * uv + 1.7 * seed - 0.1 * t);
        float dens = smoothstepAny(0.0, 0.8, 1.2 * (1.0 - r) + 1.1 * (n - 0.5)) * softFade(1.0);
        if (dens <= 0.001) discard;
        vec3 rgb = particleHaze(ci.rgb * (0.85 * shIrr(vec3(0.0, 1.0, 0.0)) + 0.12 * sunL));
        float a = dens * ci.a;
        outColor = vec4(rgb * a, a);
    } else if (kind == 6.0) {
        // White-hot at birth, cooling through yellow and orange to dull red; the tail a touch cooler.
        float L = ci.x, w = ci.y, thin = ci.z, brightness = ci.w;
        float u = 0.5 * uv.y + 0.5;
        float cap = w / (L + 2.0 * w);
        float ends = smoothstepAny(0.0, 2.0 * cap, u) * smoothstepAny(0.0, 2.0 * cap, 1.0 - u);
        float across = exp(-3.5 * uv.x * uv.x);
        float heat = pow(saturate(1.0 - age), 1.3 + 1.6 * pKas.z) * mix(0.55, 1.0, u) * (0.75 + 0.25 * pKas.z);
        vec3 colour = mix(vec3(0.45, 0.04, 0.0), vec3(1.0, 0.3, 0.03), saturate(3.0 * heat));
        colour = mix(colour, vec3(1.0, 0.66, 0.2), saturate(3.0 * heat - 1.0));
        colour = mix(colour, vec3(1.0, 0.93, 0.78), saturate(3.0 * heat - 2.0));
        float e = brightness * thin * (1.2 + 22.0 * heat * heat * heat) * across * ends;
        outColor = vec4(colour * e, 0.0);
    } else if (kind == 5.0) {
        // A four-point star that winks.
        vec2 a = abs(uv);
        float star = exp(-14.0 * a.x) * exp(-2.2 * a.y) + exp(-14.0 * a.y) * exp(-2.2 * a.x) + 2.0 * exp(-30.0 * dot(a, a));
        outColor = vec4(ci.rgb * star * sin(3.14159 * age) * ci.a, 0.0);
    } else {
        float a = saturate(1.0 - length(uv));
        a = a * a * (3.0 - 2.0 * a);
        float alpha = ci.a * a;
        vec3 rgb = ci.rgb;
        if (pAdd < 0.5) rgb = particleHaze(rgb * (0.6 * shIrr(vec3(0.0, 1.0, 0.0)) + 0.12 * sunL));
        outColor = vec4(rgb * alpha, pAdd > 0.5 ? 0.0 : alpha);
    }
}
#endif

#ifdef ENTRY_PSDown
void PSDown() {
    vec2 t = postA.xy;
    float threshold = postA.z;
    vec2 uv = threshold > 0.0 ? min(fsUv * dyn.xy, dyn.xy - dyn.zw) : fsUv;
    vec3 a = textureLod(Src, uv + t * vec2(-1.0, -1.0), 0.0).rgb;
    vec3 b = textureLod(Src, uv + t * vec2(1.0, -1.0), 0.0).rgb;
    vec3 c = textureLod(Src, uv + t * vec2(-1.0, 1.0), 0.0).rgb;
    vec3 d = textureLod(Src, uv + t * vec2(1.0, 1.0), 0.0).rgb;
    vec3 e = textureLod(Src, uv, 0.0).rgb;
    vec3 s;
    if (threshold > 0.0) {
        // Firefly-safe average, then only what is brighter than the threshold.
        float wa = 1.0 / (1.0 + maxOf(a)), wb = 1.0 / (1.0 + maxOf(b)), wc = 1.0 / (1.0 + maxOf(c)),
              wd = 1.0 / (1.0 + maxOf(d)), we = 1.0 / (1.0 + maxOf(e));
        s = (a * wa + b * wb + c * wc + d * wd + 4.0 * e * we) / (wa + wb + wc + wd + 4.0 * we);
        float br = maxOf(s);
        s *= saturate((br - threshold) / max(br, 1e-4));
    } else {
        s = 0.125 * (a + b + c + d) + 0.5 * e;
    }
    outColor = vec4(s, 1.0);
}
#endif

#ifdef ENTRY_PSUp
void PSUp() {
    vec2 t = postA.xy;
    vec3 s = 4.0 * textureLod(Src, fsUv, 0.0).rgb;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) {
            if (x == 0 && y == 0) continue;
            float w = (x == 0 || y == 0) ? 2.0 : 1.0;
            s += w * textureLod(Src, fsUv + vec2(float(x), float(y)) * t, 0.0).rgb;
        }
    outColor = vec4(s / 16.0 * postA.w, 1.0);
}
#endif

#ifdef ENTRY_PSTone
vec3 sceneAt(vec2 suv) { return textureLod(Src, suv, 0.0).rgb; }
bool riderAt(vec2 suv) {
    return abs(texelFetch(GSpec, ivec2(suv * vec2(textureSize(GSpec, 0))), 0).a - 0.25) < 0.1;
}

void PSTone() {
    vec2 uv = fsUv;
    vec2 pixel = floor(gl_FragCoord.xy);
    vec2 lim = dyn.xy - 0.5 * dyn.zw;
    vec2 suv = min(uv * dyn.xy, lim);
    vec3 c = sceneAt(suv);
    if (postA.y > 0.0) {
        // Contrast-adaptive sharpening: less where local contrast is already high, no halos.
        vec3 n = sceneAt(suv + vec2(0.0, -dyn.w)), so = sceneAt(suv + vec2(0.0, dyn.w));
        vec3 e = sceneAt(suv + vec2(dyn.z, 0.0)), wv = sceneAt(suv + vec2(-dyn.z, 0.0));
        vec3 mn = min(c, min(min(n, so), min(e, wv)));
        vec3 mx = max(c, max(max(n, so), max(e, wv)));
        vec3 mnT = mn / (1.0 + mn), mxT = mx / (1.0 + mx);
        vec3 amp = sqrt(saturate(min(mnT, 1.0 - mxT) / max(mxT, vec3(1e-4))));
        vec3 w = -0.25 * amp * postA.y;
        c = clamp((c + w * (n + so + e + wv)) / (1.0 + 4.0 * w), mn, mx);
    }
#ifdef FIX_MBLUR
    if (FIX_MBLUR != 0 && postA.x > 0.0) {
#else
    if (postA.x > 0.0) {
#endif
        // Camera motion blur: reproject with last frame's camera; riders and bikes stay sharp.
        float z = texelFetch(GDepth, ivec2(suv * vec2(textureSize(GDepth, 0))), 0).r;
        vec4 P = invViewProj * vec4(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y, max(z, 1e-6), 1.0);
        P /= P.w;
        vec4 pp = prevViewProj * vec4(P.xyz, 1.0);
        vec2 puv = vec2(0.5 * pp.x / pp.w + 0.5, 0.5 - 0.5 * pp.y / pp.w);
        float d0 = z > 0.0 ? distance(P.xyz, camPos.xyz) : 1e4;
        vec2 v = (uv - puv) * postA.x * smoothstepAny(1.5, 5.0, d0) * (riderAt(suv) ? 0.0 : 1.0);
        float vl = length(v);
        if (vl > 0.035) v *= 0.035 / vl;
        if (length(v * screen.xy) > 1.0) {
            float j = hash12(pixel + 61.0 * camPos.w) - 0.5;
            vec3 acc = c;
            float wsum = 1.0;
            for (int k = 1; k <= 8; ++k) {
                float tk = (float(k) + j) / 8.0 - 0.5;
                vec2 su = min((uv + v * tk) * dyn.xy, lim);
                float wk = riderAt(su) ? 0.0 : 1.0;  // never smear a bike or rider into the background
                acc += sceneAt(su) * wk;
                wsum += wk;
            }
            c = acc / wsum;
        }
    }
    c += textureLod(Src2, uv, 0.0).rgb * postB.w;
    c *= postB.x;
    // Split tone in scene-linear light (keeps white signs and HUD colours).
    c *= mix(vec3(0.955, 0.995, 1.06), vec3(1.035, 1.01, 0.968), smoothstepAny(0.04, 0.96, luma(c)));
    c = acesFitted(c);
    c = mix(vec3(luma(c)), c, 1.055);
    vec2 q = uv - 0.5;
    c *= 1.0 - dot(q, q) * postB.y;
    c += (hash12(pixel + postB.z) - 0.5) / 255.0;
    outColor = vec4(c, 1.0);
}
#endif

#ifdef ENTRY_PSUI
void PSUI() {
    float a = texture(UITex, uiUv).r * uiCol.a;
    outColor = vec4(toLinear(uiCol.rgb) * a, a);
}
#endif

#ifdef ENTRY_PSUIImg
void PSUIImg() {
    vec4 t = texture(UITex, uiUv);
    float a = t.a * uiCol.a;
    outColor = vec4(t.rgb * toLinear(uiCol.rgb) * a, a);
}
#endif

#ifdef ENTRY_PSPre
void PSPre() {
    Surf S = getSurf();
    // Riders and bikes move with the camera: the motion blur and the tracers leave them alone.
    bool tagged = (flags.x & (F_SKIN | F_MOVING)) != 0u;
    float tag = tagged ? 0.25 : 0.0;
    outN = vec4(S.N, S.rough);
    outS = vec4(0.0, 0.0, 0.0, tag);
    if ((flags.x & F_UNLIT) != 0u || S.albedo.a < 0.99) return;
    vec3 V = camPos.xyz - S.wp;
    float dist = length(V);
    V /= max(dist, 1e-6);
    vec3 f0 = mix(vec3(0.04), S.albedo.rgb, S.metal);
    float nv = max(dot(S.N, V), 1e-4);
    vec2 eb = envBRDF(nv, S.rough);
    float sh = cloudShadow(S.wp);
    float ao = mix(0.55, 1.0, saturate(0.5 * S.N.y + 0.5));
    vec3 W = (f0 * eb.x + eb.y) * ao * mix(0.35, 1.0, sh);
    float lr = S.rough;
    if (pbr.z > 0.0) {
        vec2 ec = envBRDF(nv, pbr.w);
        float fc = 0.04 + 0.96 * pow(1.0 - nv, 5.0);
        W = W * (1.0 - fc * pbr.z) + (0.04 * ec.x + ec.y) * pbr.z * mix(0.4, 1.0, sh);
        lr = min(lr, pbr.w);
    }
    W *= exp(-dist * fog.x);
    outN = vec4(S.N, lr);
    outS = vec4(W, tagged ? 0.25 : 1.0);
}
#endif

#ifdef ENTRY_PSCardBake
// One view of a model's part drawn into its card: the surface as the shading would see it,
// the normal and the depth in the view's frame (the view looks at the model's axis; PassCB's
// passInfo.z is the card's half width) and the look; the views for the shadow slices keep only
// the alpha of the look, the coverage of the parts that cast shadows.
void PSCardBake() {
    Surf S = getSurf();
    vec3 n = mat3(view) * S.N;
    float depth = (mat3(view) * S.wp).z;
    outColour = vec4(S.albedo.rgb, 1.0);
    outShape = vec4(0.5 + 0.5 * n, saturate(0.5 + 0.5 * depth / max(passInfo.z, 1e-3)));
    outLook = vec4(S.rough, S.foliage, 0.0, 1.0);
}
#endif

#ifdef ENTRY_PSRT
// Ambient occlusion and the sun's contact shadow, one traced pixel per 2 x 2 block.
void PSRT() {
    vec2 pixel = floor(gl_FragCoord.xy);
    vec2 fp = 2.0 * pixel;
    vec2 fuv = (fp + 0.5) / screen.xy;
    float z = texelFetch(GDepth, ivec2(fp), 0).r;
    if (z <= 0.0) {
        outColor = vec2(1.0, 1.0);
        return;
    }
    vec3 P = wposAt(fuv, z);
    vec3 N = texelFetch(GNorm, ivec2(fp), 0).xyz;
    float dist = distance(camPos.xyz, P);
    float nz = ign(pixel);
    vec3 T = normalize(cross(N, abs(N.y) < 0.95 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0)));
    vec3 B = cross(N, T);

    float R = clamp(0.025 * dist, 0.6, 3.0);
    vec3 O = P + N * (0.03 + 0.0015 * dist);
    float occ = 0.0;
    for (int k = 0; k < 8; ++k) {
        float phi = (float(k) + nz) * 2.0 * PI / 8.0;
        float u = fract(0.618034 * float(k) + 0.37 * nz);
        vec3 d = (T * cos(phi) + B * sin(phi)) * sqrt(u) + N * sqrt(1.0 - u);
        for (int s = 0; s < 6; ++s) {
            float t = R * (float(s) + 0.5 + 0.5 * nz) / 6.0;
            vec2 quv;
            float lz;
            if (!projQ(O + d * t, quv, lz)) break;
            float sl = sceneLin(quv);
            if (lz > sl + 0.02 && lz - sl < R) {
                occ += 1.0 - 0.5 * t / R;
                break;
            }
        }
    }
    float ao = saturate(1.0 - 1.2 * occ / 8.0);

    float cs = 1.0;
    if (dist < 90.0 && dot(N, sunDir.xyz) > 0.0) {
        float len = 0.7 + 0.012 * dist;
        vec3 C = P + N * (0.02 + 0.002 * dist);
        for (int s = 0; s < 16; ++s) {
            float t = len * (float(s) + nz) / 16.0;
            vec2 quv;
            float lz;
            if (!projQ(C + sunDir.xyz * t, quv, lz)) break;
            float sl = sceneLin(quv);
            if (lz > sl + 0.015 && lz - sl < 0.45) {
                cs = 0.0;
                break;
            }
        }
        cs = mix(1.0, cs, saturate(1.5 - dist / 60.0));
    }
    outColor = vec2(ao, cs);
}
#endif

#ifdef ENTRY_PSRTBlur
// Depth-aware upsampling of the half-resolution tracer result.
void PSRTBlur() {
    vec2 pixel = floor(gl_FragCoord.xy);
    float c = sceneLin((pixel + 0.5) / screen.xy);
    ivec2 h = ivec2(pixel) / 2;
    ivec2 hmax = textureSize(RTAO, 0) - 1;
    vec2 acc = vec2(0.0);
    float sw = 0.0;
    for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x) {
            ivec2 q = h + ivec2(x, y);
            float l = sceneLin((2.0 * vec2(q) + 0.5) / screen.xy);
            vec2 o = (2.0 * vec2(q) - pixel) / 2.5;
            float w = exp(-abs(l - c) / (0.02 * c + 0.05) - 0.5 * dot(o, o));
            acc += texelFetch(RTAO, clamp(q, ivec2(0), hmax), 0).rg * w;
            sw += w;
        }
    outColor = vec4(acc / max(sw, 1e-4), 0.0, 1.0);
}
#endif

#ifdef ENTRY_PSSSR
// Reflections: the sky reflection of the surface shader is replaced by what the ray hits.
void PSSSR() {
    ivec2 px = ivec2(gl_FragCoord.xy);
    vec2 uv = fsUv;
    vec3 col = texelFetch(SceneMip, px, 0).rgb;
    float z = texelFetch(GDepth, px, 0).r;
    outColor = vec4(col, 1.0);
    if (z <= 0.0) return;
    vec3 W = texelFetch(GSpec, px, 0).rgb;
    vec4 gn = texelFetch(GNorm, px, 0);
    float r = gn.w;
    if (maxOf(W) < 0.004 || r > 0.7) return;  // rough surfaces keep the sky reflection
    vec3 P = wposAt(uv, z);
    vec3 eye = camPos.xyz;
    vec3 V = normalize(eye - P);
    float dist = distance(eye, P);
    vec3 N = gn.xyz;
    vec3 R = reflect(-V, N);
    float occl = rtOpt.x > 0.5 ? texelFetch(RTAO, px, 0).r : 1.0;
    vec3 env = skyTex(foldReflection(R), r * fog.w * 0.85 + 1.0);
    if (rtOpt.x > 1.5) {
        vec4 hit = textureLod(DxrRefl, uv, 6.0 * r);
        if (hit.a < 0.004) return;
        outColor = vec4(max(col + W * occl * (hit.rgb / hit.a - env) * saturate(1.25 * hit.a), vec3(0.0)), 1.0);
        return;
    }
    // Rays back towards the camera cannot be traced on screen.
    float confidence = 1.0 - smoothstepAny(0.2, 0.6, dot(R, V));
    if (confidence <= 0.0) return;
    float nz = ign(floor(gl_FragCoord.xy));
    float dt = 0.12 + 0.004 * dist;
    float t = dt * (0.5 + nz);
    float last = 0.0;
    vec3 O = P + N * (0.02 + 0.0015 * dist);
    bool found = false;
    int hitStep = 0;
    vec2 huv = vec2(0.0);
    for (int s = 0; s < 44; ++s) {
        vec2 quv;
        float lz;
        if (!projQ(O + R * t, quv, lz)) break;
        float sl = sceneLin(quv);
        if (lz > sl + 0.01 && lz - sl < max(2.5 * dt, 0.3 + 0.01 * lz)) {
            float lo = last, hi = t;
            huv = quv;
            for (int b = 0; b < 6; ++b) {
                float m = 0.5 * (lo + hi);
                vec2 muv;
                float mz;
                bool ok = projQ(O + R * m, muv, mz);
                if (ok && mz > sceneLin(muv) + 0.01) {
                    hi = m;
                    huv = muv;
                } else {
                    lo = m;
                }
            }
            vec2 fuv;
            float fz;
            if (projQ(O + R * hi, fuv, fz)) huv = fuv;
            found = true;
            hitStep = s;
            break;
        }
        last = t;
        t += dt;
        dt *= 1.1;
    }
    if (!found) return;
    if (length((huv - uv) * screen.xy) < 4.0) return;  // the surface reflecting itself
    vec3 hn = texelFetch(GNorm, ivec2(huv * screen.xy), 0).xyz;
    if (dot(hn, R) > 0.35) return;
    float e = min(min(huv.x, 1.0 - huv.x), min(huv.y, 1.0 - huv.y));
    confidence *= saturate(e / 0.07) * (1.0 - float(hitStep) / 44.0) * saturate(1.4 - 2.0 * r);
    vec3 hc = textureLod(SceneMip, huv * dyn.xy, 7.0 * r).rgb;
    hc *= min(1.0, 6.0 / max(luma(hc), 1e-3));  // a lamp head must not smear a searchlight across the road
    outColor = vec4(max(col + W * occl * (hc - env) * confidence, vec3(0.0)), 1.0);
}
#endif

#ifdef ENTRY_PSCopyZ
// The pre-pass depth's 32 bits spread over four 8-bit channels, least significant first.
void PSCopyZ() {
    uint bits = floatBitsToUint(texelFetch(GDepth, ivec2(gl_FragCoord.xy), 0).r);
    outColor = vec4(float(bits & 255u), float((bits >> 8) & 255u), float((bits >> 16) & 255u),
                    float(bits >> 24)) / 255.0;
}
#endif

// ---- Compute entry points of the ray tracer ----
// Their bindings are the DXR_ defines they are compiled with: the tracer's descriptor slots
// (gfx/dxr/dxr_slots.cpp) through the ray-query layer's rule (b# -> uniform block 8 + #, t#
// buffers -> storage block 8 + #, t# textures -> unit 16 + #, t# structures -> uniform
// location 16 + #, u# images -> image unit #, u# buffers -> storage block 24 + #, space 1 ->
// unit 32 + #); root constants through rqRootConstant and the thread's index through
// RQ_THREAD_ID. The ray queries come from ray_query.glsl.

#ifdef STAGE_COMPUTE
#if defined(ENTRY_CSTrace) || defined(ENTRY_CSShadow)
layout(local_size_x = 8, local_size_y = 8) in;

layout(std140, binding = DXR_CONSTANTS) uniform DxrConstants {
    mat4 invViewProj;
    vec4 eye;       // w: frames traced
    vec4 sun;       // towards the sun; w: intensity
    vec4 sunColor;  // w: the sun's angular radius
    vec4 sh[9];
    vec4 fog;      // density, environment intensity
    vec4 surface;  // wet, 1, lamp level
    vec4 size;     // target width, height
} dxr;

layout(location = DXR_STATIC_SCENE) uniform uint StaticScene;  // t0
layout(location = DXR_MOVING_SCENE) uniform uint MovingScene;  // t7
layout(binding = DXR_DEPTH_BITS) uniform sampler2D DepthBits;  // t5: the pre-pass depth's 32 bits, low byte in red
layout(binding = DXR_NORMAL_ROUGH) uniform sampler2D NormalRough;  // t6: world normal, roughness

// The pre-pass depth at a render pixel (0 is sky) and the world position it stands for.
float dxrDepth(ivec2 p) {
    uvec4 b = uvec4(texelFetch(DepthBits, p, 0) * 255.0 + 0.5);
    return uintBitsToFloat(b.x | (b.y << 8) | (b.z << 16) | (b.w << 24));
}

vec3 dxrWorld(vec2 uv, float z) {
    vec4 w = dxr.invViewProj * vec4(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y, z, 1.0);
    return w.xyz / w.w;
}

// The nearest hit of the static and the moving scene; moving says which.
bool dxrClosest(vec3 o, vec3 d, float tMax, uint mask, out RqHit hit, out bool moving) {
    bool found = rayQueryClosest(StaticScene, o, d, 0.0, tMax, mask, hit);
    moving = false;
    RqHit m;
    if (rayQueryClosest(MovingScene, o, d, 0.0, found ? hit.t : tMax, mask, m)) {
        hit = m;
        moving = true;
        found = true;
    }
    return found;
}

bool dxrOccluded(vec3 o, vec3 d, float tMax, uint mask) {
    return rayQueryAny(StaticScene, o, d, 0.0, tMax, mask) || rayQueryAny(MovingScene, o, d, 0.0, tMax, mask);
}

// A frame around n for hemisphere directions.
void dxrBasis(vec3 n, out vec3 t, out vec3 b) {
    t = normalize(cross(n, abs(n.y) < 0.95 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0)));
    b = cross(n, t);
}
#endif

#ifdef ENTRY_CSShadow
layout(rgba8, binding = DXR_OCCLUSION) uniform writeonly image2D Occlusion;  // u0

// Ambient occlusion (red) and the sun's shadow (green) at half resolution: pixel p stands for
// render pixel 2p. With the tracer the shadow cascades are off: the sun ray reaches as far as
// their last split.
void CSShadow() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (any(greaterThanEqual(p, imageSize(Occlusion)))) return;
    ivec2 fp = min(2 * p, ivec2(dxr.size.xy) - 1);
    float z = dxrDepth(fp);
    if (z <= 0.0) {
        imageStore(Occlusion, p, vec4(1.0, 1.0, 0.0, 1.0));
        return;
    }
    vec2 uv = (vec2(fp) + 0.5) / dxr.size.xy;
    vec3 P = dxrWorld(uv, z);
    vec3 N = normalize(texelFetch(NormalRough, fp, 0).xyz);
    float dist = distance(dxr.eye.xyz, P);
    float nz = ign(vec2(p));
    vec3 T, B;
    dxrBasis(N, T, B);

    // Four cosine-weighted rays over a short reach, against everything, traced together.
    float R = clamp(0.025 * dist, 0.6, 3.0);
    vec3 O = P + N * (0.03 + 0.0015 * dist);
    mat4x3 dirs;
    for (int k = 0; k < 4; ++k) {
        float phi = (float(k) + nz) * 2.0 * PI / 4.0;
        float u = fract(0.618034 * float(k) + 0.37 * nz);
        dirs[k] = (T * cos(phi) + B * sin(phi)) * sqrt(u) + N * sqrt(1.0 - u);
    }
    bvec4 hit = rayQueryAny4(StaticScene, O, dirs, 0.0, R, 2u);
    bvec4 moving = rayQueryAny4(MovingScene, O, dirs, 0.0, R, 2u);
    float occ = dot(vec4(hit) + vec4(moving) - vec4(hit) * vec4(moving), vec4(1.0));
    float ao = saturate(1.0 - 1.1 * occ / 4.0);

    // One ray towards a point of the sun's disc, against the casters.
    float lit = 1.0;
    vec3 L = dxr.sun.xyz;
    if (dot(N, L) > 0.0) {
        vec3 LT, LB;
        dxrBasis(L, LT, LB);
        float a = 2.0 * PI * fract(nz + 0.5), r = dxr.sunColor.w * sqrt(fract(nz * 7.31));
        vec3 d = normalize(L + (LT * cos(a) + LB * sin(a)) * r);
        if (dxrOccluded(P + N * (0.02 + 0.002 * dist), d, 800.0, 1u)) lit = 0.0;
    }
    imageStore(Occlusion, p, vec4(ao, lit, 0.0, 1.0));
}
#endif

#ifdef ENTRY_CSTrace
struct RtMaterial {
    vec4 base;
    vec4 emissive;  // w: texture-coordinate scale
    vec2 metalRough;
    int texture;
    int flags;
    ivec4 geometry;  // first vertex, first index, skinned, 0
};

layout(std430, binding = DXR_MERGED_VERTICES) readonly buffer MergedVertices { uint vertexWords[]; };  // t1
layout(std430, binding = DXR_MERGED_INDICES) readonly buffer MergedIndices { uint indexWords[]; };  // t2
layout(std430, binding = DXR_SKINNED_VERTICES) readonly buffer SkinnedVertices { uint skinnedWords[]; };  // t3
layout(std430, binding = DXR_STATIC_MATERIALS) readonly buffer StaticMaterials { RtMaterial staticMaterials[]; };  // t4
layout(std430, binding = DXR_FRAME_MATERIALS) readonly buffer FrameMaterials { RtMaterial frameMaterials[]; };  // t8
layout(std430, binding = DXR_TRANSFORM_ROWS) readonly buffer TransformRows { vec4 transformRows[]; };  // t9
layout(rgba16f, binding = DXR_REFLECTION) uniform writeonly image2D Reflection;  // u1
layout(binding = DXR_SCENE_TEXTURES) uniform sampler2DArray SceneTextures;  // space 1

// Word k of vertex i (13 words a vertex), from the merged or the skinned vertices.
float dxrVertexWord(bool skinned, uint i, uint k) {
    return uintBitsToFloat(skinned ? skinnedWords[i * 13u + k] : vertexWords[i * 13u + k]);
}

vec3 dxrSky(vec3 n) { return max(SH_BASIS(dxr.sh, n), vec3(0.0)) * dxr.fog.y; }

// The colour a reflection ray sees at its hit, in the shaded scene's linear units.
vec3 dxrShade(RqHit hit, bool moving, vec3 o, vec3 d) {
    uint record = moving ? hit.instanceId : hit.instanceId + hit.geometry;
    RtMaterial m = moving ? frameMaterials[record] : staticMaterials[record];
    bool skinned = m.geometry.z != 0;
    uint k = uint(m.geometry.y) + hit.primitive * 3u;
    uint first = uint(m.geometry.x);
    uint v[3] = uint[3](first + indexWords[k], first + indexWords[k + 1u], first + indexWords[k + 2u]);
    vec3 w = vec3(1.0 - hit.bary.x - hit.bary.y, hit.bary.x, hit.bary.y);
    vec3 n = vec3(0.0), colour = vec3(0.0);
    vec2 tc = vec2(0.0);
    for (int c = 0; c < 3; ++c) {
        n += w[c] * vec3(dxrVertexWord(skinned, v[c], 3u), dxrVertexWord(skinned, v[c], 4u), dxrVertexWord(skinned, v[c], 5u));
        tc += w[c] * vec2(dxrVertexWord(skinned, v[c], 6u), dxrVertexWord(skinned, v[c], 7u));
        colour += w[c] * vec3(dxrVertexWord(skinned, v[c], 9u), dxrVertexWord(skinned, v[c], 10u), dxrVertexWord(skinned, v[c], 11u));
    }
    // Object to world: the static record's rows, the moving instance's, none for skinned.
    mat3x4 rows = moving ? rqObjectToWorld(hit)
                         : mat3x4(transformRows[record * 3u], transformRows[record * 3u + 1u], transformRows[record * 3u + 2u]);
    vec3 N = skinned ? n : vec4(n, 0.0) * rows;
    N = length(N) > 0.0 ? normalize(N) : -d;
    if (dot(N, d) > 0.0) N = -N;
    vec3 P = o + d * hit.t;

    uint fl = uint(m.flags);
    vec3 albedo = m.base.rgb;
    if ((fl & F_PIGMENT) != 0u && !skinned) albedo *= colour;
    if ((fl & F_TEX) != 0u) {
        float scale = m.emissive.w > 0.0 ? m.emissive.w : 1.0;
        vec2 uv = (fl & F_WORLDUV) != 0u ? P.xz * m.emissive.w : tc * scale;
        vec4 t = textureLod(SceneTextures, rqTextureLayer(uint(m.texture), uv), clamp(log2(1.0 + hit.t), 0.0, 8.0));
        albedo *= t.rgb;  // alpha is roughness or lamp glow on some textures, never cover here
    }
    vec3 emissive = m.emissive.rgb * ((fl & F_EMTEX) != 0u ? dxr.surface.z : 1.0);
    if ((fl & F_UNLIT) != 0u) return albedo + m.emissive.rgb;

    // Lit by the sun without a shadow ray of its own: in a reflection, blurred by roughness,
    // the shadows of what is reflected are not worth a second ray per pixel. What a metal
    // has instead of the diffuse light is the sky it mirrors (without it chrome is black).
    float nl = saturate(dot(N, dxr.sun.xyz));
    float metal = m.metalRough.x;
    vec3 col = albedo * (1.0 - metal) * (dxr.sunColor.rgb * dxr.sun.w * nl / PI + dxrSky(N)) +
               albedo * metal * dxrSky(reflect(d, N)) + emissive;
    // Haze along the reflected path.
    float f = 1.0 - exp(-hit.t * dxr.fog.x);
    return mix(col, dxrSky(normalize(vec3(d.x, 0.05, d.z))), f);
}

// The mirror reflection of the view ray: its colour times the weight in rgb, the weight in a
// (0 where it hits nothing, on sky pixels and on surfaces too rough to show it).
void CSTrace() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (any(greaterThanEqual(p, imageSize(Reflection)))) return;
    vec4 outv = vec4(0.0);
    float z = dxrDepth(p);
    vec4 nr = texelFetch(NormalRough, p, 0);
    if (z > 0.0 && nr.w <= 0.7) {
        vec2 uv = (vec2(p) + 0.5) / dxr.size.xy;
        vec3 P = dxrWorld(uv, z);
        vec3 V = normalize(P - dxr.eye.xyz);
        vec3 N = normalize(nr.xyz);
        vec3 R = reflect(V, N);
        float dist = distance(P, dxr.eye.xyz);
        vec3 O = P + N * (0.02 + 0.0015 * dist);
        RqHit hit;
        bool moving;
        const float reach = 2000.0;
        if (dxrClosest(O, R, reach, 2u, hit, moving)) {
            float a = saturate((reach - hit.t) / (0.1 * reach));
            outv = vec4(dxrShade(hit, moving, O, R) * a, a);
        }
    }
    imageStore(Reflection, p, outv);
}
#endif

#ifdef ENTRY_CSSkin
layout(local_size_x = 64) in;
// Root constants: source first vertex, output first vertex, count, bone offset.
#define skinArgs(i) rqRootConstant(uint(i))
layout(std430, binding = DXR_SKIN_SOURCE) readonly buffer SkinSource { uint sourceWords[]; };  // t0
layout(std430, binding = DXR_SKIN_BONES) readonly buffer SkinBones { vec4 boneRows[]; };  // t1
layout(std430, binding = DXR_SKIN_OUTPUT) writeonly buffer SkinOutput { uint outputWords[]; };  // u0

mat4 skinRowsToMat(vec4 r0, vec4 r1, vec4 r2) { return transpose(mat4(r0, r1, r2, vec4(0.0, 0.0, 0.0, 1.0))); }

// One vertex blended by its four bones as the vertex shader blends it, into world space.
void CSSkin() {
    uint i = RQ_THREAD_ID;
    if (i >= skinArgs(2)) return;
    uint s = (skinArgs(0) + i) * 13u, o = (skinArgs(1) + i) * 13u;
    vec3 p = uintBitsToFloat(uvec3(sourceWords[s], sourceWords[s + 1u], sourceWords[s + 2u]));
    vec3 n = uintBitsToFloat(uvec3(sourceWords[s + 3u], sourceWords[s + 4u], sourceWords[s + 5u]));
    uint joints = sourceWords[s + 8u];
    vec4 w = uintBitsToFloat(uvec4(sourceWords[s + 9u], sourceWords[s + 10u], sourceWords[s + 11u], sourceWords[s + 12u]));
    mat4 skin = mat4(0.0);
    uint bones = uint(boneRows.length()) / 3u;
    for (int k = 0; k < 4; ++k) {
        uint b = skinArgs(3) + ((joints >> (8 * k)) & 255u);
        if (b >= bones) continue;
        skin += skinRowsToMat(boneRows[b * 3u], boneRows[b * 3u + 1u], boneRows[b * 3u + 2u]) * w[k];
    }
    vec4 pos = skin * vec4(p, 1.0);
    vec3 nrm = mat3(skin) * n;
    outputWords[o] = floatBitsToUint(pos.x);
    outputWords[o + 1u] = floatBitsToUint(pos.y);
    outputWords[o + 2u] = floatBitsToUint(pos.z);
    outputWords[o + 3u] = floatBitsToUint(nrm.x);
    outputWords[o + 4u] = floatBitsToUint(nrm.y);
    outputWords[o + 5u] = floatBitsToUint(nrm.z);
    for (uint k = 6u; k < 13u; ++k) outputWords[o + k] = sourceWords[s + k];
}
#endif
#endif
