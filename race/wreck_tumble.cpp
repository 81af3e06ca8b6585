/*
 * Steps one crashed rider by dt as two bodies: the wreck, whose position is the rig's root
 * translation, and the thrown rider, whose position is the rig's ragdoll position. Each takes
 * gravity, moves, looks up its floor with inGap, bounces and slows, and writes the result straight
 * into the rig's pose. The sliding wreck also emits debris and particles and feeds the crash
 * light. Both share the crash timer, which drives the flailing limbs and, as the last step,
 * decides when respawn takes over.
 */
#include <algorithm>
#include <cmath>

#include "app/random.h"
#include "race/race.h"
#include "race/track_query.h"

namespace {
Quat rotX(float a) { return Quat::fromAxisAngle({1, 0, 0}, a); }
Quat rotY(float a) { return Quat::fromAxisAngle({0, 1, 0}, a); }
Quat rotZ(float a) { return Quat::fromAxisAngle({0, 0, 1}, a); }
}  // namespace

void Race::updateCrashed(Rider* r, float dt) {
    RigState& riderRig = r->rig;
    const RigTemplate* t = riderRig.rig;
    // Without a template there are no pivot indices to write to, so nothing advances, the crash
    // timer included.
    if (!t) return;
    Vec3& p = riderRig.translations[t->rootPivot];
    Vec3& v = r->wreckVel;

    // The wreck: the bike with everything but the thrown body.
    r->crashTimer += dt;
    // Velocity changes before position, so the move already uses this step's gravity.
    v.y -= 20 * dt;
    p = p + v * dt;
    float floor;
    if (p.y >= -0.3f) {
        floor = inGap(p.x, p.z) ? -9.0f : 0.0f;
    } else {
        // Down in the gap, leaving its outline means hitting the side: the horizontal move is
        // undone and the speed reversed at a quarter, so v.x = 8 becomes -2.
        floor = -9;
        if (!inGap(p.x, p.z)) {
            p.x -= v.x * dt;
            p.z -= v.z * dt;
            v.x *= -0.25f;
            v.z *= -0.25f;
        }
    }
    if (p.y <= floor) {
        p.y = 0;
        // A wreck lying on the floor gains only 20 * dt of fall speed per step, about 0.33 at 60
        // steps a second, so the burst marks real impacts only.
        if (v.y < -4) {
            for (int i = 0; i < 10; ++i) {
                float a = randf(), b = randf(), c = randf();
                emitParticle({p.x, floor + 0.3f, p.z}, {6 * a - 3, 0.5f + 1.5f * b, 6 * c - 3}, 1.2f, 2,
                             {0.3f, 0.22f, 0.18f}, 0, 3, 2, false, 0.5f);
            }
        }
        v.y *= -0.25f;
    }
    // The exponential makes damping independent of the step length: one second keeps about 29% of
    // the speed when low and 86% in the air.
    float damp = std::exp((p.y < 0.05f ? -1.25f : -0.15f) * dt);
    v.x *= damp;
    v.z *= damp;
    r->wreckHeading += r->wreckSpin * dt;
    r->wreckSpin *= std::exp(-1.1f * dt);
    riderRig.rotations[t->rootPivot] = rotY(r->wreckHeading);
    // Eases bank towards -1.32 * crashSide, so with side 1 it settles near -1.32 radians, about 76
    // degrees over.
    r->bank -= (1 - std::exp(-7 * dt)) * (1.32f * r->crashSide + r->bank);
    riderRig.rotations[t->tiltPivot] = rotZ(r->bank);
    float h = std::sqrt(v.x * v.x + v.z * v.z);
    r->speed = 0.5f * h;
    r->crashLight = std::max(r->crashLight - 3 * dt, 0.0f);

    // The speed limit also keeps h away from zero, as the code below divides by it.
    if (h > 2.5f && p.y < floor + 0.2f) {
        float a = r->crashSide != 0 ? -r->crashSide : 1.0f;
        // Shifts the contact point 0.32 sideways from the direction of travel: for v = (10, 0, 0)
        // and a = 1 it moves to z + 0.32.
        Vec3 P{p.x - 0.32f * a * v.z / h, 0, p.z + 0.32f * a * v.x / h};
        float g = floor + 0.04f;
        // Fractions of a piece carry over between steps: at h = 10 and 60 steps a second this adds
        // 0.5, one piece every second step. Above 40 the rest waits.
        r->sparkAccumulator += h * h * 0.3f * dt;
        int made = 0;
        while (r->sparkAccumulator >= 1 && made < 40) {
            r->sparkAccumulator -= 1;
            ++made;
            // Separate declarations fix the order of the random draws, which call arguments would
            // leave unspecified.
            float uj = randf();
            float J = 1.2f * uj - 0.7f;
            float uw = randf();
            float w = 0.5f + 0.52f * uw;
            float uq = randf();
            float Q = (0.28f * uq - 0.14f) * h;
            float u1 = randf(), u2 = randf(), u3 = randf();
            float ul = randf(), us = randf();
            Vec3 pos{P.x + J * v.x / h, g + J * v.y / h, P.z + J * v.z / h};
            Vec3 vel{w * v.x - Q * v.z / h, w * v.y + 0.2f + 1.4f * u1 + 0.4f * h * u2 * u3, w * v.z + Q * v.x / h};
            emitDebris(pos, vel, 0.22f + 0.53f * ul, 0.009f + 0.009f * us, 0.2f);
        }
        r->crashLight = std::max(r->crashLight, std::min(h / 22, 1.0f));
        r->crashLightPos = {P.x, g, P.z};
        // Averages ten puffs a second at any step below 0.1 s.
        if (randf() < 10 * dt) {
            float a1 = randf(), a2 = randf(), a3 = randf();
            float l = randf(), s = randf();
            emitParticle({P.x, g + 0.12f, P.z},
                         {0.3f * v.x + 1.2f * a1 - 0.6f, 0.3f * v.y + 0.3f + 0.5f * a2, 0.3f * v.z + 1.2f * a3 - 0.6f},
                         0.9f + 0.5f * l, 0.8f + 0.4f * s, {0.42f, 0.41f, 0.40f}, -0.2f, 3, 1.6f, false, 0.18f);
        }
    }

    // The thrown body.
    Vec3& q = riderRig.ragdollPosition;
    Vec3& b = r->bodyVel;
    b.y -= 22 * dt;
    q = q + b * dt;
    float bodyFloor;
    if (q.y >= 0) {
        // Both body floors lie 0.32 above the wreck's floors of 0 and -9.
        bodyFloor = inGap(q.x, q.z) ? -8.68f : 0.32f;
    } else {
        bodyFloor = -8.68f;
        if (q.y < -0.1f && !inGap(q.x, q.z)) {
            q.x -= b.x * dt;
            q.z -= b.z * dt;
            b.x *= -0.25f;
            b.z *= -0.25f;
        }
    }
    if (q.y < bodyFloor) {
        q.y = bodyFloor;
        if (b.y < -4) {
            for (int i = 0; i < 8; ++i) {
                float a1 = randf(), a2 = randf(), a3 = randf();
                emitParticle({q.x, 0.3f, q.z}, {4 * a1 - 2, 0.5f + 1.5f * a2, 4 * a3 - 2}, 1, 1.6f,
                             {0.35f, 0.26f, 0.2f}, 0, 2.5f, 2, false, 0.5f);
            }
        }
        // A landing at 10 down rebounds at 4.2 and keeps 72% of the sideways speed and spin.
        b.y *= -0.42f;
        b.x *= 0.72f;
        b.z *= 0.72f;
        r->bodySpin = r->bodySpin * 0.72f;
    }
    if (q.y < bodyFloor + 0.13f) {
        float k = std::exp(-1.8f * dt);
        b.x *= k;
        b.z *= k;
    }
    riderRig.ragdollAngles = riderRig.ragdollAngles + r->bodySpin * dt;
    riderRig.ragdollRotation =
        rotX(riderRig.ragdollAngles.x).mul(rotY(riderRig.ragdollAngles.y)).mul(rotZ(riderRig.ragdollAngles.z));

    // Every body node restarts from its rest rotation, so the limb swings below replace the last
    // step's instead of adding to them. This has to come first.
    for (int32_t n : riderRig.bodyNodes) riderRig.rotations[n] = riderRig.restRotations[n];
    if (riderRig.hips >= 0) riderRig.translations[riderRig.hips] = riderRig.hipsSeat;
    // Flailing follows body speed: 4.5 gives half strength, 9 or more full, and a slow body sinks
    // back to its rest pose.
    float k = std::min(b.length() / 9, 1.0f);
    float tc = r->crashTimer;
    for (int i = 0; i < 2; ++i) {
        float fi = static_cast<float>(i);
        // A negative index marks a limb node the rig lacks.
        if (int32_t n = riderRig.upperArm[i]; n >= 0)
            riderRig.rotations[n] = riderRig.restRotations[n].mul(rotX(1.4f * k * std::sin(fi + 17 * tc))
                                                                      .mul(rotY(k * std::cos(fi + 13 * tc)))
                                                                      .mul(rotZ(k * std::sin(2 * fi + 11 * tc))));
        if (int32_t n = riderRig.thigh[i]; n >= 0)
            riderRig.rotations[n] = riderRig.restRotations[n].mul(
                rotX(1.1f * k * std::sin(3 * fi + 12 * tc)).mul(rotZ(0.5f * k * std::cos(fi + 9 * tc))));
        if (int32_t n = riderRig.shin[i]; n >= 0)
            riderRig.rotations[n] = riderRig.restRotations[n].mul(rotX(0.9f * k * std::cos(fi + 14 * tc)));
    }

    if (r->crashTimer > (r->isPlayer ? 1.03f : 1.33f) && !r->remote) respawn(r);
}
