// Pole stands beside the road and pole whacks: the pick-up, the swing and its hit, the snap
// after the third hit, the rivals' own swings and the head squash of a bonked rider.
// Online, poles can be neither picked up nor land a hit.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/random.h"
#include "audio/audio_engine.h"
#include "race/poles.h"
#include "race/race.h"
#include "race/track_query.h"

const float headSquashTable[kHeadSquashFrames][2] = {
    {1, 1},         {1.21f, 0.76f},   {1.42f, 0.52f},   {1.32f, 0.645f},  {1.1f, 0.92f},    {0.88f, 1.195f},
    {0.78f, 1.32f}, {0.843f, 1.245f}, {0.98f, 1.08f},   {1.117f, 0.915f}, {1.18f, 0.84f},   {1.139f, 0.881f},
    {1.05f, 0.97f}, {0.961f, 1.059f}, {0.92f, 1.1f},    {0.934f, 1.085f}, {0.966f, 1.051f}, {1.004f, 1.009f},
    {1.036f, 0.975f}, {1.05f, 0.96f}, {1.047f, 0.962f}, {1.04f, 0.968f},  {1.03f, 0.976f},  {1.02f, 0.984f},
    {1.01f, 0.992f}, {1.003f, 0.998f}, {1, 1},
};

// Format strings for a single name argument; the third has no %s and printf ignores the spare
// argument. The pick is masked with 3, so the table has to keep four entries.
const char* const bonkTemplates[4] = {
    "BONK! %s got the pole treatment!",
    "%s just got bonked into next week!",
    "That's not how you use a pole! Wait, it is!",
    "%s will be feeling that one tomorrow!",
};

