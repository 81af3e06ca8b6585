// What the track does to a rider after the ride of the step: loops (round, beside or into
// them), ramp sides and the ground over ramps, take-off, flight and landing, boost pads, nitro
// orbs and the ice rings over some jumps.
#include <algorithm>
#include <cmath>

#include "app/random.h"
#include "audio/audio_engine.h"
#include "race/race.h"
#include "race/scenery_results.h"
#include "race/smoothing.h"
#include "race/track_features.h"
#include "race/track_query.h"

namespace {
// Semitone steps of a major scale: a fast chain of orbs climbs it.
constexpr int kOrbSteps[8] = {0, 2, 4, 7, 9, 12, 14, 16};

// The camera shake is only ever raised here, so a stronger shake already running is kept.
void hitLoopBanner(Race& race, const Rider& r) {
    if (!r.isPlayer) return;
    race.announce("Hit the loop!", "Keep left to ride onto it", 1);
    race.cameraShake = std::max(race.cameraShake, 0.5f);
}

// Ramp slope under the rider: the first jump whose ramp holds it, 0 elsewhere.
float rampSlope(float s) {
    // The slope is the derivative of jumpHeight's square curve, so the two must change together. A
    // ramp 3 m high and 20 m long has slope 2 * 3 * 20 / 400 = 0.3 at its lip.
    float c = wrapDistance(s, track.lapLength);
    for (const TrackJump& j : track.jumps) {
        float x = c - j.race;
        if (x >= 0 && x <= j.length) return 2 * j.height * x / (j.length * j.length);
    }
    return 0;
}

// Distance from a race distance to a feature's, both ways round the lap.
bool withinOnLap(float s, float featureRace, float reach) {
    // u lies in [0, lapLength), so a rider 2 m short of the feature gives lapLength - 2; the
    // second test catches that side, also across the start line.
    float u = wrapDistance(s - featureRace, track.lapLength);
    return u < reach || u > track.lapLength - reach;
}
}  // namespace

// The order of the tests decides the outcome: a committed rider rides the loop even from far out,
// and immunity turns only a would-be crash into a ride, not a pass beside.
LoopApproach loopEntryRule(const Rider& r) {
    if (r.loopCommit >= 0.5f) return LoopApproach::Ride;
    if (std::fabs(r.d) > 13.2f) return LoopApproach::PassBeside;
    if (r.immunity > 0) return LoopApproach::Ride;
    return LoopApproach::Crash;
}

// Twelve semitones double the pitch: chain 4 is 9 steps, 2^(9/12) or about 1.68. The double modulo
// keeps the index in 0 to 7 for a negative chain too, and chain 8 starts again at the base pitch.
float orbPitch(int32_t chain) { return std::exp2(static_cast<float>(kOrbSteps[((chain % 8) + 8) % 8]) / 12.0f); }

