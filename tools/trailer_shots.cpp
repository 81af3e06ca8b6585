/*
 * Stages and films scripted race moments. setupTrailerShot resets the whole grid, lets
 * placeForShot move the riders the shot needs and clears the latches; stepTrailerShot then reads
 * the player's position and track frame, aims the camera and returns the time scale. The shot
 * number selects the table row and the case in both switches, so all three must stay in the same
 * order. The mark, the partner, the latches and the smoothed eyes carry state from one step to the
 * next.
 */
#include "tools/trailer_shots.h"

#include <algorithm>
#include <cmath>

#include "gfx/gfx.h"
#include "race/items.h"
#include "race/race.h"
#include "tools/shot_routines.h"

const TrailerShot trailerShots[kTrailerShotCount] = {
    {"sky reveal", 0, 1, 0, 3.0f}, {"side nitro", 1, 1, 0, 2.2f}, {"neon rain", 1, 2, 0, 2.6f},
    {"loop", 0, 0, 0, 3.2f},       {"ramp flip", 0, 1, 0, 3.6f},  {"shockwave", 0, 1, 0, 2.4f},
    {"duck", 0, 0, 0, 3.6f},       {"helmet city", 1, 2, 0, 1.8f}, {"wheelie", 0, 1, 0, 2.0f},
    {"hero", 0, 1, 0, 3.0f},       {"crash", 0, 0, 0, 2.6f},
};