namespace {
constexpr float kStandLateral = 7.6f;
constexpr float kStandRespawn = 14;
constexpr float kLoopZone = 132.9646f;  // from 45 m before a loop's start to its far side

// Blending a quaternion with itself leaves its direction alone, so what remains is the normalising
// step of the nlerp.
Quat normalised(const Quat& q) { return quatNlerp(q, q, 0); }

// A pure bend about the local z axis with the given z component.
Quat bendZ(float z) { return {0, 0, z, std::sqrt(std::max(0.0f, 1 - z * z))}; }

// Keyframes of the swings: the grip and base rotation, and separately the segment bends,
// filled frame by frame between the keys.
struct PoseKey {
    int frame;
    Vec3 grip;
    Quat qA;
};
struct BendKey {
    int frame;
    // Each is the sine of half the bend angle: -0.349 is a bend of about 41 degrees.
    float b, c;  // z components of the middle and tip bends
};

constexpr Vec3 kCarryGrip{0.36f, 1.4f, 0.02f};
constexpr Quat kCarryBase{-0.042f, -0.955f, -0.243f, 0.165f};
constexpr Quat kSwingNegRest{0.087f, 0.969f, 0.23f, 0.021f};

// The strike key at frame 23 matches the frame at which updatePoles tests the hit, and the last
// key is the table's final frame, 53. Change these together with the limits there.
const PoseKey kSwingNegPose[] = {
    {0, kCarryGrip, kSwingNegRest},
    {9, {0.5f, 1.5f, 0.1f}, kSwingNegRest},  // wind-up toward the other side
    {23, {-0.26f, 1.3f, -0.3f}, {-0.628f, 0.774f, -0.063f, 0.051f}},
    {24, {-0.258f, 1.3f, -0.298f}, {-0.623f, 0.778f, -0.065f, 0.052f}},
    {53, kCarryGrip, kSwingNegRest},
};
const BendKey kSwingNegBend[] = {
    {0, 0, 0}, {9, 0.06f, 0.09f}, {23, -0.208f, -0.349f}, {24, -0.145f, -0.264f},
    {34, 0.07f, 0.1f}, {44, -0.02f, -0.03f}, {53, 0, 0},
};
// Strikes at frame 20 and ends at 47, the limits updatePoles uses for this side.
const PoseKey kSwingPosPose[] = {
    {0, kCarryGrip, kCarryBase},
    {8, {0.25f, 1.5f, 0.05f}, kCarryBase},
    {20, {0.8f, 1.2f, -0.24f}, {-0.479f, -0.496f, -0.388f, 0.611f}},
    {24, {0.78f, 1.22f, -0.22f}, {-0.43f, -0.512f, -0.331f, 0.666f}},
    {47, kCarryGrip, kCarryBase},
};
// From 20 to 24 the bend flips sign, the whip of the pole after the strike, and then rings out to
// straight.
const BendKey kSwingPosBend[] = {
    {0, 0, 0}, {8, -0.05f, -0.08f}, {20, 0.191f, 0.321f}, {24, -0.225f, -0.244f},
    {32, 0.08f, 0.11f}, {40, -0.02f, -0.03f}, {47, 0, 0},
};

template <size_t P, size_t B>
void fillSwing(PolePose* out, int frames, const PoseKey (&pose)[P], const BendKey (&bend)[B]) {
    // Both indexes move forward with f and stop at the last pair, so index + 1 stays in range.
    // Keys must be in rising frame order without repeats, as their spacing is a divisor.
    size_t p = 0, b = 0;
    for (int f = 0; f < frames; ++f) {
        while (p + 2 < P && pose[p + 1].frame <= f) ++p;
        while (b + 2 < B && bend[b + 1].frame <= f) ++b;
        const PoseKey& p0 = pose[p];
        const PoseKey& p1 = pose[p + 1];
        const BendKey& b0 = bend[b];
        const BendKey& b1 = bend[b + 1];
        // Frame 30 of the -d swing lies between pose keys 24 and 53, tp = 6 / 29 = 0.21, but
        // between bend keys 24 and 34, tb = 0.6, which gives the tip -0.264 + 0.6 * 0.364 =
        // -0.046.
        float tp = clamp(static_cast<float>(f - p0.frame) / static_cast<float>(p1.frame - p0.frame), 0, 1);
        float tb = clamp(static_cast<float>(f - b0.frame) / static_cast<float>(b1.frame - b0.frame), 0, 1);
        out[f].grip = Vec3::lerp(p0.grip, p1.grip, tp);
        out[f].qA = quatNlerp(p0.qA, p1.qA, tp);
        out[f].qB = bendZ(lerp(b0.b, b1.b, tb));
        out[f].qC = bendZ(lerp(b0.c, b1.c, tb));
    }
}

struct PoleTables {
    PolePose swingNeg[kPoleSwingNegFrames];
    PolePose carry[kPoleCarryFrames];
    PolePose swingPos[kPoleSwingPosFrames];
    PoleTables() {
        fillSwing(swingNeg, kPoleSwingNegFrames, kSwingNegPose, kSwingNegBend);
        fillSwing(swingPos, kPoleSwingPosFrames, kSwingPosPose, kSwingPosBend);
        // A slow sway of the carried pole, the tip trailing the middle by a tenth of the loop.
        for (int f = 0; f < kPoleCarryFrames; ++f) {
            carry[f].grip = kCarryGrip;
            carry[f].qA = normalised(kCarryBase);
            // A z of 0.0349 is a bend of 4 degrees. The sine covers one full period in the table,
            // so frame 59 runs on into frame 0 without a jump.
            carry[f].qB = bendZ(0.0349f * std::sin(kTwoPi * static_cast<float>(f) / kPoleCarryFrames));
            carry[f].qC = bendZ(0.0454f * std::sin(kTwoPi * static_cast<float>(f - 6) / kPoleCarryFrames));
        }
    }
};

const PoleTables& tables() {
    static const PoleTables t;
    return t;
}

// Combat sounds fade with the distance from the camera.
float soundGain(const Vec3& eye, const Vec3& at) { return clamp(1.3f - (eye - at).length() / 90, 0.1f, 1); }

Vec3 rootPosition(const Rider& r) { return r.rig.rig ? r.rig.translations[r.rig.rig->rootPivot] : Vec3{}; }

Vec3 translationOf(const Mat4& m) { return {m.m[12], m.m[13], m.m[14]}; }

bool standBlocked(float s, float L) {
    // Sampling s from 40 before to 40 after widens the zone to 85 m before a loop's start and
    // about 173 past it, and wrapping each sample covers the lap seam: with a loop at 10 and s = L
    // - 20, the offset 20 wraps to 0, x is -10 and the spot is blocked.
    for (int o = -40; o <= 40; o += 10)
        for (const TrackLoop& loop : track.loops) {
            float x = wrapDistance(s + static_cast<float>(o), L) - loop.race;
            if (x >= -45 && x < kLoopZone) return true;
        }
    for (const TrackJump& j : track.jumps)
        if (std::fabs(trackDelta(s - j.race)) < 70) return true;
    return false;
}

bool hittable(const Rider* o) { return !o->crashed && !o->eliminated && o->immunity <= 0; }

// Three hits and the pole breaks: its segments fly off as six red and white pieces.
void snapPole(Race& rc, Rider* r) {
    PoleSegments seg = rc.poleTransform(r);
    r->hasPole = false;
    const Mat4* matrices[3] = {&seg.base, &seg.middle, &seg.tip};
    for (int j = 0; j < 6; ++j) {
        float vx = randf(), vy = randf(), vz = randf();
        float wx = randf(), wy = randf(), wz = randf();
        Debris piece;
        // Each segment gives two pieces, one of each colour: the base makes j = 0, pale, and j =
        // 3, red.
        piece.position = translationOf(*matrices[j % 3]);
        piece.velocity = {8 * vx - 4, 2 + 4 * vy, 8 * vz - 4};
        piece.spin = {18 * wx - 9, 18 * wy - 9, 18 * wz - 9};
        piece.life = 2.5f;
        piece.colour = j % 2 == 0 ? Vec3{0.95f, 0.93f, 0.88f} : Vec3{0.9f, 0.05f, 0.03f};
        rc.debris.push_back(piece);
    }
    if (rc.audio) rc.audio->playSound(kSoundPoleSnap, 1, 1, 0.04f);
    if (r->isPlayer) rc.showScoreLine("Pole snapped! Find another", 0);
}
}  // namespace

