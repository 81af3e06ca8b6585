// Rival riding: pace and rubber band, lanes (hunting, blocking, pole stands, overtaking),
// wheelies and shoves on the ground; the trick planned at take-off played back in the air.
// The AI moves its lateral offset straight toward a lane and takes its yaw from that motion.
#include "race/ai_ride.h"

#include <algorithm>
#include <cmath>

#include "app/random.h"
#include "race/race.h"
#include "race/smoothing.h"
#include "race/track_query.h"

namespace {
// Also false when there is no player, so the lane choices in updateAi can read the player's
// position once this test has passed.
bool reachable(const Rider* p) { return p && !p->crashed && !p->eliminated; }

// The trick planned at take-off, played back over the flight: it completes at 90 % of the
// predicted air time, and a grab is let go at 85 %.
void playTrick(Rider& r) {
    // takeOff drops the plan for a flight under 1.1 s, so the divisions by airTime below do not
    // meet a zero.
    if (!r.aiTrickPlanned) return;
    float p = clamp(r.airClock * 1.1111112f / r.airTime, 0, 1);
    // Smoothstep starts and ends the turn gently: p = 0.5 gives half a turn and p = 1 a whole one,
    // so the bike is upright again for the last tenth of the flight.
    float m = kTwoPi * (3 * p * p - 2 * p * p * p);
    r.flipAngle = static_cast<float>(r.aiFlips) * m;
    r.spinAngle = static_cast<float>(r.aiSpins) * m;
    r.supermanBlend = r.aiSuperman ? std::sin(kPi * clamp(r.airClock / r.airTime, 0, 1)) : 0.0f;
    if (r.aiGrabPlan != 0) {
        r.grabId = r.aiGrabPlan;
        r.grabBlend = std::sin(kPi * clamp(r.airClock * 1.1764705f / r.airTime, 0, 1));
    }
}
}  // namespace

float aiRubberBand(const Race& rc, const Rider& r) {
    const Rider* p = rc.player;
    if (!p) return 1;
    float gap = p->s - r.s;
    float g = 1;
    // A rider 35 m behind gets 1.1 and one 35 m ahead 0.9, which is the lower cap; the upper cap
    // of 1.16 is reached 56 m behind.
    if (rc.phase == kPhaseRacing && p->finishTime <= 0) g = 1 + clamp(gap / 350, -0.1f, 0.16f);
    // Taking the larger factor means a grudge can only speed the rider up: 20 m behind gives 1.1,
    // and from 44 m on it stays at 1.22.
    if (r.revengeMark && gap > 0 && !p->eliminated) g = std::max(g, 1 + clamp(gap * 0.005f, 0, 0.22f));
    return g;
}

float aiCurveLimit(const Rider& r) {
    // The floor keeps the division below finite on a straight, where the limit comes out near 194.
    float k = 0.0008f;
    for (float ahead : {15.0f, 40.0f, 70.0f}) k = std::max(k, std::fabs(trackAt(raceToCentre(r.s + ahead)).curvature));
    // Solves speed squared times curvature = 30, so a curvature of 0.01 allows about 55.
    return std::sqrt(30 / k);
}

float aiTargetSpeed(const Race& rc, const Rider& r) {
    float target = std::min(aiRubberBand(rc, r) * r.aiPace, aiCurveLimit(r));
    bool emp = r.nitroOffTimer > 0;
    if (emp) target *= 0.78f;
    // The curve limit never slows a rider going round a loop.
    LoopInfo loop;
    // The floor is the bare pace and comes after the EMP cut, so on a loop neither the EMP nor the
    // slow side of the rubber band takes the target below aiPace.
    if (r.onLoop || (loopAt(r.s, loop) && r.loopCommit > 0.5f)) target = std::max(r.aiPace, target);
    if (r.boostTimer > 0 && !emp) target += 20;  // an EMP also ends the boost
    return target;
}

bool autopilotLoopLane(const Rider& r, float& lane) {
    if (track.lapLength <= 0) return false;
    float here = wrapDistance(r.s, track.lapLength);
    for (const TrackLoop& loop : track.loops) {
        // Wrapping lets a loop beyond the lap line count: on a 3000 m lap, a rider at 2900 sees a
        // loop at 200 as 300 m ahead. Once its start is passed, the distance leaves the window and
        // the lane is released.
        float ahead = wrapDistance(loop.race - here, track.lapLength);
        if (ahead > 0 && ahead <= kAutopilotLoopLead) {
            lane = kAutopilotLoopLane;
            return true;
        }
    }
    return false;
}

