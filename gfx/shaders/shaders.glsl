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
layout(binding = 7) uniform sampler2D RTAO;
layout(binding = 8) uniform sampler2D GDepth;
layout(binding = 9) uniform sampler2D GNorm;
layout(binding = 10) uniform sampler2D GSpec;
layout(binding = 11) uniform sampler2D SceneMip;
layout(binding = 12) uniform sampler2D DxrRefl;
layout(binding = 13) uniform sampler2D CloudTex;
#endif

// ---- Shared helpers ----

// smoothstep whose edges may come in either order (GLSL leaves edge0 >= edge1 undefined).
float smoothstepAny(float e0, float e1, float x) {
    float t = clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

vec3 toLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }

// ---- Stage interfaces (explicit locations, matched across separable programs) ----

#ifdef STAGE_VERTEX
#define VARYING out
#else
#define VARYING in
#endif

// VSOut: VSMain -> PSMain, PSShadow, PSPre.
#if defined(ENTRY_VSMain) || defined(ENTRY_PSMain) || defined(ENTRY_PSShadow) || defined(ENTRY_PSPre)
layout(location = 0) VARYING vec3 vsWp;
layout(location = 1) VARYING vec3 vsN;
layout(location = 2) VARYING vec2 vsUv;
layout(location = 3) VARYING vec4 vsCol;
layout(location = 4) VARYING float vsVz;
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
layout(location = 4) VARYING vec3 pKas;  // kind, age, rotation
#endif

// VSUI -> PSUI, PSUIImg.
#if defined(ENTRY_VSUI) || defined(ENTRY_PSUI) || defined(ENTRY_PSUIImg)
layout(location = 0) VARYING vec2 uiUv;
layout(location = 1) VARYING vec4 uiCol;
#endif

// ---- Vertex entry points ----

#ifdef ENTRY_VSMain
layout(location = 0) in vec3 p;   // POSITION
layout(location = 1) in vec3 n;   // NORMAL
layout(location = 2) in vec2 uv;  // TEXCOORD0
layout(location = 3) in uvec4 j;  // BLENDINDICES
layout(location = 4) in vec4 w;   // BLENDWEIGHT
#define iid gl_InstanceID

mat4 rowsToMat(vec4 r0, vec4 r1, vec4 r2) {
    return transpose(mat4(r0, r1, r2, vec4(0.0, 0.0, 0.0, 1.0)));
}

