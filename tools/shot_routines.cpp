/*
 * Places riders, measures the track and sets the camera for scripted film shots. Race distances
 * and lateral offsets become world points through trackPointRace, and placePack puts its riders
 * down through placeRider. cinemaCamera fills both the eye and target of race.camera and the view
 * derived from them. The events file, the latches and the partner are shared globals: a shot's
 * set-up has to clear the latches before shoveForQuack can fire again.
 */
#include "tools/shot_routines.h"

#include <cmath>

#include "app/random.h"
#include "race/race.h"
#include "race/track_query.h"
#include "ui/race_readouts.h"

FILE* eventsFile = nullptr;
bool shotFirstEvent = false, shotSecondEvent = false;
float shotMark = 0;
Rider* shotPartner = nullptr;

namespace {
// A track without loops or gaps still gives the loop shots somewhere to start.
constexpr float kNoLoopDistance = 1000;
// The rival driving's lane choice and shove wait out the whole shot.
constexpr float kHoldForShot = 99;

Vec3 flatUnit(float dx, float dz) { return normalize(Vec3{dx, 0, dz}); }
}  // namespace

void logFilmEvent(float t, const char* text) {
    if (!eventsFile) return;
    std::fprintf(eventsFile, "%.4f %s\n", double(t), text);
    std::fflush(eventsFile);
}

float firstLoopStart() {
    if (!track.loops.empty()) return track.loops[0].race;
    if (!track.gaps.empty()) return track.gaps[0].race;
    return kNoLoopDistance;
}

float firstBigJump(int* index) {
    int found = -1;
    // The search ends at the first big jump because found is part of the loop condition. Small,
    // small, big gives 2; small, small gives 0 through the fallback below.
    for (size_t i = 0; i < track.jumps.size() && found < 0; ++i)
        if (track.jumps[i].big) found = int(i);
    if (found < 0 && !track.jumps.empty()) found = 0;
    if (index) *index = found;
    return found < 0 ? 0.0f : track.jumps[size_t(found)].race;
}

// Both directions are differences of ground points: forward looks 2 ahead along the track, side
// looks 1 across it. Height is dropped before normalising, so a slope does not tilt them.
void trackFrame(float s, Vec3& forward, Vec3& side) {
    GroundPoint p0 = trackPointRace(s, loopLateral(s, 0, 1));
    GroundPoint p2 = trackPointRace(s + 2, loopLateral(s + 2, 0, 1));
    GroundPoint pS = trackPointRace(s, loopLateral(s, 1, 1));
    forward = flatUnit(p2.x - p0.x, p2.z - p0.z);
    side = flatUnit(pS.x - p0.x, pS.z - p0.z);
}

Vec3 trackSpot(float s, float d) {
    const GroundPoint& p = trackPointRace(s, loopLateral(s, d, 1));
    return {p.x, 0, p.z};
}

Vec3 bodyOf(const Rider& r) { return riderBodyPosition(r); }

// h is horizontal and at right angles to the view. Looking along +z it is (-1, 0, 0), so a roll of
// 0.05 gives about (-0.05, 1, 0), and a roll of 0 gives plain vertical.
Vec3 cinemaUp(const Vec3& direction, float roll) {
    Vec3 h = flatUnit(-direction.z, direction.x);
    float sr = std::sin(roll);
    return {sr * h.x, std::cos(roll), sr * h.z};
}

void cinemaCamera(const Vec3& eye, const Vec3& target, float fovDeg, float roll) {
    RaceCamera& cam = race.camera;
    cam.eye = eye;
    cam.target = target;
    cam.up = cinemaUp(target - eye, roll);
    cam.fov = fovDeg;
    // What the scene submission hands the renderer, with the projection for the window's aspect.
    cam.position = eye;
    cam.view = lookAt(eye, target, cam.up);
    // The factor is pi / 180: a fov of 44 becomes about 0.768 radians.
    cam.fovRadians = fovDeg * 0.017453294f;
    cam.nearZ = 0.08f;
    cam.offCentre = false;
}

// Accepts null, so set-ups can pass a rival the grid does not have. It also clears aiWheelieTimer,
// so a shot that wants a wheelie must set that timer after placing the rider.
void placeRider(Rider* r, float s, float d, float v) {
    if (!r) return;
    r->crashed = false;
    r->rig.ragdoll = false;
    r->s = s;
    r->d = d;
    r->speed = v;
    r->aiLaneTarget = d;
    r->aiLaneTimer = kHoldForShot;
    // Taken from the jump surface at s, so a rider put down on a ramp stands on it.
    r->height = jumpHeight(s);
    r->vSpeed = 0;
    r->airborne = false;
    r->yawRateValid = false;
    r->immunity = 0;
    r->aiShoveCooldown = kHoldForShot;
    r->heldItem = 0;
    r->aiWheelieTimer = 0;
    r->yaw = 0;
}

std::vector<Rider*> otherRiders() {
    std::vector<Rider*> out;
    for (Rider* r : race.riders)
        if (r != race.player) out.push_back(r);
    return out;
}

void placePack(const std::vector<Rider*>& riders, float s0, float speed0, float gap) {
    for (size_t k = 0; k < riders.size(); ++k) {
        int i = int(k);
        // Keep the order and number of these draws: the sequence is shared, so a change here
        // alters what later users of it receive.
        float u1 = randf();
        float u2 = randf();
        bool odd = i % 2 != 0;
        float speed = speed0 - 0.6f + 1.2f * u1;
        float lateral = (odd ? 3.2f : -3.2f) - 0.8f + 1.6f * u2;
        // With s0 2070 and gap 5 the first rider goes to 2065, the second to 2063 and the third to
        // 2060; the odd ones hang back by 0.4 of the gap so a pair is not level.
        float s = s0 - float(i / 2 + 1) * gap - (odd ? 0.4f * gap : 0.0f);
        placeRider(riders[k], s, lateral, speed);
    }
}

void planFlipSuperman(Rider& r) {
    r.aiTrickPlanned = true;
    r.aiFlips = 1;
    r.aiSpins = 0;
    r.aiSuperman = 1;
    r.aiGrabPlan = 0;
}

void shoveForQuack(float t, float at) {
    if (t > at && !shotFirstEvent) {
        shotFirstEvent = true;
        race.shoveCooldown = 0;
        race.startShove(0);
        logFilmEvent(t, "shove");
    }
    if (shotFirstEvent && shotPartner && shotPartner->crashed && !shotSecondEvent) {
        shotSecondEvent = true;
        logFilmEvent(t, "quack");
    }
}

void smoothEye(Vec3& eye, const Vec3& goal, float t, float k) {
    // The step is a share of the remaining distance per call, not per second: with k 0.25, four
    // calls cover about 68% of the way to a fixed goal.
    if (t < 0.02f) eye = goal;
    else eye = eye + (goal - eye) * k;
}