namespace {
const Vec3 kUp{0, 1, 0};

// The smoothed eyes of shots 2, 4, 6, 9 and 10 and shot 9's lane, kept for the process.
Vec3 neonEye, rampEye, duckEye, crashEye;
float heroLane = 0;

void wetLook() {
    if (race.gfx) race.gfx->wetOverride = 1;
}

// A missing rival comes back as null, which placeRider ignores, so a short grid still plays the
// shot.
Rider* other(const std::vector<Rider*>& o, size_t i) { return i < o.size() ? o[i] : nullptr; }

// Every rider in a row behind the start line, as a shot's placement starts from.
void lineUp() {
    // Riders the shot does not place stay here at speed 0, the third one at 56 for example, far
    // from the shots' fixed positions.
    for (size_t i = 0; i < race.riders.size(); ++i) placeRider(race.riders[i], 50 + 3 * float(i), 0, 0);
}

void placeForShot(int shot) {
    Rider* p = race.player;
    std::vector<Rider*> o = otherRiders();
    switch (shot) {
    case 0:
        placeRider(p, 2070, -1.5f, 58);
        placePack(o, 2070, 57.5f, 5);
        // The mark lies 72 ahead of the player. At a steady 58 and the shot's time scale of 0.5
        // the player reaches it after about 2.5 s of shot time, within the 3 s the shot lasts.
        shotMark = 2142;
        break;
    case 1:
        placeRider(p, 3445, -2, 60);
        if (p) p->boostTimer = 3;
        placePack(o, 3447, 61, 4.5f);
        // Must follow placePack, which has just put this rival at 3442.5; it is moved to 3449, 4
        // ahead of the player.
        placeRider(other(o, 0), 3449, 3, 62);
        break;
    case 2:
        placeRider(p, 1270, -1, 52);
        placePack(o, 1270, 51.5f, 5);
        shotMark = 1328;
        wetLook();
        break;
    case 3: {
        float L = firstLoopStart();
        placeRider(p, L - 22, 0, 60);
        for (size_t i = 0; i < o.size(); ++i) placeRider(o[i], L - 34 - 9 * float(i), alternate(int(i), 2.5f), 60);
        break;
    }
    case 4: {
        int jump = 0;
        float J = firstBigJump(&jump);
        placeRider(p, J - 8, 0, 70);
        placeRider(other(o, 0), J - 20, 4, 69);
        placeRider(other(o, 1), J - 30, -4, 69);
        // The rest start at least 324 before the jump and at 40 against the player's 70, so they
        // stay far behind the flip.
        for (size_t i = 2; i < o.size(); ++i) placeRider(o[i], J - 300 - 12 * float(i), 0, 40);
        // firstBigJump gives -1 on a track without jumps, so the length is read only behind this
        // test.
        shotMark = J + (jump >= 0 ? track.jumps[size_t(jump)].length : 0.0f);
        break;
    }
    case 5: {
        // Distance along the track and lateral offset from the player. The farthest, {7, -1}, is
        // about 7.1 away, and all ride at the player's speed, so the ring is still close when the
        // shockwave goes off.
        static const float offsets[7][2] = {{3, -3}, {-3, 3}, {5.5f, 3.5f}, {-4, -3.5f}, {1, 4.8f}, {-6.5f, 0.5f}, {7, -1}};
        placeRider(p, 3150, 0, 50);
        for (size_t i = 0; i < o.size() && i < 7; ++i) placeRider(o[i], 3150 + offsets[i][0], offsets[i][1], 50);
        break;
    }
    case 6:
        placeRider(p, 715, -1.6f, 40);
        // The shove takes the nearest rider, so the partner has to be it: 0.4 ahead and 2.6 to the
        // side, while the next rival starts 16 behind.
        shotPartner = other(o, 1);
        for (size_t i = 0; i < o.size(); ++i)
            if (i == 1) placeRider(o[i], 715.4f, 1, 40);
            else placeRider(o[i], 699 - 6 * float(i), alternate(int(i), 3), 40);
        break;
    case 7:
        placeRider(p, 3440, 0, 66);
        if (p) p->boostTimer = 3;
        // These riders are 20 slower than the player and start ahead, so they are overtaken one
        // after another: the first, 18 ahead, after about 0.9 s.
        for (size_t i = 0; i < o.size(); ++i) placeRider(o[i], 3458 + 14 * float(i), alternate(int(i), 3.2f), 46);
        wetLook();
        race.cameraMode = kCameraHelmet;
        break;
    case 8:
        placeRider(p, 1480, -2, 44);
        if (p) p->aiWheelieTimer = 5;
        placePack(o, 1480, 43, 7);
        shotMark = 1514;
        break;
    case 9:
        placeRider(p, 4350, -1, 48);
        placePack(o, 4346, 47.5f, 4);
        shotMark = 4394;
        break;
    case 10:
        placeRider(p, 1586, -2, 52);
        shotPartner = other(o, 2);
        for (size_t i = 0; i < o.size(); ++i)
            if (i == 2) placeRider(o[i], 1600, 1.5f, 52);
            else placeRider(o[i], 1578 - 5 * float(i), alternate(int(i), 3), 52);
        break;
    default: break;
    }
}

// The camera looks up into the sky and tilts down onto the pack.
float skyReveal(const Vec3& P, float t) {
    Vec3 Fm, Sm;
    trackFrame(shotMark, Fm, Sm);
    Vec3 E = trackSpot(shotMark, 9.2f) + Vec3{0, 0.5f, 0};
    // The tilt runs from t 0.2 to 1.8 and the next line eases both ends. At t = 1, h and m are
    // both 0.5: the target is halfway from the sky to the player and the field of view is 54.
    float h = clamp((t - 0.2f) * 0.625f, 0, 1);
    float m = h * h * (3 - 2 * h);
    Vec3 start = E - 60 * Fm - 10 * Sm + 38 * kUp;
    Vec3 target = start + (P + 0.8f * kUp - start) * m;
    cinemaCamera(E, target, 70 - 32 * m, 0);
    return 0.5f;
}

float rampFlip(Rider& p, const Vec3& P, const Vec3& F, const Vec3& S, float t) {
    if (p.airborne && !shotFirstEvent) {
        shotFirstEvent = true;
        planFlipSuperman(p);
        logFilmEvent(t, "launch");
    }
    // Needs the launch latch, otherwise the run-up on the road would count as a landing.
    if (shotFirstEvent && !p.airborne && !shotSecondEvent) {
        shotSecondEvent = true;
        logFilmEvent(t, "land");
    }
    Vec3 goal = P - 13 * S + 3 * F;
    // Above a height of 2 the camera follows just 65% of the rise, so the rider climbs in relation
    // to it: at P.y = 5 the goal is 5.15, at P.y = 2 it is 3.2. It is kept at 1 or higher.
    goal.y = std::max(P.y + 1.2f - 0.35f * std::max(P.y - 2, 0.0f), 1.0f);
    smoothEye(rampEye, goal, t, 0.12f);
    cinemaCamera(rampEye, P + 0.6f * kUp, 44, 0);
    if (p.airborne) return 0.42f;
    return shotSecondEvent ? 0.6f : 1.0f;
}

float duckShot(const Vec3& P, const Vec3& F, const Vec3& S, float t) {
    // The 0.45 here and in the time scale below belong together: slow motion begins as the shove
    // becomes due.
    shoveForQuack(t, 0.45f);
    Vec3 B = shotPartner ? bodyOf(*shotPartner) : P;
    smoothEye(duckEye, P + 5.2f * F + 0.4f * S + 1.25f * kUp, t, 0.25f);
    // Until the fall the view centres between the two riders; afterwards it moves just 35% of the
    // way to the partner, so a body left far behind does not pull the player out of the picture.
    Vec3 target = shotSecondEvent ? P + (B - P) * 0.35f + 0.85f * kUp : (P + B) * 0.5f + 0.85f * kUp;
    cinemaCamera(duckEye, target, 46, 0);
    if (t < 0.45f) return 0.9f;
    return t < 2.9f ? 0.16f : 0.5f;
}

float crashShot(const Vec3& P, float t) {
    Rider* partner = shotPartner;
    if (t > 0.55f && !shotFirstEvent) {
        shotFirstEvent = true;
        if (partner) {
            // Cleared right before the crash, in case the rider has gained immunity since it was
            // placed.
            partner->immunity = 0;
            race.crash(partner, 1.0f);
        }
        logFilmEvent(t, "crash");
    }
    Vec3 B = partner ? bodyOf(*partner) : P;
    Vec3 Fb, Sb;
    // Reading race.player without a test relies on stepTrailerShot, which returns early when there
    // is no player.
    trackFrame(partner ? partner->s : race.player->s, Fb, Sb);
    // Once the partner is down the eye closes just 4% of the gap per call instead of 30%, so it
    // drifts after the tumbling body rather than sticking to it.
    smoothEye(crashEye, B - 6 * Fb - 4.5f * Sb + 1.6f * kUp, t, partner && partner->crashed ? 0.04f : 0.3f);
    cinemaCamera(crashEye, B + 0.7f * kUp, 44, 0);
    return shotFirstEvent ? 0.22f : 0.8f;
}
}  // namespace

