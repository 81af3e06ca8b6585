// Backfires and nitro flames out of the exhaust, and the frost, glints and sparkles of the ice
// rings. The exhaust lamps of the same moments are the scene submission's, from the flash
// timer kept here.
#include <cmath>

#include "app/random.h"
#include "audio/audio_engine.h"
#include "race/race.h"
#include "race/scenery_results.h"
#include "race/track_query.h"

namespace {
// The point is in model space and the angles are in radians; a negative pitch tips the pipe's end
// upward.
struct Outlet {
    Vec3 point;
    float pitch, yaw;
};

// The pipes of one bike class in its `_model` frame; the pipe's axis is +z turned by pitch
// and yaw.
int outletsOf(char letter, Outlet out[2]) {
    // Fills only as many entries as it returns, so callers must stop at that count. A letter other
    // than S or G gets the single pipe at the bottom.
    if (letter == 'S') {
        out[0] = {{0.2165f, 0.422f, 0.661f}, -0.493f, 0};
        return 1;
    }
    if (letter == 'G') {
        out[0] = {{0.065f, 0.8614f, 0.8849f}, -0.14f, 0};
        out[1] = {{-0.065f, 0.8614f, 0.8849f}, -0.14f, 0};
        return 2;
    }
    out[0] = {{0.192f, 0.592f, 0.672f}, -0.529f, 0.117f};
    return 1;
}

// Particles this step of a rate per second: the fraction is a draw, so the average is exact.
int countFor(float rate, float dt) { return static_cast<int>(randf() + rate * dt); }
}  // namespace

// The right-hand factor acts first: the pipe is pitched about x, then turned about y.
Quat exhaustRotation(float pitch, float yaw) {
    return Quat::fromAxisAngle({0, 1, 0}, yaw).mul(Quat::fromAxisAngle({1, 0, 0}, pitch));
}

// Turns the class's pipes into world positions and unit directions through the model pivot. The
// direction is normalised because the matrix may carry a scale. Without a rig the results stay in
// model space.
int exhaustOutlets(const Rider& r, Vec3 positions[2], Vec3 directions[2]) {
    Outlet outlets[2];
    int n = outletsOf(r.rig.bikeLetter, outlets);
    const RigState& rig = r.rig;
    Mat4 M = rig.rig ? rig.world[rig.rig->modelPivot] : Mat4::identity();
    for (int i = 0; i < n; ++i) {
        positions[i] = M.transformPoint(outlets[i].point);
        directions[i] = normalize(M.transformDir(exhaustRotation(outlets[i].pitch, outlets[i].yaw).rotate({0, 0, 1})));
    }
    return n;
}

