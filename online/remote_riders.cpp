// Remote riders drawn from the service's snapshots, 110 ms behind the server clock so that
// there is almost always a snapshot on either side to interpolate between (never beyond the
// newest: no extrapolation); and the player's own state sent every 50 ms.
#include <algorithm>
#include <cmath>

#include "online/online_race.h"
#include "online/online_session.h"
#include "online/ws_client.h"
#include "race/race.h"
#include "race/track_query.h"

namespace {
constexpr double kRidePeriodMs = 50;
constexpr float kHeldCountdown = 3.9f;

// Covers a fraction of the remaining gap, capped at 1 so that a long frame cannot overshoot the
// target.
void moveToward(float& v, float target, float amount) { v += (target - v) * std::min(amount, 1.0f); }

void takeOut(Rider& r) {
    // place calls this every frame for a rider who has left; the test keeps the first
    // eliminatedAt.
    if (r.eliminated) return;
    if (r.crashed) race.endRagdoll(&r);
    r.eliminated = true;
    r.eliminatedAt = race.raceClock;
    r.rig.visible = false;
    r.speed = 0;
}

void place(GridEntry& e, double renderMs, float dt) {
    Rider& r = *e.rider;
    if (e.left) {
        takeOut(r);
        return;
    }
    // Old snapshots are dropped until the first two enclose renderMs. At least one must exist,
    // which syncOnlineRace checks, and two are kept if present.
    auto& snaps = e.snapshots;
    while (snaps.size() > 2 && snaps[1].serverMs <= renderMs) snaps.pop_front();
    const RideSnapshot& a = snaps[0];
    const RideSnapshot& b = snaps.size() > 1 ? snaps[1] : snaps[0];
    // With times 1000 and 1050 and renderMs 1020, u is 0.4. Past the newest snapshot it stays at
    // 1, so the rider holds there; a single snapshot also gives 1 and avoids dividing by zero.
    double u = b.serverMs <= a.serverMs ? 1.0 : std::clamp((renderMs - a.serverMs) / (b.serverMs - a.serverMs), 0.0, 1.0);
    float v[kRidePosCount] = {};
    for (int i = 0; i < kRidePosCount; ++i) v[i] = a.pos[i] + (b.pos[i] - a.pos[i]) * static_cast<float>(u);
    // Packed flags cannot be blended, so they come from the nearer snapshot.
    int bits = static_cast<int>(u >= 0.5 ? b.pos[11] : a.pos[11]);

    // A crash starts only when both snapshots report it. It ends once either one does not and
    // crashTimer is above 0.4.
    if (a.pos[7] > 0.5f && b.pos[7] > 0.5f) {
        if (!r.crashed) {
            r.immunity = 0;
            race.crash(&r, v[12] >= 0 ? 1.0f : -1.0f);
        }
    } else if (r.crashed && r.crashTimer > 0.4f) {
        race.endRagdoll(&r);
        r.immunity = 3.25f;
    }

    r.s = v[0];
    r.d = v[1];
    r.speed = v[2];
    r.yaw = v[3];
    r.height = v[4];
    r.flipAngle = v[5];
    r.spinAngle = v[6];
    r.onLoop = v[8] > 0.5f;
    r.wheelieBlend = v[9];
    r.supermanBlend = v[10];

    LoopInfo loop;
    if (!loopAt(v[0], loop)) {
        r.bypassingLoop = false;
        r.loopCommit = 0;
    } else if (loop.into >= 0) {
        // Inside the loop's stretch, a rider not flagged as on the loop is taken to be going round
        // it.
        if (loop.inside) r.bypassingLoop = !r.onLoop;
    } else {
        r.bypassingLoop = false;
        moveToward(r.loopCommit, v[1] < -1 ? 1.0f : 0.0f, 2.5f * dt);
    }

    // A value of 37 (32 + 4 + 1) means nitro on, throttle on and grabId 2.
    r.nitroOn = (bits & 1) != 0;
    r.brakeSmooth = (bits & 2) ? 1.0f : 0.0f;
    r.throttleSmooth = (bits & 4) ? 1.0f : 0.0f;
    r.airborne = (bits & 8) != 0;
    r.grabId = (bits >> 4) & 3;
    moveToward(r.grabBlend, r.grabId != 0 ? 1.0f : 0.0f, 10 * dt);

    r.armSwing = std::fabs(v[12]);
    r.armSide = v[12] >= 0 ? 1.0f : -1.0f;
    // Half the height difference between one unit ahead and one behind: 1.2 and 0.8 give 0.2.
    // Beyond 9.25 to either side the ground counts as flat.
    r.groundSlope = std::fabs(v[1]) <= 9.25f ? (jumpHeight(v[0] + 1) - jumpHeight(v[0] - 1)) * 0.5f : 0.0f;
    // Height change per second between the snapshots: a rise of 0.5 in 50 ms gives 10. The minimum
    // of 1 ms prevents division by zero when both are the same snapshot.
    r.vSpeed = static_cast<float>((b.pos[4] - a.pos[4]) * 1000.0 / std::max(b.serverMs - a.serverMs, 1.0));
}
}  // namespace

void syncOnlineRace(float dt) {
    if (!onlineRace.active) return;
    // Until the start is given the countdown is held at 3.9 or above, and no rider is placed or
    // state sent.
    if (onlineRace.waitingForGo) {
        race.countdown = std::max(race.countdown, kHeldCountdown);
        return;
    }
    // Converts local time to server time and steps back by the delay: 5000 local with an offset of
    // 200 and a delay of 110 gives 5090.
    double renderMs = nowMs() + session.clockOffsetMs - kRenderDelayMs;
    for (GridEntry& e : onlineRace.grid)
        if (e.rider && e.rider != race.player && !e.snapshots.empty()) place(e, renderMs, dt);

    double local = nowMs();
    // A finished player keeps sending, so the others still receive that rider's movement after the
    // line.
    if ((race.phase == kPhaseRacing || race.phase == kPhaseFinished) && race.player && local >= onlineRace.nextRideMs) {
        onlineRace.nextRideMs = local + kRidePeriodMs;
        float pos[kRidePosCount];
        rideValues(*race.player, pos);
        std::string message = msgRide(onlineRace.raceId, pos);
        // The state goes to whichever connection hosts the race: the race server if there is one,
        // else the lobby.
        if (onlineRace.raceServer) raceSocket.send(message);
        else lobbySocket.send(message);
    }
}
