// The records the CPU shares with the embedded shader source: four constant blocks (std140,
// every member a vec4, mat4, uvec4 or an array of them, so the packing is the same on every
// driver) and three storage-buffer records. A test checks every offset against the driver.
#pragma once
#include <cstddef>
#include <cstdint>

#include "app/math.h"

// Material flag bits (Draw.flags.x).
enum : uint32_t {
    F_SKIN = 1u,
    F_INST = 2u,
    F_TEX = 4u,
    F_WORLDUV = 8u,
    F_GRASS = 16u,
    F_UNLIT = 32u,
    F_ROAD = 64u,
    F_EMTEX = 128u,
    F_PIGMENT = 256u,
    F_SWAY = 512u,
    F_FAN = 1024u,
    F_PULSE = 2048u,
    F_TREE = 4096u,
    F_LEATHER = 8192u,
    F_LEAF = 16384u,  // CPU side only
    F_OIL = 32768u,
    F_SNOW = 65536u,
    F_ICE = 131072u,
    F_TWINKLE = 262144u,
    F_NEEDLE = 524288u,
    F_BOUGH = 1048576u,
    F_TRACK = 2097152u,
    F_CANDY = 4194304u,
    F_PIT = 8388608u,
    F_LAKE = 16777216u,
    F_MOVING = 33554432u,
    F_CARD = 67108864u,   // a far card in place of a model (Gfx::addCard)
    F_FADE = 134217728u,  // passing between mesh and card: the instance colour's alpha is its share
};

// The surfaces that the pixel shading works out in code of their own (noise, patterns, cuts).
// Software GL runs that code for every pixel whatever the flags say: the shading has a copy
// without it for the items that have none of them.
inline constexpr uint32_t kProceduralSurfaces = F_GRASS | F_ROAD | F_SWAY | F_TREE | F_LEATHER | F_OIL | F_SNOW |
                                                F_ICE | F_TWINKLE | F_NEEDLE | F_TRACK | F_CANDY | F_LAKE;

struct UVec4 {
    uint32_t x = 0, y = 0, z = 0, w = 0;
};

// Uniform block 0, once per frame.
struct FrameConstants {
    Mat4 viewProj;
    Mat4 view;
    Mat4 invViewProj;
    Mat4 shadowVP[4];
    Vec4 splits;
    Vec4 camPos;
    Vec4 sunDir;
    Vec4 sunColor;
    Vec4 sh[9];
    Vec4 fog;
    Vec4 cloud;
    Vec4 cloud2;
    Vec4 screen;
    Vec4 misc;
    Vec4 shadowTexel;
    Vec4 rtOpt;
    Vec4 lightP[32];
    Vec4 lightC[32];
    Vec4 lightInfo;
    Vec4 dyn;
    Vec4 gapA[8];
    Vec4 gapB[8];
    Mat4 prevViewProj;
};
static_assert(sizeof(FrameConstants) == 2144);

// Uniform block 1, per item drawn.
struct DrawConstants {
    Mat4 world;
    Vec4 base;
    Vec4 pbr;
    Vec4 emis;
    UVec4 flags;  // w: a card's number of views round its model
    // A card's quad: half width, bottom, top, first layer; in a shadow slice the casters' sphere
    // (radius, centre height), the number of its elevations and their first layer.
    Vec4 card;
};
static_assert(sizeof(DrawConstants) == 144);

// Uniform block 2, per geometry pass.
struct PassConstants {
    Mat4 passVP;
    Vec4 passInfo;
};
static_assert(sizeof(PassConstants) == 80);

// Uniform block 3: A: texel w,h, threshold, intensity; B: exposure, vignette, time, bloom.
struct PostConstants {
    Vec4 postA;
    Vec4 postB;
};
static_assert(sizeof(PostConstants) == 32);

// Storage buffer 0 (Bones): the top three rows of a bone matrix.
struct Row3 {
    Vec4 r0, r1, r2;
};
static_assert(sizeof(Row3) == 48);

// Storage buffer 1 (Insts): an instance's 3 x 4 transform and its colour.
struct Inst {
    Vec4 r0, r1, r2;
    Vec4 color;
};
static_assert(sizeof(Inst) == 64);

// Storage buffer 6 (Parts): one particle.
struct Part {
    Vec4 posSize;
    Vec4 col;
    Vec4 extra;
};
static_assert(sizeof(Part) == 48);

// Row k of a column-major matrix, as the Bones buffer holds it.
inline Row3 boneRows(const Mat4& m) {
    return {{m.m[0], m.m[4], m.m[8], m.m[12]}, {m.m[1], m.m[5], m.m[9], m.m[13]}, {m.m[2], m.m[6], m.m[10], m.m[14]}};
}