void Race::updateExhaustFx(float dt) {
    // Written this way round, the test also turns away a dt that is not a number.
    if (!(dt > 0)) return;
    const Vec3& eye = camera.position;
    for (Rider* r : riders) {
        if (r->eliminated || r->crashed || !r->rig.visible || !r->rig.rig) {
            // Zeroing the timer puts out the flash at once when a rider crashes or is hidden.
            r->backfireTimer = 0;
            continue;
        }
        if (r->backfireTimer > 0) r->backfireTimer -= dt;
        bool kick = r->gearChangeTimer > 0;
        Vec3 root = r->rig.translations[r->rig.rig->rootPivot];
        // Beyond 140 m nothing is emitted, but the throttle and gear state are still recorded, so
        // a rider coming back into range does not backfire over an old change.
        if ((root - eye).lengthSq() > 19600 || !settings.flames) {
            r->exhaustThrottle = r->throttleSmooth;
            r->lastKick = kick;
            continue;
        }
        Vec3 pos[2], dir[2];
        int n = exhaustOutlets(*r, pos, dir);
        float theta = trackAt(raceToCentre(r->s)).heading + r->yaw;
        // The bike's world velocity is added to the particles so that the flames travel with it
        // instead of being left behind.
        Vec3 V{-r->speed * std::sin(theta), r->airborne ? r->vSpeed : 0.0f, -r->speed * std::cos(theta)};
        bool boosting = r->nitroOn || r->boostTimer > 0;
        float throttle = r->throttleSmooth;

        // lastKick still holds the previous step's value here, so a gear change can trigger only
        // in its first step and not for as long as its timer runs.
        bool trigger = (kick && !r->lastKick && throttle > 0.5f) ||
                       (r->exhaustThrottle > 0.7f && throttle < 0.25f && r->speed > 25);
        // Since the trigger lasts one step, a failed draw means that gear change passes without a
        // bang.
        if (trigger && randf() < 0.85f) {
            r->backfireTimer = 0.12f;
            for (int o = 0; o < n; ++o) {
                for (int i = 0; i < 26; ++i) {
                    float growth = randRange(0.2f, 0.4f);
                    float size = randRange(0.1f, 0.18f);
                    float life = randRange(0.05f, 0.11f);
                    float s = randRange(3, 9);
                    float jz = randRange(-1.2f, 1.2f);
                    float jy = randRange(-0.4f, 1.2f);
                    float jx = randRange(-1.2f, 1.2f);
                    float along = randRange(0, 0.25f);
                    emitParticleAt(kParticleFire, pos[o] + dir[o] * along, dir[o] * s + V + Vec3{jx, jy, jz}, life,
                                   size, growth, {1.2f, 1, 1}, 1, 0.3f, 1);
                }
                float life = randRange(0.5f, 0.9f);
                emitParticleAt(kParticleSmoke, pos[o] + dir[o] * 0.4f, dir[o] * 3 + V * 0.85f, life, 0.2f, 0.8f,
                               {0.3f, 0.29f, 0.28f}, 0.5f, 1.5f, 0.22f);
            }
            float D = (pos[0] - eye).length();
            // The player is at full gain up to 12 m from the camera and silent at 72 m; rivals get
            // 0.6 of that.
            float gain = (r == player ? 1.0f : 0.6f) * clamp(1.2f - D / 60, 0, 1);
            float gap = r == player ? 0.16f : 0.45f;
            // One time stamp is shared by all riders, which keeps a pack from piling up bangs.
            // Rivals also wait longer, must be within 30 m and pass a 30 % draw.
            if (gain > 0.02f && now - lastBackfireSound > gap && (r == player || (D < 30 && randf() < 0.3f))) {
                lastBackfireSound = now;
                if (audio) audio->playSound(kSoundBackfire, gain, 1, 0.18f);
            }
        }

        if (boosting) {
            for (int o = 0; o < n; ++o) {
                // At 1/60 s this makes 7 particles a pipe.
                int per = countFor(420, dt);
                Vec3 W = V * dt;
                for (int i = 0; i < per; ++i) {
                    float d1 = randf(), d2 = randf(), d3 = randf(), d4 = randf(), d5 = randf();
                    // Moves each start back by a random part of this step's travel. At speed 60
                    // the bike covers 1 m in 1/60 s, and without the spread the flame would break
                    // into separate puffs.
                    Vec3 base = pos[o] - W * d1 + dir[o] * (0.1f * d2);
                    // Every third particle, from the first on, is a short, slow one close to the
                    // pipe; the others fly faster and spread wider. Of 7, three are of the first
                    // kind.
                    if (i % 3 == 0) {
                        float size = 0.09f + 0.04f * randf();
                        float life = 0.035f + 0.02f * randf();
                        float u = 2 + 2 * randf();
                        Vec3 jitter{0.24f * d3 - 0.12f, 0.18f * d4 - 0.06f, 0.24f * d5 - 0.12f};
                        emitParticleAt(kParticleNitroFlame, base, dir[o] * u + V + jitter, life, size, 0.08f,
                                       {1.5f, 1, 1}, 0, 0.1f, 1);
                    } else {
                        float growth = 0.18f + 0.14f * randf();
                        float size = 0.1f + 0.05f * randf();
                        float life = 0.07f + 0.06f * randf();
                        float u = 4 + 5 * randf();
                        Vec3 jitter{0.6f * d3 - 0.3f, 0.45f * d4 - 0.15f, 0.6f * d5 - 0.3f};
                        emitParticleAt(kParticleFire, base + dir[o] * 0.1f, dir[o] * u + V + jitter, life, size, growth,
                                       {1, 1, 1}, 2, 0.15f, 1);
                    }
                }
                if (randf() < 18 * dt) {
                    float life = 0.4f + 0.3f * randf();
                    emitParticleAt(kParticleSmoke, pos[o] + dir[o] * 0.6f, dir[o] * 4 + V * 0.9f, life, 0.25f, 1.1f,
                                   {0.42f, 0.41f, 0.4f}, 0.4f, 1.5f, 0.1f);
                }
            }
        }
        // Stored only after the trigger has compared them with this step's values.
        r->exhaustThrottle = throttle;
        r->lastKick = kick;
    }
    // Rings belong to the track, so they run once a step, outside the loop over the riders.
    for (const JumpRing& ring : jumpRings) emitRingFx(ring.centre, ring.radius, ring.heading, dt);
}

