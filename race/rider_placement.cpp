// Puts a rider's rig in the world from its track coordinates: on the road (drifting toward a
// loop's entry on the approach), round a loop, pitched on ramps and in flight, banked into
// turns, spun and flipped by tricks, lifted by wheelies and stoppies; then the suspension.
#include "race/rider_placement.h"

#include <algorithm>
#include <cmath>

#include "audio/audio_engine.h"
#include "race/race.h"
#include "race/smoothing.h"
#include "race/track_query.h"

namespace {
const Vec3 kX{1, 0, 0}, kUp{0, 1, 0}, kZ{0, 0, 1};

// The loop a rider is placed round: found, on the loop itself and not passing beside it.
bool placedRound(const Rider& r, LoopInfo& loop) { return loopAt(r.s, loop) && loop.inside && !r.bypassingLoop; }
}  // namespace

void suspensionSpring(float& travel, float& velocity, float target, float road, float lowStop, float highStop, float dt,
                      float& impact) {
    // Velocity is updated first and travel then uses the new value, which keeps a stiff spring
    // steadier than using the old one.
    velocity += ((target + road - travel) * kSpringStiffness - velocity * kSpringDamping) * dt;
    travel += velocity * dt;
    if (travel > highStop) {
        // Taken before velocity is overwritten, and as a maximum, so one variable passed for both
        // wheels ends up with the harder hit.
        if (velocity > 0.6f) impact = std::max(impact, velocity);
        travel = highStop;
        velocity = -0.15f * std::min(velocity, 0.0f);
    } else if (travel < lowStop) {
        travel = lowStop;
        velocity = std::max(velocity, 0.0f);
    }
}