const PolePose* poleKeyframes(int table, int& frames) {
    const PoleTables& t = tables();
    if (table == 0) {
        frames = kPoleSwingNegFrames;
        return t.swingNeg;
    }
    if (table == 2) {
        frames = kPoleSwingPosFrames;
        return t.swingPos;
    }
    frames = kPoleCarryFrames;
    return t.carry;
}

void placePoleStands() {
    std::vector<PoleStand>& stands = race.poleStands;
    stands.clear();
    float L = track.lapLength;
    if (!(L >= 500)) return;
    // One slot per 240 m but at least 6: a lap of 3000 gives 12 slots, 250 apart, the first at
    // 125. Blocked slots are dropped, not moved, so fewer stands may result.
    int n = std::max(6, static_cast<int>(L * 0.00416666688f));
    float side = 1;
    for (int i = 0; i < n; ++i) {
        float s = (static_cast<float>(i) + 0.5f) * L / static_cast<float>(n);
        if (standBlocked(s, L)) continue;
        PoleStand stand;
        stand.s = s;
        stand.lateral = kStandLateral * side;
        stand.respawn = 0;
        const GroundPoint& g = trackPointRace(s, loopLateral(s, stand.lateral, 1));
        float x = g.x, z = g.z;
        stand.pos = {x, jumpHeight(s), z};
        stands.push_back(stand);
        // Flipped just for stands that were placed, so the sides keep alternating across a skipped
        // slot.
        side = -side;
    }
}

