// The instant replay: the last 12 seconds kept as copies of every rider's rig pose, 30 frames a
// second of real time, played back with camera cuts. Playback only poses the rigs, so it never
// changes the race; stopping puts the newest frame back, which is where the race stands.
#include <algorithm>
#include <cmath>

#include "app/random.h"
#include "race/race.h"
#include "race/track_query.h"

namespace {

constexpr float kReplayInterval = 1.0f / 30.0f;
constexpr size_t kReplayFrames = 360;
constexpr size_t kReplayMinFrames = 30;
constexpr size_t kReplayParticles = 900;
constexpr float kShotLength = 3.2f;
constexpr float kRadToDeg = 180.0f / kPi;

Quat lerpQuat(const Quat& a, const Quat& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

// The player's place and direction of travel, which the replay camera frames.
void fillAnchor(const Race& race, ReplayFrame& f) {
    const Rider* p = race.player;
    if (!p) return;
    f.speed = p->speed;
    if (p->crashed) {
        f.anchor = p->rig.ragdollPosition;
        f.facing = p->crashForward;
        return;
    }
    if (p->rig.rig) f.anchor = p->rig.translations[p->rig.rig->rootPivot];
    float theta = trackAt(raceToCentre(p->s)).heading + p->yaw;
    f.facing = {-std::sin(theta), 0, -std::cos(theta)};
}

void fillSnapshot(Rider& r, RiderSnapshot& snap) {
    const RigState& rig = r.rig;
    snap.rider = &r;
    snap.translations = rig.translations;  // assignment keeps a recycled frame's storage
    snap.rotations = rig.rotations;
    snap.ragdoll = rig.ragdoll;
    snap.visible = rig.visible;
    snap.ragdollOffset = rig.ragdollOffset;
    snap.ragdollPos = rig.ragdollPosition;
    snap.ragdollRot = rig.ragdollRotation;
    snap.brake = r.brakeSmooth;
    snap.speed = r.crashed ? 0 : r.speed;
    snap.lean = r.lean;
    snap.gear = r.gear;
}

}  // namespace

Quat quatNlerp(const Quat& a, const Quat& b, float t) {
    Quat c = b;
    if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0) c = {-b.x, -b.y, -b.z, -b.w};
    Quat q = lerpQuat(a, c, t);
    float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (!(len > 0)) return {};
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

void Race::recordReplay(float dt) {
    if (paused) return;
    replayAccumulator += dt;
    if (replayAccumulator < kReplayInterval) return;
    // Restarting at 0, not carrying the remainder, keeps at most one frame per rendered frame.
    replayAccumulator = 0;

    ReplayFrame f;
    if (replay.size() >= kReplayFrames) {
        f = std::move(replay.front());
        replay.pop_front();
    }
    f.time = now;
    f.anchor = {};
    f.facing = {};
    f.speed = 0;
    fillAnchor(*this, f);
    f.snapshots.resize(riders.size());
    for (size_t i = 0; i < riders.size(); ++i) fillSnapshot(*riders[i], f.snapshots[i]);
    f.particles.clear();
    pushParticleInstances(f.particles, kReplayParticles);
    replay.push_back(std::move(f));
}

void Race::applyReplayFrame(const ReplayFrame& A, const ReplayFrame& B, float t) {
    for (size_t j = 0; j < A.snapshots.size(); ++j) {
        const RiderSnapshot& p = A.snapshots[j];
        if (!p.rider) continue;
        const RiderSnapshot& q = j < B.snapshots.size() && B.snapshots[j].rider == p.rider ? B.snapshots[j] : p;
        // Across a crash the two poses have nothing in common: show the earlier one as it was.
        float a = p.ragdoll == q.ragdoll ? t : 0;
        Rider& r = *p.rider;
        RigState& riderRig = r.rig;
        size_t nt = std::min({p.translations.size(), q.translations.size(), riderRig.translations.size()});
        for (size_t k = 0; k < nt; ++k) riderRig.translations[k] = Vec3::lerp(p.translations[k], q.translations[k], a);
        size_t nr = std::min({p.rotations.size(), q.rotations.size(), riderRig.rotations.size()});
        for (size_t k = 0; k < nr; ++k) riderRig.rotations[k] = quatNlerp(p.rotations[k], q.rotations[k], a);
        riderRig.ragdoll = p.ragdoll;
        riderRig.visible = p.visible;
        riderRig.ragdollOffset = p.ragdollOffset;
        riderRig.ragdollPosition = Vec3::lerp(p.ragdollPos, q.ragdollPos, a);
        riderRig.ragdollRotation = quatNlerp(p.ragdollRot, q.ragdollRot, a);
        riderRig.updatePose();
        r.brakeSmooth = p.brake;
        riderRig.updateFrame(lerp(p.speed, q.speed, a), settings.mph, p.gear, p.lean, lerp(A.time, B.time, a), p.brake);
    }
    replayParticles = A.particles;
}

void Race::startReplay() {
    if (replay.size() < kReplayMinFrames) return;
    replayPlaying = true;
    replayTime = 0;
    replayStart = replay.front().time;
    replayShot = -1;
}

void Race::stopReplay() {
    if (!replayPlaying) return;
    replayPlaying = false;
    if (!replay.empty()) applyReplayFrame(replay.back(), replay.back(), 0);
    replayParticles.clear();
    for (Rider* r : riders)
        if (r->eliminated) r->rig.visible = false;
}

void Race::playReplay(float dt) {
    if (replay.size() < 2) {
        stopReplay();
        return;
    }
    replayTime += dramaTimer > 0 ? dt / 2 : dt;
    if (replayTime > replay.back().time - replay.front().time) {
        replayTime = 0;
        replayShot = -1;
    }

    float t = replayStart + replayTime;
    size_t i = 0;
    while (i + 2 < replay.size() && t > replay[i + 1].time) ++i;
    const ReplayFrame& A = replay[i];
    const ReplayFrame& B = replay[i + 1];
    float f = clamp((t - A.time) / std::max(B.time - A.time, 1e-4f), 0, 1);
    applyReplayFrame(A, B, f);

    Vec3 P = Vec3::lerp(A.anchor, B.anchor, f);
    Vec3 D = normalize(Vec3::lerp(A.facing, B.facing, f));
    Vec3 side{-D.z, 0, D.x};

    int n = static_cast<int>(replayTime * 0.3125f);
    if (n != replayShot) {
        replayShot = n;
        if (n % 4 == 0) {
            Vec3 k = P + D * (A.speed * 1.3f + 12);
            float sigma = randf() >= 0.5f ? 1.0f : -1.0f;
            replayCamPos = {k.x - D.z * sigma * 13, std::max(P.y + 1.2f, 1.4f), k.z + D.x * sigma * 13};
        } else {
            replayCamPos = P;
        }
    }

    float s = replayTime - static_cast<float>(n) * kShotLength;
    Vec3 target{P.x, P.y + 0.9f, P.z};
    Vec3 eye;
    float fov = 0;
    switch (n % 4) {
        case 0:  // trackside
            eye = replayCamPos;
            fov = 0.593412f;
            break;
        case 1: {  // orbit
            float phi = 0.45f * s + static_cast<float>(n);
            eye = {P.x + 5.5f * std::cos(phi), P.y + 1.1f, P.z + 5.5f * std::sin(phi)};
            fov = 0.8726647f;
            break;
        }
        case 2:  // high chase
            eye = P - D * 16 + side * 6 + Vec3{0, 14, 0};
            fov = 0.73303837f;
            break;
        default:  // low tracking
            eye = P + D * (1.5f - 0.4f * s) + side * 2.6f + Vec3{0, 0.45f, 0};
            target = P + D * 2 + Vec3{0, 0.6f, 0};
            fov = 1.012291f;
            break;
    }
    camera.eye = eye;
    camera.target = target;
    camera.up = {0, 1, 0};
    camera.fov = fov * kRadToDeg;
    // The race step skips updateCamera while the replay plays, so the view the scene
    // submission hands to the renderer is written here. Every shot looks at the rider from
    // outside: the helmet camera's hidden helmet is shown.
    camera.position = eye;
    camera.view = lookAt(eye, target, camera.up);
    camera.fovRadians = fov;
    camera.nearZ = 0.08f;
    camera.offCentre = false;
    if (player) player->rig.hideHelmet = false;
}