// Sheds mist, glints and sparkles around a ring that stands upright and is turned to its heading.
// Each kind is placed in the ring's flat frame and then rotated by Q.
void Race::emitRingFx(const Vec3& C, float R, float heading, float dt) {
    float d = (C - camera.position).length();
    if (d > 280) return;
    // Thins the particles in two steps with distance. For the mist, 0.3 leaves 12 a second, so at
    // 1/60 s about one step in five emits one.
    float band = d < 90 ? 1.0f : d < 170 ? 0.55f : 0.3f;
    Quat Q = Quat::fromAxisAngle({0, 1, 0}, heading);
    for (int i = 0, n = countFor(40 * band, dt); i < n; ++i) {
        float a = kTwoPi * randf();
        // A unit vector from the centre toward a random point of the ring; it sets both the place
        // and the outward push.
        Vec3 e = Q.rotate({std::cos(a), std::sin(a), 0});
        float r = R - 0.2f + 0.5f * randf();
        float growth = 1.6f + randf();
        float size = 0.7f + 0.5f * randf();
        float life = 2.5f + 1.5f * randf();
        float out = 0.1f + 0.3f * randf();
        // The vertical part lies between -0.9 and -0.3, so the mist sinks.
        Vec3 drift{0.225f, 0.6f * randf() - 0.9f, 0.1f};
        emitParticleAt(kParticleFrostMist, C + e * r, e * out + drift, life, size, growth, {0.92f, 0.97f, 1.06f},
                       -0.25f, 0.6f, 0.3f);
    }
    for (int i = 0, n = countFor(70 * band, dt); i < n; ++i) {
        float a = kTwoPi * randf();
        float d2 = randf(), d3 = randf(), d4 = randf();
        // The two axes draw their radius separately, which scatters the glints off a true circle,
        // from 0.6 inside to 1.6 outside the ring and 1.2 to either side of its plane.
        Vec3 local{std::cos(a) * (R + 2.2f * d2 - 0.6f), std::sin(a) * (R + 2.2f * d3 - 0.6f), 2.4f * d4 - 1.2f};
        float size = 0.12f + 0.18f * randf();
        float life = 0.5f + 0.6f * randf();
        float d7 = randf(), d8 = randf(), d9 = randf();
        emitParticleAt(kParticleIceGlint, C + Q.rotate(local), {0.6f * d9 - 0.3f, 0.5f * d8 - 0.2f, 0.6f * d7 - 0.3f},
                       life, size, 0, {1.6f, 2, 2.6f}, 0, 0.5f, 1);
    }
    for (int i = 0, n = countFor(160 * band, dt); i < n; ++i) {
        float a = kTwoPi * randf();
        Vec3 e = Q.rotate({std::cos(a), std::sin(a), 0});
        // At right angles to e within the ring's plane, so sparkles moving along it circle the
        // ring.
        Vec3 tangent = Q.rotate({-std::sin(a), std::cos(a), 0});
        float size = 0.15f + 0.15f * randf();
        float life = 0.9f + 0.7f * randf();
        float swirl = 3 + 2 * randf();
        // An inward pull of 0.5 to 1.5 against a swirl of 3 to 5 bends the sparkles' path toward
        // the centre.
        float in = 0.5f + randf();
        float up = 0.6f * randf() - 0.3f;
        float r = R + 0.8f * randf() - 0.3f;
        // emitParticle draws the rotation: the eighth draw of the sparkle.
        emitParticle(C + e * r, tangent * swirl - e * in + Vec3{0, up, 0}, life, size, {1.7f, 1.8f, 1.95f}, 0.6f, 0,
                     0.3f, false, 0.9f);
    }
}