PolePose whackArmPose(const Rider* r) {
    int n = 0;
    const PolePose* frames;
    float c;
    bool carrying = r->swingClock < 0;
    if (carrying) {
        frames = poleKeyframes(1, n);
        // A poleClock of 1.525 s is frame 91.5, which wraps to 31.5: halfway between frames 31 and
        // 32.
        c = std::fmod(r->poleClock * 60, 60.0f);
        if (c < 0) c += 60;
    } else {
        frames = poleKeyframes(r->whackSide > 0 ? 2 : 0, n);
        c = r->swingClock * 60;
    }
    int i = std::clamp(static_cast<int>(c), 0, n - 1);
    // The carry loop blends from its last frame to its first; a swing does not repeat, so it holds
    // the last one.
    int next = carrying ? (i + 1) % n : std::min(i + 1, n - 1);
    float t = clamp(c - static_cast<float>(i), 0, 1);
    const PolePose& a = frames[i];
    const PolePose& b = frames[next];
    return {Vec3::lerp(a.grip, b.grip, t), quatNlerp(a.qA, b.qA, t), quatNlerp(a.qB, b.qB, t), quatNlerp(a.qC, b.qC, t)};
}

PoleSegments Race::poleTransform(const Rider* r) const {
    PolePose pose = whackArmPose(r);
    // Rotations add up along the pole: the middle segment takes the base's turn plus its own bend,
    // and the tip takes both plus its own.
    Quat qAB = normalised(pose.qA.mul(pose.qB));
    Quat qABC = normalised(qAB.mul(pose.qC));
    // The grip sits 0.16 up from the butt. On a straight pole the joints are then 0.74 and 1.59
    // beyond the grip.
    Vec3 butt = pose.grip - pose.qA.rotate({0, 0.16f, 0});
    Vec3 middle = butt + pose.qA.rotate({0, 0.9f, 0});
    Vec3 tip = middle + qAB.rotate({0, 0.85f, 0});

    const RigState& riderRig = r->rig;
    Mat4 W = riderRig.rig ? riderRig.world[riderRig.rig->modelPivot] : Mat4::identity();
    Vec3 gripWorld = W.transformPoint(pose.grip);
    // The hand and the pole stay together when the arm pose puts the hand near the grip.
    Vec3 offset;
    int32_t hand = riderRig.findNode("HandR");
    if (hand >= 0) {
        Vec3 h = riderRig.worldPosition(hand);
        if ((h - gripWorld).length() <= 0.35f) offset = h - gripWorld;
    }
    Mat4 M = Mat4::fromTRS(offset, Quat{}, {1, 1, 1}).mul(W);

    // The pole takes back most of the bike's lean while carried, less mid-swing.
    Vec3 up = normalize(Vec3{W.m[4], W.m[5], W.m[6]});
    // The horizontal part of the unit up vector is the sine of the lean. Turning about the level
    // axis at right angles to it brings the pole back upright by 2k of the lean: for 40 degrees
    // that is 30 while carried and 14 in a swing. Near zero lean the axis is undefined, so the
    // step is skipped.
    float h = std::sqrt(up.x * up.x + up.z * up.z);
    if (h > 0.001f) {
        float k = r->swingClock < 0 ? 0.375f : 0.175f;
        Vec3 c = gripWorld + offset;
        Quat R = Quat::fromAxisAngle({-up.z / h, 0, up.x / h}, 2 * k * std::asin(std::min(h, 1.0f)));
        Mat4 about = Mat4::fromTRS(c, Quat{}, {1, 1, 1})
                         .mul(Mat4::fromTRS({}, R, {1, 1, 1}))
                         .mul(Mat4::fromTRS(-c, Quat{}, {1, 1, 1}));
        M = about.mul(M);
    }
    const Vec3 one{1, 1, 1};
    return {M.mul(Mat4::fromTRS(butt, pose.qA, one)), M.mul(Mat4::fromTRS(middle, qAB, one)),
            M.mul(Mat4::fromTRS(tip, qABC, one))};
}

