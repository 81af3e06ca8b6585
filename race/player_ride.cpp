/*
 * Moves the player through one race step from the held input. A rider in the air takes a separate
 * branch, for flips, spins, grabs and drift, and the step ends there. On the ground the order is
 * wheelie and stoppie, steering, speed and nitro, yaw, then position s along the track and d
 * across it, with particles and the smoothed pose values last, so later stages work on what the
 * earlier ones left. playerSteer and nitro carry over between steps, and trackRate scales how fast
 * s grows.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/random.h"
#include "audio/audio_engine.h"
#include "race/race.h"
#include "race/smoothing.h"
#include "race/track_query.h"

namespace {
// About 31 degrees either way, so cos(yaw) stays above 0.85 and a moving bike keeps going forward
// along the track.
float clampYaw(float y) { return clamp(y, -0.55f, 0.55f); }
}  // namespace

// Fills info just when it returns true; on false the caller's value is untouched. A rider on the
// bypass counts as outside the loop.
bool Rider::ridingLoop(LoopInfo& info) const {
    LoopInfo l;
    if (!loopAt(s, l) || !l.inside || bypassingLoop) return false;
    info = l;
    return true;
}

float Rider::trackRate() const {
    float rate = 1;
    LoopInfo l;
    // On the bypass s runs 5.09 times faster: a speed of 20 covers about 102 of s each second,
    // before the shortcut scale.
    if (bypassingLoop && loopAt(s, l) && l.inside) rate = 5.090909f;
    return rate * shortcutWidthScale(s, d);
}

void Race::updatePlayer(float dt) {
    Rider& p = *player;
    const RaceInput& in = input;
    // Past half travel the stick counts as a full key press; below that it feeds the analogue term
    // further down, which reaches 1 at exactly 0.5, so the steering target has no jump. A stick at
    // 0.3 gives 0.6.
    bool left = in.steerLeft || in.steerAxis > 0.5f;
    bool right = in.steerRight || in.steerAxis < -0.5f;
    bool T = in.throttle, B = in.brake;

    if (p.airborne) {
        // A key held through the take-off counts only once it has been let go and pressed again.
        bool held[5] = {T, B, left, right, in.superman != 0};
        bool pressed[5];
        for (int i = 0; i < 5; ++i) {
            if (!held[i]) p.keyLatch[i] = false;
            pressed[i] = held[i] && !p.keyLatch[i];
        }
        bool grabHeld[3] = {in.grabLeft != 0, in.grabRight != 0, in.canCan != 0};
        bool grab[3];
        for (int i = 0; i < 3; ++i) {
            if (!grabHeld[i]) p.grabLatch[i] = false;
            grab[i] = grabHeld[i] && !p.grabLatch[i];
        }
        float rate = p.bike->trickRate;
        float flipIn = static_cast<float>(pressed[1]) - static_cast<float>(pressed[0]);
        float spinIn = static_cast<float>(pressed[2]) - static_cast<float>(pressed[3]);
        approach(p.flipRate, flipIn * rate * 5.4f, 8, dt);
        approach(p.spinRate, spinIn * rate * 6, 8, dt);
        p.flipAngle += p.flipRate * dt;
        p.spinAngle += p.spinRate * dt;
        // With under 0.4 between airClock and airTime and no flip or spin key pressed, both angles
        // ease to the nearest whole turn: 5.5 rad is 0.88 of a turn, so it heads for 6.28.
        if (settings.assist && p.airTime - p.airClock < 0.4f && flipIn == 0 && spinIn == 0) {
            approach(p.flipAngle, kTwoPi * std::round(p.flipAngle / kTwoPi), 7, dt);
            approach(p.spinAngle, kTwoPi * std::round(p.spinAngle / kTwoPi), 7, dt);
            p.flipRate *= 0.8f;
            p.spinRate *= 0.8f;
        }
        approach(p.supermanBlend, pressed[4] ? 1.0f : 0.0f, 7, dt);
        if (p.supermanBlend > 0.6f) p.supermanTime += dt;
        int e = grab[0] ? 1 : grab[1] ? 2 : grab[2] ? 3 : 0;
        float target = 0;
        // One grab gives way to another once its blend is under 0.15; until then the target stays
        // 0 and the old pose fades out first.
        if (e != 0 && (p.grabId == 0 || p.grabId == e || p.grabBlend < 0.15f)) {
            p.grabId = e;
            target = 1;
        }
        approach(p.grabBlend, target, 8, dt);
        if (p.grabId != 0 && p.grabBlend > 0.6f) p.grabTime[p.grabId] += dt;
        if (e == 0 && p.grabBlend < 0.02f) p.grabId = 0;
        p.s += std::cos(p.yaw) * p.speed * dt;
        p.d = clamp(p.d - std::sin(p.yaw) * p.speed * dt, -36, 36);
        playerSteer *= 0.9f;
        // Cleared in the air, so nitro that is burning on landing plays its start sound again.
        p.nitroOn = p.drafting = false;
        approach(p.throttleSmooth, T ? 1.0f : 0.0f, 10, dt);
        approach(p.brakeSmooth, 0, 10, dt);
        p.lean *= 0.9f;
        return;
    }

    // Wheelie and the loop-out.
    if (in.wheelie && p.speed > 8) {
        approach(p.wheelieBlend, 1, 3, dt);
        p.wheelieTilt += (T ? 0.075f : 0.012f) * dt - (B ? 0.4f * dt : 0.0f);
    } else {
        approach(p.wheelieBlend, 0, 6, dt);
        p.wheelieTilt -= 0.8f * dt;
    }
    p.wheelieTilt = std::max(p.wheelieTilt, 0.0f);
    // At full blend this trips when the tilt passes 0.48, about 6.4 s of wheelie on the throttle
    // from a tilt of 0 (0.48 / 0.075).
    if ((p.wheelieTilt + 0.5f) * p.wheelieBlend > 0.98f && p.immunity <= 0) {
        p.wheelieTilt = 0;
        p.wheelieTime = 0;
        announce("Looped out!", "Dab S to hold the wheelie down", 1);
        crash(&p, randf() >= 0.5f ? 1.0f : -1.0f);
        return;
    }
    char text[64];
    if (p.wheelieBlend > 0.6f) {
        p.wheelieTime += dt;
    } else if (p.wheelieTime > 0) {
        // Paid when the wheelie drops, 180 points a second: 2 s gives 360. Anything up to 0.6 s
        // earns nothing.
        if (p.wheelieTime > 0.6f) {
            std::snprintf(text, sizeof text, "Wheelie %.1fs", static_cast<double>(p.wheelieTime));
            awardScore(&p, static_cast<int32_t>(std::lround(p.wheelieTime * 180)), text);
        }
        p.wheelieTime = 0;
    }
    if (in.superman && B && p.speed > 12 && !in.wheelie)
        approach(p.stoppieBlend, 1, 4, dt);
    else
        approach(p.stoppieBlend, 0, 7, dt);
    if (p.stoppieBlend > 0.6f) {
        p.stoppieTime += dt;
    } else if (p.stoppieTime > 0) {
        if (p.stoppieTime > 0.4f) awardScore(&p, static_cast<int32_t>(std::lround(p.stoppieTime * 260)), "Stoppie");
        p.stoppieTime = 0;
    }

    // Steering, deep snow and the speed target.
    float axis = std::fabs(in.steerAxis) > 0.5f ? 0.0f : 2 * in.steerAxis;
    float steerTarget = clamp(static_cast<float>(left) - static_cast<float>(right) + axis, -1, 1);
    float ad = std::fabs(p.d);
    bool deepSnow = ad > 9.2f && !(ad <= 9.25f && jumpHeight(p.s) > 0);
    approach(playerSteer, steerTarget, deepSnow ? 4.2f : 7.0f, dt);
    bool burning = in.nitroKey && T && nitro > 0.02f && p.nitroOffTimer <= 0;
    bool drafting = false;
    for (const Rider* o : riders) {
        if (o == &p || o->crashed || o->eliminated) continue;
        float ahead = o->s - p.s;
        if (ahead > 3 && ahead < 30 && std::fabs(o->d - p.d) < 1.7f) drafting = true;
    }
    const BikeSpec& bike = *p.bike;
    float top = bike.topSpeed + (burning ? 20.0f : 0.0f) + (drafting ? 5.0f : 0.0f) +
                (p.boostTimer > 0 ? 22.0f : 0.0f) - (p.nitroOffTimer > 0 ? 8.0f : 0.0f);
    if (!T || B) {
        p.speed -= (0.00075f * p.speed * p.speed + 1.4f) * dt;
        if (B) p.speed -= 16 * dt;
    } else {
        float A = burning ? bike.accel + 20 : bike.accel;
        float D = drafting ? 3.0f : 0.0f;
        // The bike's own pull shrinks as speed rises and is gone at top. When a boost has just
        // ended and speed is above top, the term turns negative, and the line after this block
        // bleeds off the excess as well.
        p.speed += ((1 - p.speed / top) * A + D) * dt;
    }
    if (p.speed > top) p.speed -= (p.speed - top) * 1.6f * dt;
    p.speed = std::max(p.speed, 0.0f);
    if (burning)
        nitro = std::max(nitro - 0.3f * dt, 0.0f);
    else
        nitro = std::min(nitro + (drafting ? 0.09f : 0.025f) * dt, 1.0f);

    // Yaw against the curve, snow wander and wobble.
    float k = trackAt(raceToCentre(p.s)).curvature;
    float ga = deepSnow ? 0.56f : 0.7f, gb = deepSnow ? 0.92f : 1.15f;
    // Steering bites less with speed: on the road the factor is 1.85 near standstill and 1.15 from
    // 80 up, while speed / 6 keeps a stopped bike from turning. The curvature term swings yaw away
    // as the road bends, so holding a curve takes steering.
    p.yaw += ((1 - std::min(p.speed * 0.0125f, 1.0f)) * ga + gb) * bike.handling * std::min(p.speed / 6, 1.0f) * dt *
                 playerSteer -
             p.speed * k * dt;
    p.yaw -= std::min(1.6f * dt, 1.0f) * p.yaw;
    p.yaw = clampYaw(p.yaw);
    if (deepSnow && p.speed > 8) {
        float z = std::min(p.speed * 0.02f, 1.0f);
        p.yaw += (0.25f * std::sin(5.3f * now + 0.37f * p.s) + 0.125f * std::sin(1.3f * p.s + 11.7f * now)) * dt * z;
        p.yaw += std::fabs(playerSteer) * playerSteer * z * 0.2f * dt;
        p.yaw = clampYaw(p.yaw);
    }
    if (p.wobbleTimer > 0) {
        p.yaw += std::sin(9 * now) * dt * p.wobbleTimer * 1.4f;
        p.yaw = clampYaw(p.yaw);
    }
    p.s += p.speed * std::cos(p.yaw) * p.trackRate() * dt;
    p.d -= std::sin(p.yaw) * p.speed * dt;
    if (std::fabs(p.d) > 36) {
        p.d = p.d > 0 ? 36.0f : -36.0f;
        p.speed *= 0.97f;
        p.yaw *= 0.5f;
    }

    // Spray and smoke.
    float h = trackAt(raceToCentre(p.s)).heading;
    Vec3 back{std::sin(h + p.yaw), 0, std::cos(h + p.yaw)};
    if (deepSnow && p.speed > 6) {
        float f45 = std::min(p.speed / 45, 1.0f);
        for (int i = 0; i < 2; ++i) {
            // A chance per step: at speed 45 or more and 60 steps a second it passes 1, so both
            // tries emit.
            if (!(randf() < 70 * dt * f45)) continue;
            float rd = randf();
            GroundPoint g = trackPointRace(p.s - 0.8f, p.d + 0.3f * rd - 0.15f);
            float r1 = randf(), r2 = randf(), r3 = randf(), r4 = randf();
            float along = (0.1f * r1 + 0.06f) * p.speed;
            Vec3 vel{back.x * along + 2.8f * r2 - 1.4f + 2 * playerSteer, (1.8f * r3 + 0.8f) * (f45 + 0.5f),
                     back.z * along + 2.8f * r4 - 1.4f};
            // Drawn before the call because C++ leaves the evaluation order of arguments open;
            // this keeps the random sequence fixed.
            float rl = randf(), rs = randf();
            emitParticle({g.x, 0.12f, g.z}, vel, 0.5f * rl + 0.55f, 0.7f * rs + 0.6f, {0.92f, 0.95f, 1}, -0.25f, 1.4f,
                         1.2f, false, 0.45f);
        }
    } else if (ad > 9 && p.speed > 20) {
        cameraShake = std::max(cameraShake, 0.06f);
        if (randf() < 30 * dt) {
            GroundPoint g = trackPointRace(p.s - 0.7f, p.d);
            float r1 = randf(), r2 = randf(), r3 = randf();
            emitParticle({g.x, 0.3f, g.z}, {4 * r1 - 2, 1.5f * r2 + 0.5f, 4 * r3 - 2}, 1.0f, 1.8f, {0.9f, 0.93f, 1}, 0,
                         2.0f, 1.5f, false, 0.5f);
        }
    }
    if (B && p.speed > 30 && randf() < 20 * dt) {
        GroundPoint g = trackPointRace(p.s - 0.7f, p.d);
        float r1 = randf(), r2 = randf(), r3 = randf();
        emitParticle({g.x, 0.2f, g.z}, {r1 - 0.5f, 0.7f * r2 + 0.3f, r3 - 0.5f}, 0.9f, 0.8f, {0.25f, 0.24f, 0.25f},
                     -0.2f, 1.6f, 1.0f, false, 0.5f);
    }

    if (burning && !p.nitroOn && audio) audio->playSound(kSoundNitroFire, 1, 1, 0.05f);
    p.nitroOn = burning;
    p.drafting = drafting;
    approach(p.throttleSmooth, (T && !B) ? 1.0f : 0.0f, 10, dt);
    approach(p.brakeSmooth, B ? 1.0f : 0.0f, 12, dt);
    // Full steer leans 0.42 at rest and 0.07 from speed 70 up.
    approach(p.lean, (0.42f - clamp(p.speed / 70, 0, 1) * 0.35f) * playerSteer - 0.25f * p.yaw, 8, dt);
}
