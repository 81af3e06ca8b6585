// The Time Attack ghost: the player's lap sampled 30 times a second of race time, the best lap kept
// and stored per built-in track, and replayed by a translucent rider beside the player. The ghost
// is never in `riders`: it touches nothing of the race.
#include <algorithm>
#include <cmath>

#include "platform/files.h"
#include "race/ghost_file.h"
#include "race/race.h"

namespace {

constexpr float kGhostInterval = 1.0f / 30.0f;
constexpr int kCustomTrack = 2;  // lives only in memory: it has no ghost file

// Race distance within the current lap.
float lapDistanceOf(float s) { return s - std::max(0.0f, std::floor(s / track.lapLength)) * track.lapLength; }

}  // namespace

void Race::sampleGhost(float dt) {
    if (!ghostEnabled || !player || player->eliminated) return;
    ghostAccumulator += dt;
    if (ghostAccumulator < kGhostInterval) return;
    ghostAccumulator = 0;
    const Rider& p = *player;
    GhostSample g;
    g.lapTime = raceClock - lapStart;
    g.lapDistance = lapDistanceOf(p.s);
    g.d = p.d;
    g.height = p.height;
    g.yaw = p.yaw;
    g.flipAngle = p.flipAngle;
    g.spinAngle = p.spinAngle;
    g.wheelieBlend = p.wheelieBlend;
    g.stoppieBlend = p.stoppieBlend;
    g.supermanBlend = p.supermanBlend;
    g.airborne = p.airborne;
    g.bypassingLoop = p.bypassingLoop;
    ghostLap.push_back(g);
}

void Race::ghostLapDone(float lapTime) {
    if (ghostEnabled && (ghostBestTime <= 0 || lapTime < ghostBestTime)) {
        bool hadGhost = ghostBestTime > 0;
        ghostBest = ghostLap;
        ghostBestTime = lapTime;
        saveGhost();
        if (hadGhost) popup("New best lap! The ghost has been beaten!", 0.6f);
    }
    ghostLap.clear();
}

void Race::playGhost(float dt) {
    RigState& riderRig = ghost.rig;
    bool racing = phase == kPhaseRacing || phase == kPhaseFinished;
    float t = raceClock - lapStart;
    if (!ghostEnabled || !racing || ghostBest.size() < 3 || !player || player->finishTime > 0 ||
        t > ghostBest.back().lapTime) {
        riderRig.visible = false;
        return;
    }
    riderRig.visible = true;
    size_t i = 0;
    while (i + 2 < ghostBest.size() && t > ghostBest[i + 1].lapTime) ++i;
    const GhostSample& a = ghostBest[i];
    const GhostSample& b = ghostBest[i + 1];
    float f = clamp((t - a.lapTime) / std::max(b.lapTime - a.lapTime, 1e-4f), 0, 1);

    float L = track.lapLength;
    float lap = std::max(0.0f, std::floor(player->s / L));
    if (lapDistanceOf(player->s) < 50 && a.lapDistance > L - 50) lap -= 1;  // still finishing the last lap
    // The sample taken as the lap was completed already counts from the new line: carry it on past
    // the old one rather than blending the ghost back round the whole lap.
    float bDistance = b.lapDistance;
    if (a.lapDistance - bDistance > L / 2) bDistance += L;

    ghost.s = lerp(a.lapDistance, bDistance, f) + lap * L;
    ghost.d = lerp(a.d, b.d, f);
    ghost.height = lerp(a.height, b.height, f);
    ghost.yaw = lerp(a.yaw, b.yaw, f);
    ghost.flipAngle = lerp(a.flipAngle, b.flipAngle, f);
    ghost.spinAngle = lerp(a.spinAngle, b.spinAngle, f);
    ghost.wheelieBlend = lerp(a.wheelieBlend, b.wheelieBlend, f);
    ghost.stoppieBlend = lerp(a.stoppieBlend, b.stoppieBlend, f);
    ghost.supermanBlend = lerp(a.supermanBlend, b.supermanBlend, f);
    ghost.airborne = a.airborne;
    ghost.bypassingLoop = a.bypassingLoop;
    ghost.loopCommit = a.bypassingLoop ? 0.0f : 1.0f;
    ghost.vSpeed = 0;
    ghost.speed = std::fabs(bDistance - a.lapDistance) * 30;
    ghost.throttleSmooth = 1;
    placeRider(&ghost, dt);
    animateRider(&ghost, dt, true);
}

float ghostDelta() {
    const std::vector<GhostSample>& best = race.ghostBest;
    if (best.size() <= 2 || !race.player) return 0;
    float x = lapDistanceOf(race.player->s);
    for (size_t i = 0; i + 1 < best.size(); ++i) {
        const GhostSample& a = best[i];
        const GhostSample& b = best[i + 1];
        if (a.lapDistance <= x && x <= b.lapDistance) {
            float g = a.lapTime +
                      (x - a.lapDistance) / std::max(b.lapDistance - a.lapDistance, 1e-4f) * (b.lapTime - a.lapTime);
            return g - (race.raceClock - race.lapStart);
        }
    }
    return 0;
}

void Race::saveGhost() {
    if (ghostFolder.empty() || setup.track == kCustomTrack) return;
    std::string err;
    // A failed write keeps the old file whole; the ghost in memory stays in use either way.
    plat::writeFileAtomic(ghostFilePath(ghostFolder, setup.track), ghostFileText(ghostBestTime, ghostBest), err);
}

void Race::loadGhost() {
    if (setup.track == kCustomTrack) {
        if (ghostBest.empty()) ghostBestTime = 0;
        return;
    }
    ghostBest.clear();
    ghostBestTime = 0;
    if (ghostFolder.empty()) return;
    std::string text;
    if (!plat::readFile(ghostFilePath(ghostFolder, setup.track), text, kGhostFileMaxBytes)) return;
    float time = 0;
    // A lap time of 0 or less means no ghost, whatever samples follow it.
    if (!parseGhostFile(text, time, ghostBest) || ghostBest.size() < 3 || !(time > 0)) {
        ghostBest.clear();
        return;
    }
    ghostBestTime = time;
}