void Race::startWhack(Rider* r) {
    if (!r || phase != kPhaseRacing || paused || !r->hasPole || r->swingClock >= 0 || r->whackCooldown > 0) return;
    if (r->crashed || r->airborne || r->eliminated) return;
    Rider* target = nullptr;
    float best = 0;
    for (Rider* o : riders) {
        if (o == r || !hittable(o)) continue;
        float ds = std::fabs(o->s - r->s);
        float dd = std::fabs(o->d - r->d);
        if (!(ds < 4.6f && dd > 0.4f && dd < 4)) continue;
        // Distance along the road weighs more than distance across: ds 1, dd 3 scores 2.2 and
        // beats ds 2, dd 1 at 2.4.
        float score = 0.4f * dd + ds;
        if (!target || score < best) {
            target = o;
            best = score;
        }
    }
    // Without a target the swing still runs and is settled as a miss; the player then picks the
    // side with the steer-left key.
    if (target)
        r->whackSide = r->d < target->d ? 1 : -1;
    else
        r->whackSide = r->isPlayer && input.steerLeft ? -1 : 1;
    r->whackTarget = target;
    r->swingClock = 0;
    r->whackResolved = false;
    if (audio) audio->playSound(kSoundWhackSwing, soundGain(camera.eye, rootPosition(*r)), 1, 0.1f);
}

void Race::resolveWhack(Rider* whacker, Rider* target, int side) {
    if (onlineRace) return;
    // Read before markRevenge runs below, so the bonus depends on a grudge from before this hit.
    bool grudge = target->revengeMark;
    Vec3 head = target->rig.worldPosition(target->rig.head);
    if (audio) audio->playSound(kSoundBonk, soundGain(camera.eye, head), 1, 0.1f);
    for (int i = 0; i < 40; ++i) {
        float vx = randf(), vy = randf(), vz = randf();
        float life = randf(), size = randf();
        emitParticle(head, {10 * vx - 5, 1 + 6 * vy, 10 * vz - 5}, 0.35f + 0.35f * life, 0.2f + 0.25f * size,
                     {3.4f, 2.8f, 0.6f}, 5, 0, 2, true, 1);
    }
    // Counted ahead of the crash test, so a hit that fails to bring the target down still wears
    // the pole.
    whacker->poleHits += 1;
    if (!crash(target, static_cast<float>(side))) return;
    // Builds on the wreck motion in place after crash, so it has to follow that call.
    target->wreckVel.y += 3.5f;
    target->wreckSpin *= 2.2f;
    target->squashClock = 0;
    whacker->takedowns += 1;
    if (whacker->isPlayer) {
        nitro = std::min(nitro + 0.4f, 1.0f);
        announce("BONK!", target->name + "  /  +40% nitro", 0);
        pushFeed("Pole to the helmet ", target->name, "");
        if (settings.slowmo) {
            slowMoTimer = 0.35f;
            dramaTimer = 0.5f;
        }
        rumble(0.6f, 0.6f);
        cameraShake = std::max(cameraShake, 0.35f);
        markRevenge(target);
        if (grudge) {
            whacker->score += 500;
            showScoreLine("Grudge match won", 500);
        }
        char text[110];
        std::snprintf(text, sizeof text, bonkTemplates[gameRng()() & 3u], target->name.c_str());
        popup(text, 1);
    } else if (target->isPlayer) {
        announce("BONKED", whacker->name + " got you with a pole", 1);
        flashColor = {1, 0.9f, 0.4f};
        flash = 0.3f;
        markRevenge(whacker);
    } else {
        pushFeed(whacker->name + " bonked ", target->name, "");
    }
}

