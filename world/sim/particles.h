// The race's particle pool and its tumbling crash debris. Both lists live in the race record;
// the emitters and the step that moves them are race members (particles.cpp).
#pragma once
#include <cstdint>

#include "app/math.h"

enum ParticleKind : int32_t {
    kParticleSprite = 0,
    kParticleFire = 1,
    kParticleSmoke = 2,
    kParticleNitroFlame = 3,
    kParticleFrostMist = 4,
    kParticleIceGlint = 5,
    kParticleSpark = 6,
};

inline constexpr int kParticleCap = 3200;
inline constexpr int kDebrisCap = 64;  // crash-burst pieces, dead ones included

struct Particle {
    Vec3 position, velocity;
    float life = 0;     // seconds left; dead at 0 or below
    float maxLife = 0;  // life at birth
    float size = 0;     // at birth
    float growth = 0;   // added to the size over the whole life
    float gravity = 0;  // downward acceleration; negative rises
    float drag = 0;     // velocity decay rate per second
    float alpha = 0;    // opacity at full strength; a spark's glow
    Vec3 colour;        // linear, may exceed 1
    bool additive = false;
    float rotation = 0;  // sprite rotation; a spark's random seed in [0, 1)
    int32_t kind = kParticleSprite;
    float floor = 0.05f;  // height at which it bounces
    int32_t split = 0;    // sparks: 0 never splits, 1 will split, 2 has split
};

struct Debris {
    Vec3 position, velocity;
    Vec3 spin;  // angular velocity, axis times rate
    Quat orientation;
    float life = 0;  // 0 or below: no longer moved or drawn
    Vec3 colour;
};
