/*
 * Spawns the race's sprites, sparks and crash pieces, moves them and packs the particle pool for
 * drawing. The emitters append to one shared pool in birth order. The step ages, moves and bounces
 * what is there, closes the gaps left by the dead and then adds the sparks born from splits. Crash
 * pieces have a list of their own, moved at the end of the same step. The packing only reads the
 * pool.
 */
#include <algorithm>
#include <cmath>

#include "app/lanes.h"
#include "app/random.h"
#include "race/race.h"
#include "race/track_query.h"

namespace {
// The oldest 200 make room when the pool is full.
void makeRoom(ParticlePool& pool) {
    // Called before a push: a pool of 3200 falls to 3000, so after the push at hand the next 199
    // need no drop.
    if (pool.size() >= static_cast<size_t>(kParticleCap)) pool.dropOldest(200);
}

// exp(-drag dt) for the few drag values the emitters use, worked out once per step each:
// the same factor every particle of that drag would get from its own exp.
struct DragFactors {
    static constexpr int kSlots = 12;
    float dt = 0;
    float drags[kSlots];
    float factors[kSlots];
    int count = 0;
    int last = -1;

    // Runs of particles with equal drag hit the last slot and skip the search. Set dt before the
    // first call and leave it, because stored factors are not worked out again when it changes.
    float of(float drag) {
        if (last >= 0 && drags[last] == drag) return factors[last];
        for (int k = 0; k < count; ++k)
            if (drags[k] == drag) {
                last = k;
                return factors[k];
            }
        const float f = std::exp(-drag * dt);
        // A drag that is not a number never equals itself, so storing it would use up a slot no
        // lookup could match. Once the slots are full, further values are worked out on each call.
        if (count < kSlots && drag == drag) {
            drags[count] = drag;
            factors[count] = f;
            last = count++;
        }
        return f;
    }
};
}  // namespace

namespace {
// A particle as the emitters make it; the rotation is the one draw it takes.
Particle makeParticle(int32_t kind, const Vec3& position, const Vec3& velocity, float life, float size,
                      float growth, const Vec3& colour, float gravity, float drag, bool additive, float alpha) {
    Particle p;
    p.position = position;
    p.velocity = velocity;
    p.life = p.maxLife = life;
    p.size = size;
    p.growth = growth;
    p.gravity = gravity;
    p.drag = drag;
    p.alpha = alpha;
    p.colour = colour;
    p.additive = additive;
    p.rotation = kTwoPi * randf();
    p.kind = kind;
    p.floor = 0.05f;
    p.split = 0;
    return p;
}
}  // namespace

void Race::emitParticle(const Vec3& position, const Vec3& velocity, float life, float size, const Vec3& colour,
                        float gravity, float growth, float drag, bool additive, float alpha) {
    makeRoom(particles);
    particles.push_back(
        makeParticle(kParticleSprite, position, velocity, life, size, growth, colour, gravity, drag, additive, alpha));
}

void Race::emitParticleAt(int32_t kind, const Vec3& position, const Vec3& velocity, float life, float size,
                          float growth, const Vec3& colour, float lift, float drag, float alpha) {
    // A lift is gravity with its sign turned: a lift of 2 is stored as gravity -2 and speeds the
    // particle upwards.
    particles.push_back(makeParticle(kind, position, velocity, life, size, growth, colour, -lift, drag, false, alpha));
}

void Race::emitDebris(const Vec3& position, const Vec3& velocity, float life, float size, float splitChance) {
    // Unlike makeRoom, a full pool here turns the new spark away and keeps the old particles.
    if (particles.size() >= static_cast<size_t>(kParticleCap)) return;
    Particle p;
    p.position = position;
    p.velocity = velocity;
    p.life = p.maxLife = life;
    p.size = size;
    p.growth = 0;
    p.gravity = 9.8f;
    p.drag = 0.35f;
    p.alpha = 0.55f + 0.45f * randf();
    p.colour = {0, 0, 0};  // sparks are coloured by age when drawn
    p.additive = true;
    p.rotation = randf();
    p.kind = kParticleSpark;
    p.floor = 0.03f;
    p.split = splitChance > randf() ? 1 : 0;
    particles.push_back(p);
}