void Race::updatePoles(float dt) {
    for (PoleStand& stand : poleStands)
        if (stand.respawn > 0) stand.respawn -= dt;

    for (Rider* r : riders) {
        r->poleClock += dt;
        if (r->whackCooldown > 0) r->whackCooldown -= dt;

        // Runs before the crashed check below because a bonked rider is crashed while the squash
        // plays.
        if (r->squashClock >= 0) {
            RigState& riderRig = r->rig;
            r->squashClock += dt;
            int k = static_cast<int>(r->squashClock * 60);
            if (k >= kHeadSquashFrames) r->squashClock = -1;
            if (riderRig.rig && riderRig.head >= 0) {
                // Scaling from the rig's rest scale, not the current one, keeps the frames from
                // multiplying up.
                Vec3 base = riderRig.rig->nodes[riderRig.head].scale;
                if (k < kHeadSquashFrames) {
                    float a = headSquashTable[k][0], b = headSquashTable[k][1];
                    riderRig.scales[riderRig.head] = {base.x * a, base.y * b, base.z * a};
                } else {
                    riderRig.scales[riderRig.head] = base;
                }
                riderRig.updateWorld(riderRig.head);
            }
        }

        if (r->crashed || r->eliminated) continue;

        if (!r->hasPole) {
            if (!setup.items || onlineRace || phase != kPhaseRacing || r->airborne || r->onLoop) continue;
            for (PoleStand& stand : poleStands) {
                if (stand.respawn > 0 || std::fabs(trackDelta(r->s - stand.s)) >= 2.4f ||
                    std::fabs(r->d - stand.lateral) >= 2.3f)
                    continue;
                stand.respawn = kStandRespawn;
                r->hasPole = true;
                r->poleHits = 0;
                r->swingClock = -1;
                r->whackCooldown = 0.3f;
                if (r->isPlayer) {
                    showScoreLine("Got a POLE  /  U to whack", 0);
                    if (audio) audio->playSound(kSoundPoleGrab, 1, 1, 0.04f);
                }
                break;
            }
            continue;
        }

        if (r->swingClock >= 0) {
            r->swingClock += dt;
            float F = r->swingClock * 60;
            bool positive = r->whackSide > 0;
            if (!r->whackResolved && F >= (positive ? 20.0f : 23.0f)) {
                r->whackResolved = true;
                Rider* t = r->whackTarget;
                bool hit = false;
                if (t && hittable(t)) {
                    float ds = t->s - r->s;
                    float dd = t->d - r->d;
                    int side = dd > 0 ? 1 : -1;
                    // The reach is wider than the 4.6 and 4 of startWhack, so a target may drift a
                    // little during the swing, but one that has changed sides is missed.
                    hit = std::fabs(ds) < 5.5f && std::fabs(dd) < 4.6f && side == r->whackSide;
                }
                if (hit)
                    resolveWhack(r, t, r->whackSide);
                else if (r->isPlayer)
                    showScoreLine("Whiff!", 0);
            }
            if (F >= (positive ? 47.0f : 53.0f)) {
                r->swingClock = -1;
                r->whackCooldown = 0.2f;
                // Waits for the swing to finish, so the third hit still plays out before the pole
                // breaks.
                if (r->poleHits >= 3) snapPole(*this, r);
            }
            continue;
        }

        if ((!r->isPlayer || autopilot) && r->whackCooldown <= 0) {
            for (Rider* o : riders) {
                if (o == r || !hittable(o)) continue;
                float ds = std::fabs(o->s - r->s);
                float dd = std::fabs(o->d - r->d);
                // Tighter than startWhack's window, so a swing begun here has somebody in reach;
                // the target chosen there may be a different, closer rider.
                if (!(ds < 3.2f && dd > 0.5f && dd < 3.5f)) continue;
                float rate = o->isPlayer || r->revengeMark ? 3.75f : 2.5f;
                // A chance per step for each rider in reach: at 60 steps a second and aggression 1
                // it is 6.25% against the player or with a revenge mark, else about 4.2%.
                if (randf() < rate * dt * r->aiAggression) {
                    startWhack(r);
                    break;
                }
            }
        }
    }
}