// pad is written only when the result is true.
bool boostPadUnder(const Rider& r, int& pad) {
    for (size_t i = 0; i < track.boostPads.size(); ++i) {
        const BoostPad& b = track.boostPads[i];
        if (withinOnLap(r.s, b.race, 4) && std::fabs(r.d - b.lateral) < 2.3f) {
            pad = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

// Throws 90 shards outward from a circle in the world x-y plane, then 40 slower glints scattered
// around it. The random values are drawn into locals first because C++ leaves the evaluation order
// of call arguments open; drawing them inside the call could change the sequence.
void Race::iceBurst(const Vec3& c, float radius) {
    for (int i = 0; i < 90; ++i) {
        float a = kTwoPi * randf();
        float w = 0.8f * randf() - 0.4f;
        float k = 6 * randf() + 3;
        float up = randf();
        float life = 0.7f * randf() + 0.6f;
        float size = 0.3f * randf() + 0.3f;
        emitParticle(c + Vec3{radius * std::cos(a), radius * std::sin(a), radius * w},
                     {k * std::cos(a), k * std::sin(a) + 3 * up, k * w}, life, size, {1.4f, 1.8f, 2.4f}, -9, -0.03f, 0.4f,
                     true, 1);
    }
    for (int i = 0; i < 40; ++i) {
        float a = kTwoPi * randf();
        float across = randf();
        float q = 0.6f * randf() + 0.6f;
        float vx = randf(), vy = randf(), vz = randf();
        float life = 0.5f * randf() + 0.4f;
        float size = 0.4f * randf() + 0.3f;
        emitParticleAt(kParticleIceGlint, c + Vec3{radius * std::cos(a), radius * std::sin(a), radius * (across - 0.5f)} * q,
                       {4 * vx - 2, 2 * vy, 4 * vz - 2}, life, size, 0, {2.0f, 2.4f, 3.0f}, 0, 0.5f, 1);
    }
}

// Runs once per step, after r.s has advanced, since the ring test looks back over the distance
// just ridden. The stages run in order: loop entry, loop ride, ramps and flight, pickups. A rider
// on a loop returns before the later stages, so ramps and pickups do not act on it there.
void Race::updateFeatures(Rider* rp, float dt) {
    Rider& r = *rp;

    // Loop approach and entry.
    LoopInfo loop;
    bool found = loopAt(r.s, loop);
    if (!found) {
        r.bypassingLoop = false;
        r.loopCommit = r.isPlayer ? 0.0f : 1.0f;
    } else if (loop.into < 0) {
        // The player commits by keeping to the left lane; everyone else always rides.
        float target = r.isPlayer ? (r.d > -12.6f && r.d < -1 ? 1.0f : 0.0f) : 1.0f;
        // More than 44 m before the loop the player's commitment restarts from 0 each step, so
        // none is carried over from earlier.
        if (r.isPlayer && loop.into < -44) r.loopCommit = 0;
        approach(r.loopCommit, target, 2.5f, dt);
        r.bypassingLoop = false;
    } else if (loop.inside && !r.onLoop && !r.bypassingLoop) {
        // This is decided once per entry: Ride falls through to the block below, which sets onLoop
        // in the same step, and PassBeside sets bypassingLoop. Either flag keeps this branch from
        // running again.
        switch (loopEntryRule(r)) {
            case LoopApproach::Ride: r.loopCommit = 1; break;
            case LoopApproach::PassBeside: r.bypassingLoop = true; break;
            case LoopApproach::Crash:
                r.loopCommit = 1;
                crash(rp, r.d > -7 ? 1.0f : -1.0f);
                hitLoopBanner(*this, r);
                return;
        }
    } else if (loop.inside && r.bypassingLoop && std::fabs(r.d) < 12.6f) {
        // Passing beside starts beyond 13.2 m but is broken only under 12.6 m, so a small wobble
        // does no harm. Closer in, an immune rider is held at 12.6 m on its own side and any other
        // crashes.
        if (r.immunity > 0) {
            r.d = r.d < 0 ? -12.6f : 12.6f;
        } else {
            r.bypassingLoop = false;
            crash(rp, r.d > 0 ? -1.0f : (r.d < 0 ? 1.0f : 0.0f));
            hitLoopBanner(*this, r);
            return;
        }
    }

    // Round the loop under gravity.
    found = loopAt(r.s, loop);
    if (found && loop.inside && !r.bypassingLoop) {
        if (!r.onLoop) {
            // The first step on the loop clears flight and stunt poses, so a rider who arrives in
            // the air does not carry them round.
            r.onLoop = true;
            r.airborne = false;
            r.height = 0;
            r.flipAngle = r.spinAngle = 0;
            r.supermanBlend = r.stoppieBlend = r.wheelieBlend = 0;
        }
        float a = loopAngle(loop.into);
        // The sine is positive on the way up and negative on the way down, so the climb takes
        // speed and the descent gives it back.
        r.speed -= std::sin(a) * 7.84f * dt;
        r.d = clamp(r.d, -9, 9);
        r.yaw *= 0.9f;
        float ca = std::cos(a);
        // The rider falls when v squared over the local radius, 14 + 5.5 cos a, is less than the
        // pull away from the track. Only the upper half is tested, where the cosine is negative.
        // At the top the radius is 8.5 m, so the limit is sqrt(8.82 * 8.5), about 8.7 m/s.
        if (a > kPi / 2 && a < 3 * kPi / 2 && r.speed * r.speed / (14 + 5.5f * ca) < -8.82f * ca && r.immunity <= 0) {
            bool down = crash(rp, randf() >= 0.5f ? 1.0f : -1.0f);
            if (down && r.isPlayer) announce("Fell off the loop", "Hit it faster", 1);
        }
        return;
    }
    if (r.onLoop) {
        // Being marked as on the loop but no longer inside it means the ride round is over;
        // clearing the flag gives the 600 points once per ride.
        r.onLoop = false;
        if (r.isPlayer)
            awardScore(rp, 600, "Loop the loop");
        else
            r.score += 600;
    }

    // Ramps: no climbing on from the side; the ground under the wheels; take-off and flight.
    if (jumpHeight(r.s) > 0.5f && !r.airborne && r.height < 0.3f && std::fabs(r.d) > 9.25f && std::fabs(r.d) < 9.7f) {
        // Where the ramp is over 0.5 m high, a rider down at ground level in the strip from 9.25
        // to 9.7 m is pushed outward. Otherwise crossing 9.25 m would lift it straight to the
        // ramp's height.
        r.d = r.d < 0 ? -9.7f : 9.7f;
        if (r.isPlayer) r.yaw *= 0.5f;
    }
    bool offRoad = std::fabs(r.d) > 9.25f;
    float ground = offRoad ? 0.0f : jumpHeight(r.s);
    float slope = offRoad ? 0.0f : rampSlope(r.s);
    if (!r.airborne) {
        // Wheels up to 0.25 m above the ground, or below it where the ramp rises, are set onto it.
        // At 8 m/s or less the rider drops with the ground instead of taking off.
        if (r.height - ground <= 0.25f || r.speed <= 8) {
            r.height = ground;
            // Kept for take-off: 30 m/s on a slope of 0.3 gives 9 m/s upward.
            r.groundVy = r.speed * slope;
            r.groundSlope = slope;
            // Slope over sqrt(slope squared + 1) is the sine of the ramp angle, so this is gravity
            // along the ramp; a slope of 0.3 costs about 2.8 m/s each second.
            if (slope != 0) r.speed = std::max(0.0f, r.speed - slope * 9.81f / std::sqrt(slope * slope + 1) * dt);
        } else {
            // The ground fell away at speed: the lip of a ramp.
            r.airborne = true;
            // The climb speed comes from the last step on the ground, because past the lip the
            // slope here is already 0.
            r.vSpeed = r.groundVy;
            r.airClock = 0;
            takeOff(rp);
        }
    }
    // Not an else: a rider who took off just above flies its first dt in this same step. Ground is
    // the surface at the present position, so a landing on another ramp stops at that ramp's
    // height.
    if (r.airborne) {
        r.airClock += dt;
        r.vSpeed -= 9.81f * dt;
        r.height += r.vSpeed * dt;
        if (r.height <= ground) {
            r.height = ground;
            r.airborne = false;
            r.groundSlope = slope;
            land(rp);
        }
    }

    // Pickups; a landing may have crashed the rider.
    if (r.crashed) return;
    if (r.boostCooldown > 0) r.boostCooldown -= dt;
    if (r.boostTimer > 0) r.boostTimer -= dt;
    int pad;
    if (!r.airborne && r.boostCooldown <= 0 && boostPadUnder(r, pad)) {
        // The one-second cooldown stops a pad from firing on every step the rider is over it. The
        // gain is 16 m/s with a ceiling of 108, so 100 becomes 108.
        r.boostCooldown = 1.0f;
        r.boostTimer = 1.6f;
        r.speed = std::min(r.speed + 16, 108.0f);
        if (r.isPlayer) {
            if (audio) audio->playSound(kSoundBoostPad, 1, 1, 0.04f);
            flash = 0.18f;
            flashColor = {0.25f, 0.9f, 1.0f};
            showScoreLine("Boost pad", 0);
            rumble(0.2f, 0.6f);
        }
    }
    if (!r.isPlayer) return;

    for (NitroOrb& orb : track.nitroOrbs) {
        if (orb.respawn > 0 || !withinOnLap(r.s, orb.race, 2.5f) || std::fabs(r.d - orb.lateral) >= 1.7f || r.height >= 2.5f)
            continue;
        // A respawn above 0 takes the orb out of the test above, so it is collected once and not
        // on each step in reach.
        orb.respawn = 12;
        nitro = std::min(nitro + 0.25f, 1.0f);
        awardScore(rp, 50, "Nitro orb");
        // An orb within 2.5 s of the last one climbs the scale; a later one starts again at 0. The
        // time must be compared before the next line overwrites it.
        orbChain = now - orbChainTime < 2.5f ? orbChain + 1 : 0;
        orbChainTime = now;
        if (audio) audio->playSound(kSoundNitroOrb, 1, orbPitch(orbChain), 0);
    }

    // r.s counts on over the laps while ringRace is within one lap. With a 1000 m lap and r.s at
    // 2301, a ring at 300 is tested at 2300.
    float lapStartDist = track.lapLength * std::floor(r.s / track.lapLength);
    for (const JumpRing& ring : jumpRings) {
        if (ring.jump < 0 || ring.jump >= static_cast<int>(track.jumps.size())) continue;
        const TrackJump& j = track.jumps[ring.jump];
        float at = lapStartDist + j.ringRace;
        float reach = ring.radius - 0.6f;
        // The ring counts in the step whose ride crosses its plane, so a fast rider cannot skip
        // it. The interval leaves out its start and includes its end, so a ring exactly on a step
        // boundary is not counted twice.
        if (!(r.s - dt * r.speed < at && at <= r.s) || std::fabs(r.height - j.ringHeight) >= reach || std::fabs(r.d) >= reach)
            continue;
        nitro = std::min(nitro + 0.3f, 1.0f);
        awardScore(rp, 500, "Ice ring");
        if (audio) audio->playSound(kSoundIceRing, 1, 1, 0.02f);
        flash = 0.22f;
        flashColor = {0.55f, 0.85f, 1.0f};
        GroundPoint c = trackPointRace(at, 0);
        iceBurst({c.x, j.ringHeight, c.z}, ring.radius);
    }
}