void Race::crashBurst(const Vec3& P, float v, const Vec3& C, const Vec3& F) {
    float h = std::atan2(F.x, F.z);
    // The number of sparks follows speed between two limits: v = 10 gives 24, v = 30 gives 48, and
    // 50 or more gives 80.
    int n = 1.6f * v < 24 ? 24 : static_cast<int>(std::min(1.6f * v, 80.0f));
    for (int i = 0; i < n; ++i) {
        float d[10];
        for (int k = 1; k <= 9; ++k) d[k] = randf();
        // One draw picks the side and the other how far this spark may stray, from 0.12 to 0.6
        // radians, so the fan is densest straight ahead.
        float yaw = h + (d[2] - 0.5f) * (0.24f + 0.96f * d[1]);
        float e = d[4] * (0.114f + 0.266f * d[3]);
        float s = (0.4f + 0.65f * d[6]) * v + 5 * d[5] + 2;
        float size = 0.011f + 0.011f * d[7];
        float life = 0.35f + 0.65f * d[8];
        float o = 0.9f * d[9] - 0.45f;
        Vec3 vel = Vec3{std::sin(yaw) * std::cos(e), std::sin(e), std::cos(yaw) * std::cos(e)} * s;
        emitDebris({P.x - o * F.z, 0.06f, P.z + o * F.x}, vel, life, size, 0.2f);
    }
    for (int i = 0; i < 18; ++i) {
        float d[6];
        for (int k = 1; k <= 5; ++k) d[k] = randf();
        float a = kTwoPi * d[1];
        float e = 0.15f + 1.05f * d[2];
        float s = 3 + 7 * d[3];
        Vec3 vel = Vec3{std::cos(a) * std::cos(e), std::sin(e), std::sin(a) * std::cos(e)} * s + F * (0.3f * v);
        emitDebris({P.x, 0.06f, P.z}, vel, 0.12f + 0.23f * d[5], 0.009f + 0.007f * d[4], 0.35f);
    }
    const Vec3 colours[3] = {{0.05f, 0.05f, 0.055f}, C, {0.55f, 0.56f, 0.58f}};
    for (int i = 0; i < 10; ++i) {
        float d[9];
        for (int k = 1; k <= 8; ++k) d[k] = randf();
        // The draws are already taken, so the random sequence moves on equally whether or not the
        // piece is kept. Dead pieces still count towards the cap.
        if (debris.size() >= static_cast<size_t>(kDebrisCap)) continue;
        float G = (0.5f + 0.35f * d[1]) * v;
        Debris piece;
        piece.velocity = {G * F.x + 8 * d[4] - 4, G * F.y + 1.5f + 3.5f * d[3], G * F.z + 8 * d[2] - 4};
        piece.spin = {28 * d[5] - 14, 28 * d[6] - 14, 28 * d[7] - 14};
        piece.life = 0.6f + 0.6f * d[8];
        piece.position = P + Vec3{0, 0.5f, 0};
        piece.colour = colours[i % 3];
        debris.push_back(piece);
    }
    for (int i = 0; i < 7; ++i) {
        float d[9];
        for (int k = 1; k <= 7; ++k) d[k] = randf();
        // These puffs go straight into the pool rather than through emitParticle, so room has to
        // be made here.
        makeRoom(particles);
        Vec3 vel{3 * d[5] - 1.5f + 0.2f * v * F.x, 0.3f + 0.7f * d[4] + 0.2f * v * F.y, 3 * d[3] - 1.5f + 0.2f * v * F.z};
        Vec3 pos{P.x + d[7] - 0.5f, 0.21f, P.z + d[6] - 0.5f};
        Particle p = makeParticle(kParticleSprite, pos, vel, 1 + 0.6f * d[2], 1.2f + 0.8f * d[1], 4,
                                  {0.36f, 0.35f, 0.33f}, 0, 2, false, 0.22f);
        particles.push_back(p);
    }
}