// In the air only the trick and the forward motion run, so the lane, wheelie and shove timers
// stand still until landing. On the ground the speed is settled first, because the yaw is worked
// out from it, and the shoves come last, from the new position.
void Race::updateAi(Rider* rp, float dt) {
    Rider& r = *rp;
    if (r.airborne) {
        playTrick(r);
        r.s += r.trackRate() * dt * r.speed;
        r.throttleSmooth *= 0.9f;
        r.brakeSmooth *= 0.9f;
        return;
    }

    // Wheelies: for show only, they score nothing and never loop out.
    r.aiWheelieTimer -= dt;
    if (r.aiWheelieTimer <= 0 && r.speed > 40 && !r.onLoop && randf() < 0.04f * dt) r.aiWheelieTimer = randRange(1, 2.5f);
    approach(r.wheelieBlend, r.aiWheelieTimer > 0 && !r.onLoop ? 1.0f : 0.0f, 4, dt);

    // Speed toward the target; no drag, nitro or drafting.
    if (r.nitroOffTimer > 0) r.boostTimer = 0;
    float target = aiTargetSpeed(*this, r);
    // With no bike data the fallback gives 26 x 0.6923 = 18 of speed gained a second.
    float accel = r.bike ? r.bike->accel : 26.0f;
    if (r.speed >= target) {
        r.speed -= std::min(r.speed - target, 28 * dt);
        // Uses the excess left after the cut above, so the brake pose eases off as the target
        // nears: 2 too fast asks for half, 4 or more for full.
        approach(r.brakeSmooth, clamp((r.speed - target) * 0.25f, 0, 1), 10, dt);
        approach(r.throttleSmooth, 0, 8, dt);
    } else {
        r.speed += std::min(target - r.speed, accel * 0.6923077f * dt);
        approach(r.throttleSmooth, 1, 8, dt);
        approach(r.brakeSmooth, 0, 10, dt);
    }

    // Lane decision.
    float gap = player ? player->s - r.s : 0.0f;
    r.aiLaneTimer -= dt;
    if (r.aiLaneTimer <= 0) {
        r.aiLaneTimer = 2 + 3 * randf();
        bool canReach = reachable(player);
        // A positive gap means the player is ahead. The first branch that holds wins: grudge, then
        // blocking, then aggression, then a random lane. A lane 2 m beside the player lies within
        // the sideways reach of the shoves below.
        if (r.revengeMark && canReach && std::fabs(gap) < 60 && randf() < 0.9f) {
            r.aiLaneTarget = player->d + (randf() >= 0.5f ? 2.0f : -2.0f);
            r.aiLaneTimer = randRange(1, 2);
        } else if (r.personality == 2 && canReach && gap > -30 && gap < -2 && randf() < 0.75f) {
            // A blocker 2 to 30 m in front takes the player's own line, and its short timer makes
            // it follow soon when the player moves over.
            r.aiLaneTarget = player->d;
            r.aiLaneTimer = randRange(0.8f, 1.5f);
        } else if (r.aiAggression > 1 && std::fabs(gap) < 45 && canReach && randf() < 0.65f) {
            r.aiLaneTarget = player->d + (randf() >= 0.5f ? 2.0f : -2.0f);
        } else {
            r.aiLaneTarget = 13 * randf() - 6.5f;
        }
        if (!r.hasPole && setup.items && !onlineRace && randf() < 0.45f) {
            for (const PoleStand& stand : poleStands) {
                if (stand.respawn > 0) continue;
                float ahead = trackDelta(stand.s - r.s);
                if (ahead > 15 && ahead < 110) {
                    r.aiLaneTarget = stand.lateral * 0.93f;
                    r.aiLaneTimer = randRange(2, 3);
                    break;
                }
            }
        }
    }

    // Overtaking: steer round a slower rider just ahead.
    for (Rider* o : riders) {
        if (o == rp || o->crashed || o->eliminated) continue;
        float ahead = o->s - r.s;
        if (ahead > 0 && ahead < 11 && std::fabs(o->d - r.d) < 1.6f && o->speed < r.speed) {
            // Passes on the side away from the other rider, whatever the lane timer says: at 0.5
            // with the other at 1.0, the target is -2.1. A tie goes to the positive side.
            r.aiLaneTarget = o->d <= r.d ? r.d + 2.6f : r.d - 2.6f;
            break;
        }
    }
    float loopLane;
    if (r.isPlayer && autopilotLoopLane(r, loopLane)) r.aiLaneTarget = loopLane;

    // Lateral motion, yaw from it, and the ride along the track.
    r.aiLaneTarget = clamp(r.aiLaneTarget, -7.5f, 7.5f);
    // The offset moves at the full 4.5 while the lane is 3 m or more away, then slows in
    // proportion, so it settles without overshooting.
    float v = clamp((r.aiLaneTarget - r.d) * 1.5f, -4.5f, 4.5f);
    r.d += v * dt;
    if (r.wobbleTimer > 0) r.d += std::sin(8 * now + r.s) * dt * r.wobbleTimer * 3;
    // The yaw matches the direction of travel: 4.5 to the right at speed 30 gives about -0.15 rad.
    // The floor of 5 avoids dividing by zero at a standstill.
    approach(r.yaw, std::asin(clamp(-v / std::max(r.speed, 5.0f), -0.5f, 0.5f)), 5, dt);
    r.s += r.speed * r.trackRate() * dt;
    approach(r.lean, 0.8f * r.yaw + clamp(-0.02f * v, -0.1f, 0.1f), 6, dt);

    // Shoves.
    r.aiShoveCooldown -= dt;
    if (r.aiSwingTimer <= 0) {
        r.armSwing = std::max(r.armSwing - 4 * dt, 0.0f);
        if (r.aiShoveCooldown <= 0 && raceClock > 6 && phase == kPhaseRacing) {
            for (Rider* o : riders) {
                if (o == rp || o->crashed || o->immunity > 0 || o->eliminated) continue;
                float dd = o->d - r.d;
                // Under 0.6 m across, the target has no clear side to be pushed to.
                if (!(std::fabs(o->s - r.s) < 2.6f && std::fabs(dd) > 0.6f && std::fabs(dd) < 3.1f)) continue;
                bool atPlayer = o == player;
                // The factor dt turns a rate per second into a chance per step: a grudge against
                // the player at aggression 1 gives 1.5 a second, or 0.025 in a step of 1/60 s.
                float p = (atPlayer ? 0.6f : 0.14f) * (r.revengeMark && atPlayer ? 2.5f : 1.0f) * r.aiAggression * dt;
                if (randf() < p) {
                    r.aiSwingTimer = 0.6f;
                    r.aiShoveTarget = o;
                    r.aiShoveSide = dd > 0 ? 1.0f : -1.0f;
                    r.aiShoveCooldown = randRange(4, 9);
                    break;
                }
            }
        }
        return;
    }
    r.aiSwingTimer -= dt;
    r.armSide = r.aiShoveSide;
    // The arm rises from 0 to 1 over the 0.6 s swing, and the blow is judged in the step where the
    // timer runs out.
    r.armSwing = clamp(1 - r.aiSwingTimer * 1.6666666f, 0, 1);
    if (r.aiSwingTimer > 0) return;
    r.armSwing = 0;
    Rider* t = r.aiShoveTarget;
    if (!t || t->crashed) return;
    float dd = t->d - r.d;
    bool sameSide = r.aiShoveSide > 0 ? dd > 0 : dd < 0;
    // The reach is wider here than at the start of the swing, so a target that drifts a little is
    // still hit, while one that has changed sides is missed.
    if (std::fabs(t->s - r.s) > 3.6f || std::fabs(dd) > 3.8f || !sameSide) return;
    // crash refuses a rider who is immune, and then no takedown is counted. The cooldown was set
    // when the swing began, so a miss costs it too.
    if (!crash(t, r.aiShoveSide)) return;
    r.takedowns += 1;
    if (t == player) {
        if (r.revengeMark) {
            r.revengeMark = false;
            announce("Revenge", r.name + " settled the score", 1);
            popup(r.name + " gets revenge!", 0.6f);
        } else {
            announce("Wiped out", r.name + " shoved you", 1);
        }
        flash = 0.45f;
        flashColor = {1.0f, 0.12f, 0.19f};
        pushFeed("", r.name, " took you out");
    } else {
        pushFeed("", r.name, " took out " + t->name);
    }
}
