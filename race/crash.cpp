/*
 * Throws a rider off the bike and later puts the rider back on the road. crash turns the rider
 * into a ragdoll and draws the starting motion of wreck and body; it returns false and changes
 * nothing when the rider is already down or immune. respawn ends the ragdoll, moves the rider
 * forward and grants a spell of immunity, or eliminates a rider whose lives are spent. The speed
 * to restart with is stored at the crash, because the rider's own speed is zeroed there.
 */
#include <algorithm>
#include <cmath>

#include "app/random.h"
#include "audio/audio_engine.h"
#include "race/race.h"
#include "race/track_query.h"

namespace {
// The rider's world heading: the track heading under it plus its yaw.
float worldHeading(const Rider& r) { return trackAt(raceToCentre(r.s)).heading + r.yaw; }

// grabId is left alone, so crash resets it separately.
void clearAirAndTricks(Rider& r) {
    r.airborne = false;
    r.onLoop = false;
    r.flipAngle = r.spinAngle = 0;
    r.flipRate = r.spinRate = 0;
    r.supermanBlend = r.wheelieBlend = r.stoppieBlend = 0;
    r.grabBlend = 0;
}
}  // namespace

bool Race::crash(Rider* r, float side) {
    if (r->crashed || r->immunity > 0) return false;
    float theta = worldHeading(*r);
    Vec3 f{-std::sin(theta), 0, -std::cos(theta)};
    Vec3 across{std::cos(theta), 0, -std::sin(theta)};
    float v = r->speed;
    // Has to be read before clearAirAndTricks drops the airborne flag. A falling rider counts as 0
    // and is not driven into the ground.
    float vy = r->airborne ? std::max(r->vSpeed, 0.0f) : 0.0f;

    RigState& riderRig = r->rig;
    const RigTemplate* t = riderRig.rig;
    if (t) {
        riderRig.rotations[t->pitchPivot] = Quat{};
        riderRig.rotations[t->spinPivot] = Quat{};
        riderRig.translations[t->innerPivot] = {};
        riderRig.translations[t->pitchPivot] = {};
    }
    // Brings the heading into the range of one turn around zero: 7 rad becomes about 0.72.
    r->wreckHeading = std::atan2(std::sin(theta), std::cos(theta));
    if (t) riderRig.rotations[t->rootPivot] = Quat::fromAxisAngle({0, 1, 0}, r->wreckHeading);
    clearAirAndTricks(*r);
    // The pivots are levelled first and the pose rebuilt after, since the hips' world position on
    // the next line is read from that pose.
    riderRig.updatePose();
    riderRig.ragdollPosition = riderRig.worldPosition(riderRig.hips);
    riderRig.ragdollRotation = Quat{};
    riderRig.ragdollAngles = {};
    Mat4 toOrigin = Mat4::fromTRS(-riderRig.ragdollPosition, Quat{}, {1, 1, 1});
    // Holds the rider's transform relative to the hips, so the ragdoll can turn about them.
    riderRig.ragdollOffset = riderRig.riderNode >= 0 ? toOrigin.mul(riderRig.world[riderRig.riderNode]) : toOrigin;
    riderRig.ragdoll = true;
    r->crashed = true;

    // A crash at 60 restarts at 42.6, and one at 80 is held to 50.
    r->respawnSpeed = clamp(0.71f * v, 23, 50);
    r->crashTimer = 0;
    r->crashSide = side;
    r->wreckVel = f * (0.85f * v) + across * (7 * side);
    r->wreckVel.y = vy + 2.8f;
    float signDraw = randf();
    float rate = randf();
    r->wreckSpin = (2 + 3 * rate) * (signDraw < 0.5f ? -1.0f : 1.0f);
    // The body keeps more of the speed than the wreck, so the rider flies ahead of the bike, and
    // both go toward the pushed side.
    r->bodyVel = f * (0.95f * v) + across * (5 * side);
    float bodyUp = randf();
    r->bodyVel.y = 4.4f + 1.3f * bodyUp;
    float sx = randf();
    float sy = randf();
    float sz = randf();
    r->bodySpin = {22 * sx - 11, 12 * sy - 6, 22 * sz - 11};
    r->crashForward = f;
    r->crashAcross = across;
    if (r->isPlayer) crashCamera = true;

    Vec3 rootPos = t ? riderRig.translations[t->rootPivot] : Vec3{};
    crashBurst(rootPos, v, r->paintLinear, f);
    r->crashLight = 1.3f;
    r->sparkAccumulator = 0;
    r->crashLightPos = {rootPos.x, 0.04f, rootPos.z};

    float dist = (camera.eye - rootPos).length();
    // Full volume up to 27 m from the camera, then fading to a floor of 0.08 at about 110 m.
    if (audio) audio->playSound(kSoundCrash, clamp(1.3f - dist / 90, 0.08f, 1), 1, 0.08f);
    if (dist < 55) {
        // Taking the larger value keeps a longer slow motion already running from being cut short.
        if (settings.slowmo) slowMoTimer = std::max(slowMoTimer, 0.19f);
        cameraShake = std::max(cameraShake, 0.19f);
    }
    if (r->isPlayer)
        rumble(0.35f, 0.28f);
    else if (dist < 120)
        rumble(0.25f, 0.10f);
    if (r->isPlayer) announce("Nice dismount!", "Back in a second", 0);
    r->grabId = 0;
    r->grabBlend = 0;
    r->wobbleTimer = 0;
    // The pole is lost for good and flies off as three pieces with half the rider's forward speed.
    if (r->hasPole) {
        r->hasPole = false;
        r->swingClock = -1;
        const Vec3 colours[3] = {{0.9f, 0.05f, 0.03f}, {0.95f, 0.93f, 0.88f}, {0.9f, 0.05f, 0.03f}};
        for (const Vec3& c : colours) {
            float u1 = randf(), u2 = randf(), u3 = randf();
            float w1 = randf(), w2 = randf(), w3 = randf();
            Debris piece;
            piece.position = riderRig.ragdollPosition + Vec3{0, 1, 0};
            piece.velocity = {0.5f * v * f.x + 6 * u1 - 3, 3 + 4 * u2, 0.5f * v * f.z + 6 * u3 - 3};
            piece.spin = {16 * w1 - 8, 16 * w2 - 8, 16 * w3 - 8};
            piece.life = 2.5f;
            piece.colour = c;
            debris.push_back(piece);
        }
    }
    if (setup.mode == kModeLastRiderStanding && phase == kPhaseRacing) {
        // The life goes now, but the rider is eliminated only in respawn, so a last crash still
        // plays out.
        r->lives -= 1;
        if (r->isPlayer && r->lives > 0)
            announce("Crashed", std::to_string(r->lives) + (r->lives == 1 ? " life left" : " lives left"), 1);
    }
    r->speed = 0;
    r->aiSwingTimer = 0;
    r->brakeSmooth = 0;
    r->armSwing = 0;
    return true;
}