void Race::emitSpeedDust(float dt) {
    for (Rider* r : riders) {
        if (r->crashed || r->eliminated || r->airborne || !r->rig.visible || !r->rig.rig) continue;
        float v = r->speed;
        if (v < 12) continue;
        Vec3 R = r->rig.translations[r->rig.rig->rootPivot];
        if ((R - camera.eye).lengthSq() > 4900) continue;
        float theta = trackAt(raceToCentre(r->s)).heading + r->yaw;
        float st = std::sin(theta), ct = std::cos(theta);
        Vec3 back{st, 0, ct};
        // The draw turns the fraction into a chance: at dt = 1/60 and v = 40 the product is 0.6,
        // so about 60 steps in 100 make one puff. The average rate per second thus does not depend
        // on the step length.
        int count = static_cast<int>(dt * v * 0.9f + randf());
        for (int i = 0; i < count; ++i) {
            float d[7];
            for (int k = 1; k <= 6; ++k) d[k] = randf();
            Vec3 vel{ct * (3 * d[3] - 1.5f) + 0.12f * v * st, 0.8f + 1.8f * d[4], -st * (3 * d[5] - 1.5f) + 0.12f * v * ct};
            Vec3 pos = R + back * 1.15f + Vec3{0.4f * d[6] - 0.2f, 0.25f, 0};
            emitParticle(pos, vel, 0.35f + 0.35f * d[2], 0.5f + 0.4f * d[1], {0.7f, 0.72f, 0.76f}, 2, 2.4f, 2.2f, false,
                         0.28f);
        }
    }
}

void Race::stepParticles(float dt) {
    // Children wait here because a push during the loop could move the storage and leave pool
    // dangling.
    std::vector<Particle> children;
    DragFactors drag;
    drag.dt = dt;
    // One pass moves the particles and closes up over the dead ones, keeping the order; the
    // children join behind the survivors. A particle is moved to its new slot before it is
    // stepped there, so nothing is read back right after being written in parts (which
    // stalls the processor far longer than the step itself).
    const size_t n = particles.size();
    Particle* pool = particles.begin();
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        const Particle& from = pool[i];
        if (from.life > 0) {
            // life -= dt; velocity.y -= gravity dt; velocity *= the drag factor; position +=
            // velocity dt: velocity and life side by side, then the position (whose fourth
            // lane is thrown away by the velocity stored over it).
            static_assert(offsetof(Particle, velocity) == offsetof(Particle, position) + 12);
            static_assert(offsetof(Particle, life) == offsetof(Particle, velocity) + 12);
            const float f = drag.of(from.drag);
            // Both loads come before any store, since from and p are the same particle until an
            // earlier one has died.
            Lanes4 v = load4(&from.velocity.x) - Lanes4{0, from.gravity * dt, 0, dt};
            // The fourth lane is life, so its factor is 1: drag must not shorten it.
            v = v * Lanes4{f, f, f, 1};
            const Lanes4 position = load4(&from.position.x) + v * dt;
            if (kept != i) pool[kept] = from;
            Particle& p = pool[kept];
            // The position must be stored first, as its fourth lane lands on velocity.x. The
            // fourth lane of the velocity then puts the new life in place.
            store4(&p.position.x, position);
            store4(&p.velocity.x, v);
            if (p.kind == kParticleSpark) {
                if (p.position.y < p.floor) {
                    p.position.y = p.floor;
                    // A fall faster than 0.6 rebounds with 15 to 45 percent of its speed, so -4
                    // becomes 0.6 to 1.8. A slower one stops bouncing and slides.
                    p.velocity.y = p.velocity.y < -0.6f ? -p.velocity.y * randRange(0.15f, 0.45f) : 0.0f;
                    float scale = randRange(0.55f, 0.85f);
                    float turn = randRange(-0.25f, 0.25f);
                    float x = p.velocity.x * scale, z = p.velocity.z * scale;
                    p.velocity.x = x * std::cos(turn) - z * std::sin(turn);
                    p.velocity.z = z * std::cos(turn) + x * std::sin(turn);
                    // Gravity pulls a resting spark under the floor again each step, and it pays
                    // this each time, so 17 contacts use up even a full life.
                    p.life -= 0.06f * p.maxLife;
                }
                // The threshold is drawn anew each step: with maxLife 1 a spark cannot split while
                // 0.6 or more is left, and is certain to below 0.35. One whose life has just run
                // out still splits here.
                if (p.split == 1 && p.life < randRange(0.35f, 0.6f) * p.maxLife) {
                    p.split = 2;
                    p.life = 0;
                    int count = 3 + static_cast<int>(4 * randf());
                    for (int c = 0; c < count; ++c) {
                        // n is the count before this step, dead ones included, so children cannot
                        // carry a pool that began within the cap past it.
                        if (n + children.size() >= static_cast<size_t>(kParticleCap)) break;
                        float az = randRange(0, kTwoPi);
                        float el = randRange(-0.6f, 1);
                        float s = randRange(2, 5);
                        Particle child = p;
                        child.velocity = p.velocity * 0.5f +
                                         Vec3{std::cos(az) * std::cos(el), std::sin(el), std::sin(az) * std::cos(el)} * s;
                        child.life = child.maxLife = randRange(0.07f, 0.16f);
                        child.size = p.size * 0.7f;
                        child.alpha = p.alpha * 0.9f;
                        child.split = 0;
                        children.push_back(child);
                    }
                }
            } else if (p.position.y < 0.05f) {
                p.position.y = 0.05f;
                p.velocity.y *= -0.35f;
                p.velocity.x *= 0.6f;
                p.velocity.z *= 0.6f;
            }
            // If kept stays put, the next survivor is written over this slot, which is how the
            // dead disappear.
            if (!(p.life <= 0)) ++kept;
        } else if (!(from.life <= 0)) {
            if (kept != i) pool[kept] = from;  // not a number: kept as it is
            ++kept;
        }
    }
    // The stale tail has to go before the children are added, or they would land behind it.
    particles.keepFirst(kept);
    for (const Particle& c : children) particles.push_back(c);

    for (Debris& d : debris) {
        if (!(d.life > 0)) continue;
        d.life -= dt;
        d.velocity.y -= 20 * dt;
        d.position = d.position + d.velocity * dt;
        if (d.position.y < 0.04f) {
            d.position.y = 0.04f;
            d.velocity = {d.velocity.x * 0.6f, d.velocity.y * -0.4f, d.velocity.z * 0.6f};
            d.spin = d.spin * 0.6f;
        }
        float r = d.spin.length();
        // The axis is spin divided by its length, so a spin near zero is left out. The result is
        // scaled back to unit length because rounding would make it drift over many steps.
        if (r > 1e-4f) {
            Quat q = Quat::fromAxisAngle(d.spin * (1 / r), r * dt).mul(d.orientation);
            float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
            d.orientation = len > 0 ? Quat{q.x / len, q.y / len, q.z / len, q.w / len} : Quat{};
        }
    }
}