// Sets the pivots from the outside in: root for place, heading and pitch, then tilt, spin and
// flip, and last the suspension. Run it after the rider has moved; moveRiders calls it once riders
// are separated and track features applied.
void Race::placeRider(Rider* rp, float dt) {
    Rider& r = *rp;
    RigState& riderRig = r.rig;
    const RigTemplate* t = riderRig.rig;
    if (!t) return;

    LoopInfo loop;
    if (!placedRound(r, loop)) {
        r.loopCamera = false;
        float w = trackAt(raceToCentre(r.s)).heading + r.yaw;
        // Riders approaching a loop drift toward its entry.
        float lateral = loopLateral(r.s, r.d, r.bypassingLoop ? 0.0f : r.loopCommit);
        GroundPoint p = trackPointRace(r.s, lateral);
        // In flight the nose follows 85 percent of the path's angle: rising 5 m/s at 20 m/s
        // forward gives 0.85 * 0.245 = 0.21 rad. The floor of 1 m/s keeps a nearly stopped bike
        // from pointing straight up or down at the least vertical speed.
        float pitchTarget = r.airborne ? 0.85f * std::atan2(r.vSpeed, std::max(r.speed, 1.0f)) : std::atan(r.groundSlope);
        approach(r.pitch, pitchTarget, 10, dt);
        riderRig.translations[t->rootPivot] = {p.x, r.height, p.z};
        riderRig.rotations[t->rootPivot] = Quat::fromAxisAngle(kUp, w).mul(Quat::fromAxisAngle(kX, r.pitch));

        // The rate is zero without a valid earlier heading, as on the first step or just after a
        // loop, so a jump in heading is not taken for a turn.
        float rate = dt > 0.0001f && r.yawRateValid ? wrapAngle(w - r.prevWorldYaw) / dt : 0.0f;
        r.yawRateValid = true;
        r.prevWorldYaw = w;
        approach(r.yawRate, clamp(rate, -3, 3), 8, dt);
        // The lean at which gravity balances the turn.
        float bankTarget = r.airborne ? 0.0f : clamp(std::atan(r.yawRate * r.speed * 0.101936795f), -1.05f, 1.05f);
        approach(r.bank, bankTarget, 7, dt);
    } else {
        float a = loopAngle(loop.into);
        float h = trackAt(loop.loop->centre).heading;
        float l = 0.45f * r.d + 2.2281692f * a - 7;  // the loop winds from -7 to +7 m over one turn
        GroundPoint p = trackPoint(loop.loop->centre, l);
        float sa = std::sin(a), ca = std::cos(a), sh = std::sin(h), ch = std::cos(h);
        // The curve's tangent has turned by exactly a, and its radius is 14 + 5.5 * cos(a): 19.5 m
        // at the bottom, 8.5 m at the top. At a = pi the bike is 28 m up; after a full turn it
        // comes out about 17.3 m further along.
        float along = 2.75f * a + 1.375f * std::sin(2 * a) + 14 * sa;
        float up = 14 * (1 - ca) + 2.75f * sa * sa;
        riderRig.translations[t->rootPivot] = {p.x - along * sh, up + 0.06f, p.z - along * ch};
        Mat4 m;
        // The columns are the bike's axes in the world. At a = pi the up column is (0, -1, 0),
        // upside down, and the back column stays opposite to the curve's tangent.
        m.at(0, 0) = ch, m.at(1, 0) = 0, m.at(2, 0) = -sh;                 // right
        m.at(0, 1) = sa * sh, m.at(1, 1) = ca, m.at(2, 1) = sa * ch;       // up
        m.at(0, 2) = sh * ca, m.at(1, 2) = -sa, m.at(2, 2) = ch * ca;      // back
        riderRig.rotations[t->rootPivot] = m.toQuat();
        r.pitch = 0;
        r.loopCamera = true;
        r.yawRateValid = false;
        approach(r.bank, 0, 6, dt);
    }

    riderRig.rotations[t->tiltPivot] = Quat::fromAxisAngle(kZ, r.bank);
    riderRig.rotations[t->spinPivot] = Quat::fromAxisAngle(kUp, r.spinAngle);
    // Flips turn about the bike's middle, wheelies about the rear wheel, stoppies the front.
    Vec3 pivot{0, 0.8f, 0};
    float angle = 0;
    // Flight comes first, so a wheelie or stoppie blend still fading after takeoff does not add to
    // the flip.
    if (r.airborne) {
        angle = r.flipAngle;
    } else if (r.wheelieBlend > 0.01f) {
        pivot = {0, 0, 0.7f};
        angle = (r.wheelieTilt + 0.5f) * r.wheelieBlend;
    } else if (r.stoppieBlend > 0.01f) {
        pivot = {0, 0, -0.74f};
        angle = -0.38f * r.stoppieBlend;
    }
    riderRig.translations[t->pitchPivot] = pivot;
    riderRig.rotations[t->pitchPivot] = Quat::fromAxisAngle(kX, angle);
    // Undoes the pivot's offset, so the bike turns about that point and stays in place when the
    // angle is 0.
    riderRig.translations[t->innerPivot] = -pivot;
    // An immune rival blinks; the player is never hidden.
    riderRig.visible = !(!r.isPlayer && r.immunity > 0 && static_cast<int64_t>(now * 11.111112f) % 2 != 0);
    updateSuspension(rp, dt);
    // Comes after updateSuspension, which still writes the fork, swing and model transforms.
    riderRig.updatePose();
}