// Undoes what crash did to the rig by putting the rider's nodes back at rest and the hips on the
// seat. It does nothing for a rider without a ragdoll, and then crashed is left as it is too.
void Race::endRagdoll(Rider* r) {
    RigState& riderRig = r->rig;
    if (!riderRig.ragdoll) return;
    riderRig.ragdoll = false;
    if (riderRig.riderNode >= 0) {
        riderRig.translations[riderRig.riderNode] = riderRig.restTranslations[riderRig.riderNode];
        riderRig.rotations[riderRig.riderNode] = riderRig.restRotations[riderRig.riderNode];
    }
    for (int32_t n : riderRig.bodyNodes) riderRig.rotations[n] = riderRig.restRotations[n];
    if (riderRig.hips >= 0) riderRig.translations[riderRig.hips] = riderRig.hipsSeat;
    r->bank = 0;
    if (riderRig.rig) riderRig.translations[riderRig.rig->rootPivot].y = 0;
    r->crashed = false;
}

void Race::respawn(Rider* r) {
    if (setup.mode == kModeLastRiderStanding && phase == kPhaseRacing && r->lives < 1) {
        eliminate(r, "out of lives");
        return;
    }
    endRagdoll(r);
    r->immunity = 3.25f;
    // A restart speed of 50 moves the rider 39 m on. Everything below that depends on the place,
    // such as the loop test and the jump height, needs this new distance.
    r->s += std::max(0.78f * r->respawnSpeed, 5.0f);
    LoopInfo loop;
    // A rider must not restart partway round a loop: at 30 m into it, the remaining ride plus 50 m
    // is added.
    if (loopAt(r->s, loop) && loop.inside && loop.into < kLoopRide) r->s += (kLoopRide - loop.into) + 50;
    r->d = clamp(r->d, -6, 6);
    r->speed = r->respawnSpeed;
    r->yaw = 0;
    r->bank = 0;
    r->height = jumpHeight(r->s);
    r->vSpeed = 0;
    r->groundVy = r->groundSlope = 0;
    clearAirAndTricks(*r);
    r->yawRateValid = false;
    if (r->isPlayer) {
        crashCamera = false;
        nitro = std::max(nitro, 0.4f);
        flashColor = {0.16f, 0.50f, 0.63f};
        flash = 0.09f;
    }
}