void Race::pushParticleInstances(std::vector<Part>& parts, size_t maxCount) const {
    // Loading the colour as four lanes reads one float past it; this keeps that read inside the
    // particle.
    static_assert(offsetof(Particle, colour) % 4 == 0 && sizeof(Particle) >= offsetof(Particle, colour) + 16);
    // When maxCount is the smaller, the oldest particles are packed and the newest left out.
    const size_t n = std::min(maxCount, particles.size());
    parts.reserve(parts.size() + n);
    const Particle* pool = particles.begin();
    for (size_t i = 0; i < n; ++i) {
        const Particle& p = pool[i];
        float f = std::max(p.maxLife > 0 ? p.life / p.maxLife : 0.0f, 0.0f);
        float g = 1 - f;
        // Kind and age share one float, with the kind as its whole part, so age must stay below 1:
        // fire at the end of its life gives 1.99 and is not taken for smoke at 2.
        float age = std::min(g, 0.99f);
        // The position and the colour (or a spark's streak) come as four lanes whose last
        // lane is replaced.
        Lanes4 posSize = load4(&p.position.x);
        Lanes4 col;
        Lanes4 extra;
        if (p.kind == kParticleSpark) {
            posSize[3] = p.size;
            col = load4(&p.velocity.x) / 45;
            col[3] = p.alpha;
            extra = Lanes4{1, p.rotation, 1, 6 + age};
        } else {
            float s = p.size + g * p.growth;
            float a;
            if (p.kind == kParticleSmoke || p.kind == kParticleFrostMist)
                a = std::min(5 * g, 1.0f) * std::min(1.4f * f, 1.0f) * p.alpha;
            else if (p.kind == kParticleFire || p.kind == kParticleNitroFlame || p.kind == kParticleIceGlint)
                a = std::min(3 * f, 1.0f) * std::min(8 * g + 0.7f, 1.0f) * p.alpha;
            else
                a = std::min(1.6f * f, 1.0f) * p.alpha;
            if (p.kind == kParticleSprite) s *= 0.2f;
            posSize[3] = s;
            col = load4(&p.colour.x);
            col[3] = a;
            extra = Lanes4{p.additive ? 1.0f : 0.0f, p.rotation, 1,
                           p.kind == kParticleSprite ? 0.0f : static_cast<float>(p.kind) + age};
        }
        Part out;
        store4(&out.posSize.x, posSize);
        store4(&out.col.x, col);
        store4(&out.extra.x, extra);
        parts.push_back(out);
    }
}
