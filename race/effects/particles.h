// The race's particle pool and its tumbling crash debris. Both lists live in the race record;
// the emitters and the step that moves them are race members (particles.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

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

// The pool in birth order, oldest first, with the reads of a vector. Dropping the oldest moves
// a start mark instead of the rest of the pool; the dropped slots are reused when the storage
// would otherwise grow, so a full pool that keeps making room costs no copy per drop.
struct ParticlePool {
    std::vector<Particle> slots;  // the live particles are slots[first, end)
    size_t first = 0;

    size_t size() const { return slots.size() - first; }
    bool empty() const { return slots.size() == first; }
    Particle* begin() { return slots.data() + first; }
    Particle* end() { return slots.data() + slots.size(); }
    const Particle* begin() const { return slots.data() + first; }
    const Particle* end() const { return slots.data() + slots.size(); }
    Particle& operator[](size_t i) { return slots[first + i]; }
    const Particle& operator[](size_t i) const { return slots[first + i]; }
    Particle& front() { return slots[first]; }
    Particle& back() { return slots.back(); }
    const Particle& front() const { return slots[first]; }
    const Particle& back() const { return slots.back(); }

    void clear() {
        slots.clear();
        first = 0;
    }
    void push_back(const Particle& p) {
        // Slide down over the dropped slots rather than grow past them: each particle slid
        // was paid for by a drop, so pushes stay constant time.
        if (slots.size() == slots.capacity() && first >= size()) compact();
        slots.push_back(p);
    }
    void dropOldest(size_t n) {
        first += n < size() ? n : size();
        if (empty()) clear();
    }
    void keepFirst(size_t n) { slots.resize(first + n); }  // drops the newest beyond n
    void resize(size_t n) {
        compact();
        slots.resize(n);
    }
    void assign(size_t n, const Particle& p) {
        slots.assign(n, p);
        first = 0;
    }
    void compact() {
        if (first == 0) return;
        slots.erase(slots.begin(), slots.begin() + static_cast<std::ptrdiff_t>(first));
        first = 0;
    }
};