void Race::updateSuspension(Rider* rp, float dt) {
    Rider& r = *rp;
    RigState& riderRig = r.rig;
    const RigTemplate* t = riderRig.rig;
    // A negative index means the rig lacks that part. Without a fork there is no suspension at
    // all, while a missing swing only skips the swing's own transforms.
    if (!t || riderRig.forkSlide < 0) return;
    if (r.crashed) {
        // A wreck starts from the rest pose with still springs, so no travel carries over to the
        // respawn.
        r.forkTravel = r.swingTravel = r.forkVel = r.swingVel = 0;
        riderRig.translations[riderRig.forkSlide] = riderRig.restTranslations[riderRig.forkSlide];
        riderRig.rotations[riderRig.forkSlide] = riderRig.restRotations[riderRig.forkSlide];
        if (riderRig.swing >= 0) {
            riderRig.translations[riderRig.swing] = riderRig.restTranslations[riderRig.swing];
            riderRig.rotations[riderRig.swing] = riderRig.restRotations[riderRig.swing];
        }
        riderRig.translations[t->modelPivot] = {};
        riderRig.rotations[t->modelPivot] = Quat{};
        return;
    }
    // The rates below divide by the step, so a zero step must leave here.
    if (dt <= 0) return;
    float step = std::min(dt, 1.0f / 30.0f);  // stiff springs: never integrate a longer step

    // A negative prevSpeed means no earlier step, which gives zero instead of a false burst of
    // acceleration.
    float a = r.prevSpeed >= 0 ? clamp((r.speed - r.prevSpeed) / step, -40, 40) : 0.0f;
    r.prevSpeed = r.speed;
    approach(r.accelSmooth, a, 10, step);

    float heave = 0;
    if (r.onLoop) {
        LoopInfo loop;
        // Speed squared over the loop's radius at this angle: 20 m/s gives about 20.5 at the
        // bottom, and 47 at the top, capped to 40.
        if (placedRound(r, loop)) heave = std::min(r.speed * r.speed / (14 + 5.5f * std::cos(loopAngle(loop.into))), 40.0f);
        r.groundVyValid = false;
    } else if (!r.airborne) {
        float g = r.speed * r.groundSlope;
        // The change in the ground's vertical speed. The flag is cleared in the air and on loops,
        // so a landing is not compared with the slope before takeoff.
        heave = r.groundVyValid ? (g - r.prevGroundVy) / step : 0.0f;
        r.prevGroundVy = g;
        r.groundVyValid = true;
    } else {
        r.groundVyValid = false;
    }
    approach(r.heaveSmooth, clamp(heave, -15, 40), 15, step);

    // A heave of 10 compresses both ends by 0.028; braking at 10 m/s^2 then adds 0.024 in front
    // and takes 0.016 off the rear.
    float base = 0.0028f * r.heaveSmooth;
    float front = base - 0.0024f * r.accelSmooth;  // braking dives the fork
    float rear = base + 0.0016f * r.accelSmooth;   // accelerating squats the rear
    bool frontLifted = r.airborne || r.wheelieBlend > 0.3f;
    bool rearLifted = r.airborne || r.stoppieBlend > 0.3f;
    // A lifted wheel hangs at its low stop, the same limit passed to suspensionSpring below.
    if (frontLifted) front = -0.04f;
    if (rearLifted) rear = -0.03f;
    float lateral = r.onLoop ? 0.0f : r.d;
    float frontRoad = frontLifted ? 0.0f : surfaceBump(r.s, lateral);
    float rearRoad = rearLifted ? 0.0f : surfaceBump(r.s - 1.44f, lateral);
    float impact = 0;
    suspensionSpring(r.forkTravel, r.forkVel, front, frontRoad, -0.04f, 0.12f, step, impact);
    suspensionSpring(r.swingTravel, r.swingVel, rear, rearRoad, -0.03f, 0.1f, step, impact);

    riderRig.translations[riderRig.forkSlide] =
        riderRig.restTranslations[riderRig.forkSlide] + Vec3{0, 1.09f * r.forkTravel, 0};
    if (riderRig.swing >= 0)
        riderRig.rotations[riderRig.swing] =
            riderRig.restRotations[riderRig.swing].mul(Quat::fromAxisAngle(kX, -1.754386f * r.swingTravel));
    // Height of the body over each wheel. With only the fork pressed in by 0.06, the model sinks
    // 0.03 and tips nose down by 0.042 rad.
    float frontDrop = frontRoad - r.forkTravel, rearDrop = rearRoad - r.swingTravel;
    riderRig.translations[t->modelPivot] = {0, (rearDrop + frontDrop) / 2, 0};
    riderRig.rotations[t->modelPivot] =
        Quat::fromAxisAngle(kX, 0.6944444f * (frontDrop - rearDrop));  // over the wheelbase

    if (!r.isPlayer || r.airborne || r.onLoop) return;
    // Raised by maximum, so a light knock does not cut a stronger shake short; cameraStep fades
    // it.
    if (impact > 0) cameraShake = std::max(cameraShake, clamp(0.12f * impact, 0.1f, 0.45f));
    float ad = std::fabs(r.d);
    if (ad > 8.25f && ad < 9.3f && r.speed > 12) {
        cameraShake = std::max(cameraShake, 0.07f);
        kerbBuzzTimer -= step;
        if (kerbBuzzTimer <= 0) {
            kerbBuzzTimer = 0.07f;
            if (audio) audio->noiseBurst(0.06f, 90, 420, 0.22f, kLowPass);
        }
    } else if (ad >= 9.3f && r.speed > 10) {
        cameraShake = std::max(cameraShake, 0.12f);
    }
}