void VSMain() {
    vec4 pos = vec4(p, 1.0);
    vec3 nrm = n;
    vec4 col = vec4(1.0);
    if ((flags.x & F_SKIN) != 0u) {
        mat4 skin = mat4(0.0);
        for (int k = 0; k < 4; ++k) {
            Row3 b = Bones[flags.y + j[k]];
            skin += rowsToMat(b.r0, b.r1, b.r2) * w[k];
        }
        pos = skin * pos;
        nrm = mat3(skin) * nrm;
    } else if ((flags.x & F_PIGMENT) != 0u) {
        col = vec4(w.rgb, 1.0);
    }
    mat4 M = world;
    if ((flags.x & F_INST) != 0u) {
        Inst inst = Insts[flags.z + uint(iid)];
        M = rowsToMat(inst.r0, inst.r1, inst.r2);
        col *= inst.color;
    }
    vec4 wp = M * pos;
    vsWp = wp.xyz;
    vsN = normalize(mat3(M) * nrm);
    vsUv = (flags.x & F_WORLDUV) != 0u ? wp.xz * emis.w : uv * (emis.w > 0.0 ? emis.w : 1.0);
    vsCol = col;
    vsVz = (view * wp).z;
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
    vec3 right = vec3(view[0][0], view[1][0], view[2][0]);
    vec3 up = vec3(view[0][1], view[1][1], view[2][1]);
    float aspect = q.extra.z;
    vec2 s = vec2(aspect >= 0.0 ? 1.0 + aspect : 1.0, aspect < 0.0 ? -aspect : 1.0) * q.posSize.w;
    vec3 wp = q.posSize.xyz + right * c.x * s.x + up * c.y * s.y;
    pUv = c;
    pCol = q.col;
    pAdd = q.extra.x;
    pWp = wp;
    pKas = vec3(floor(q.extra.w), fract(q.extra.w), q.extra.y);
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
#if defined(ENTRY_PSPre)
layout(location = 0) out vec4 outN;  // SV_Target0 n
layout(location = 1) out vec4 outS;  // SV_Target1 s
#elif defined(ENTRY_PSRT)
layout(location = 0) out vec2 outColor;
#elif defined(ENTRY_PSShadow)
#else
layout(location = 0) out vec4 outColor;
#endif
#endif

// Albedo of a mesh draw: material colour, vertex or instance colour, texture.
#if defined(ENTRY_PSMain) || defined(ENTRY_PSShadow) || defined(ENTRY_PSPre)
vec4 albedo() {
    vec4 a = base * vsCol;
    if ((flags.x & F_TEX) != 0u) a *= texture(BaseTex, vsUv);
    return a;
}
#endif

#ifdef ENTRY_PSMain
void PSMain() {
    vec4 a = albedo();
    if ((flags.x & F_UNLIT) != 0u) {
        outColor = vec4(a.rgb + emis.rgb, a.a);
        return;
    }
    vec3 nrm = normalize(vsN);
    float lit = max(dot(nrm, normalize(sunDir.xyz)), 0.0);
    vec3 c = a.rgb * (sunColor.rgb * sunDir.w * lit + sh[0].rgb) + emis.rgb;
    outColor = vec4(c, a.a);
}
#endif

#ifdef ENTRY_PSShadow
void PSShadow() {
    if (albedo().a < 0.5) discard;
}
#endif

#ifdef ENTRY_PSSky
void PSSky() {
    vec4 ndc = vec4(fsUv.x * 2.0 - 1.0, 1.0 - fsUv.y * 2.0, 0.0, 1.0);
    vec4 far = invViewProj * ndc;
    vec3 dir = normalize(far.xyz / far.w - camPos.xyz);
    vec2 e = vec2(atan(dir.x, -dir.z) / 6.28318530718 + 0.5 + fog.z / 6.28318530718,
                  acos(clamp(dir.y, -1.0, 1.0)) / 3.14159265359);
    vec4 clouds = texture(CloudTex, fsUv);
    vec3 sky = textureLod(Hdri, e, 0.0).rgb * fog.y;
    outColor = vec4(sky * clouds.a + clouds.rgb, 1.0);
}
#endif

#ifdef ENTRY_PSCloud
void PSCloud() {
    outColor = vec4(0.0, 0.0, 0.0, 1.0);
}
#endif

#ifdef ENTRY_PSFxaa
void PSFxaa() {
    outColor = vec4(texture(Src, fsUv).rgb, 1.0);
}
#endif

#ifdef ENTRY_PSPart
void PSPart() {
    float r = length(pUv);
    float a = pCol.a * smoothstepAny(1.0, 0.6, r);
    outColor = pAdd > 0.5 ? vec4(pCol.rgb * a, 0.0) : vec4(pCol.rgb * a, a);
}
#endif

#if defined(ENTRY_PSDown) || defined(ENTRY_PSUp)
// Mean of four taps one texel (t) diagonally around the pixel.
vec3 box4(vec2 t) {
    return 0.25 * (texture(Src, fsUv + vec2(-t.x, -t.y)).rgb + texture(Src, fsUv + vec2(t.x, -t.y)).rgb +
                   texture(Src, fsUv + vec2(-t.x, t.y)).rgb + texture(Src, fsUv + vec2(t.x, t.y)).rgb);
}
#endif

#ifdef ENTRY_PSDown
void PSDown() {
    vec3 c = box4(postA.xy);
    if (postA.z > 0.0) c *= max(dot(c, vec3(0.2126, 0.7152, 0.0722)) - postA.z, 0.0) /
                            max(dot(c, vec3(0.2126, 0.7152, 0.0722)), 1e-4);
    outColor = vec4(c * postA.w, 1.0);
}
#endif

#ifdef ENTRY_PSUp
void PSUp() {
    outColor = vec4(box4(postA.xy) * postA.w, 1.0);
}
#endif

#ifdef ENTRY_PSTone
void PSTone() {
    vec3 c = texture(Src, fsUv).rgb + texture(Src2, fsUv).rgb * postB.w;
    c *= postB.x;
    c = c / (1.0 + c);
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
    vec4 a = albedo();
    outN = vec4(normalize(vsN), pbr.y);
    float weight = ((flags.x & F_UNLIT) != 0u || a.a < 0.99) ? 0.0 : 1.0;
    outS = vec4(vec3(weight), (flags.x & F_MOVING) != 0u ? 0.25 : 1.0);
}
#endif

#ifdef ENTRY_PSRT
void PSRT() {
    outColor = vec2(1.0, 1.0);
}
#endif

#ifdef ENTRY_PSRTBlur
void PSRTBlur() {
    outColor = vec4(texture(RTAO, fsUv).rg, 0.0, 1.0);
}
#endif

#ifdef ENTRY_PSSSR
void PSSSR() {
    outColor = texture(Src, fsUv);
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