void setupTrailerShot(int shot) {
    lineUp();
    placeForShot(shot);
    shotFirstEvent = shotSecondEvent = false;
}

float stepTrailerShot(int shot, float t) {
    Rider* pr = race.player;
    if (!pr) return 1;
    Rider& p = *pr;
    Vec3 P = bodyOf(p), F, S;
    trackFrame(p.s, F, S);
    switch (shot) {
    case 0: return skyReveal(P, t);
    case 1:
        // The camera rides 2.4 to the side and slips backwards along the bike, from 1.6 ahead at
        // the start to about 0.4 behind at 2.2 s.
        cinemaCamera(P - 2.4f * S + (1.6f - 0.9f * t) * F + 0.5f * kUp, P + 0.4f * F + 0.62f * kUp, 50, -0.04f);
        return 1;
    case 2:
        smoothEye(neonEye, P + (8.5f - 2.2f * t) * F + (2.6f - 0.6f * t) * S + 0.55f * kUp, t, 0.3f);
        cinemaCamera(neonEye, P - 2 * F + 0.75f * kUp, 44, 0.05f);
        return 0.5f;
    // The camera is left to the race; time slows just where there is a loop to show.
    case 3: return track.loops.empty() ? 1.0f : 0.6f;
    case 4: return rampFlip(p, P, F, S, t);
    case 5:
        if (t > 0.5f && !shotFirstEvent) {
            shotFirstEvent = true;
            // The item is handed over right before its use, as placement leaves the rider with
            // nothing held. The latch above keeps later steps from firing another.
            p.heldItem = kShockwave;
            race.useItem(&p);
            logFilmEvent(t, "shockwave");
        }
        cinemaCamera(P - (2 * t + 9) * F + 3 * S + (0.8f * t + 4.5f) * kUp, P + 3 * F, 52, 0);
        return shotFirstEvent ? 0.35f : 0.6f;
    case 6: return duckShot(P, F, S, t);
    case 7: return 1;
    case 8: {
        // Set again on each step so that the wheelie does not run out during the shot.
        p.aiWheelieTimer = 5;
        Vec3 Fm, Sm;
        trackFrame(shotMark, Fm, Sm);
        Vec3 eye = trackSpot(shotMark, -7.8f) + 2 * t * Fm;
        eye.y = 0.45f;
        cinemaCamera(eye, P + 0.8f * kUp, 34, 0.05f);
        return 0.5f;
    }
    case 9: {
        if (t > 0.3f) p.aiWheelieTimer = 4;
        // Fixed while the shot starts, so the camera keeps its own lane when the player later
        // drifts: from d = -1 it stays at 0.9.
        if (t < 0.02f) heroLane = p.d + 1.9f;
        Vec3 Fm, Sm;
        trackFrame(shotMark, Fm, Sm);
        Vec3 eye = trackSpot(shotMark, heroLane) + 3 * t * Fm;
        eye.y = 0.35f;
        cinemaCamera(eye, P + 0.95f * kUp, 34, 0);
        return t < 1.2f ? 0.55f : 0.3f;
    }
    case 10: return crashShot(P, t);
    default: return 1;
    }
}
