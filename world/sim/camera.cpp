// The race camera. It keeps its state in the race record; the renderer's camera block
// (view and projection matrices, aspect, near plane) is written by the scene submission
// from Race::camera.
#include <algorithm>
#include <cmath>

#include "app/random.h"
#include "race/race.h"
#include "race/smoothing.h"
#include "race/track_query.h"

namespace {
// Matrices are stored column by column: columns 0 to 2 are a node's axes and column 3 its
// position, so column(M, 3) reads elements 12, 13 and 14.
Vec3 column(const Mat4& m, int c) { return {m.m[c * 4], m.m[c * 4 + 1], m.m[c * 4 + 2]}; }
}  // namespace

// Each shot is a branch that returns, so their order is the priority: photo mode, menus, crash,
// chase, then the views mounted on the bike. The rig's world matrices are read as they stand, so
// the pose must be refreshed first.
void Race::updateCamera(float dt) {
    RaceCamera& cam = camera;
    Rider* p = player;
    if (!p || !p->rig.rig) return;
    RigState& rig = p->rig;
    const RigTemplate& t = *rig.rig;
    rig.hideHelmet = cameraMode == kCameraHelmet && !crashCamera && phase != kPhaseMenus;
    Vec3 R = rig.translations[t.rootPivot];

    // Eye, target and field of view stay untouched here; only the up vector is levelled.
    if (photoMode) {
        rig.hideHelmet = false;
        cam.up = {0, 1, 0};
        return;
    }
    if (phase == kPhaseMenus || phase == kPhaseStartup) {
        rig.hideHelmet = false;
        cam.up = {0, 1, 0};
        return;
    }
    if (crashCamera && p->crashed) {
        rig.hideHelmet = false;
        Vec3 P = rig.ragdollPos;
        Vec3 E = P - p->crashForward * 9 + p->crashAcross * (3 * p->crashSide);
        E.y = 4.2f;
        // Exponential easing closes the gap at the same pace whatever the frame rate. At dt = 1/60
        // the eye covers 1 - exp(-0.05), about 4.9% of the gap, and the target about 12.5%.
        cam.eye = cam.eye + (E - cam.eye) * (1 - std::exp(-3 * dt));
        cam.target = cam.target + (P - cam.target) * (1 - std::exp(-8 * dt));
        cam.up = {0, 1, 0};
        approach(cam.fov, 58, 3, dt);
        return;
    }
    float speedFactor = clamp(p->speed / 97, 0, 1);
    if (cameraMode == kCameraChase || cameraMode == kCameraCloseChase) {
        float theta = trackAt(raceToCentre(p->s)).heading + p->yaw;
        // On a loop the camera takes the root's full rotation and goes over with the bike;
        // elsewhere heading and yaw alone keep the horizon level.
        Quat q = p->onLoop ? rig.rotations[t.rootPivot] : Quat::fromAxisAngle({0, 1, 0}, theta);
        bool far = cameraMode == kCameraChase;
        Vec3 eyeOff = far ? Vec3{0, 1.95f, 5.4f} : Vec3{0, 1.5f, 3.4f};
        Vec3 targetOff = far ? Vec3{0, 1.05f, -4} : Vec3{0, 0.95f, -5};
        cam.fov = far ? settings.fov : settings.fov + 4;
        cam.eye = R + q.rotate(eyeOff) + Vec3{0, 0.55f * rig.translations[t.modelPivot].y, 0};
        cam.target = R + q.rotate(targetOff);
        cam.up = q.rotate({0, 1, 0});
        LoopInfo loop;
        // loopAt fills loop, so it has to run before loop.inside is read.
        if (far && settings.cinema && p->onLoop && loopAt(p->s, loop) && loop.inside) {
            float u = loop.into * 0.0113682095f;
            float w = std::sin(kPi * u);
            // The blend is 0 at u = 0 and u = 1, where it meets the chase shot without a jump, and
            // full from about u = 0.31 to 0.69. At u = 0.25, w * w is 0.5, c is 0.74 and B about
            // 0.83.
            float c = clamp(1.48f * w * w, 0, 1);
            float B = (3 - 2 * c) * c * c;
            Vec3 U = q.rotate({0, 1, 0}), X = q.rotate({1, 0, 0}), Z = q.rotate({0, 0, 1});
            Vec3 swingEye = R + U * (4.2f - 0.42f * w * w) + X * (9.35f - 0.41f * p->d) + Z * (3.4f - 3.1f * u);
            cam.eye = cam.eye + (swingEye - cam.eye) * B;
            Vec3 swingTarget = R + U * 0.91f - Z * 0.48f;
            cam.target = cam.target + (swingTarget - cam.target) * B;
            cam.up = normalize(U + (Vec3{0, 1, 0} - U) * B);
            cam.fov = settings.fov + (37 - settings.fov) * B + 2 * w * w;
        }
        return;
    }
    const Mat4& M = rig.world[t.modelPivot];
    Vec3 Mpos = column(M, 3);
    Quat Qt = rig.worldRotations[t.tiltPivot];
    if (cameraMode == kCameraHelmet) {
        if (rig.bikeLetter == 'S' || rig.head < 0) {
            cam.eye = Mpos + column(M, 1) * 1.282f - column(M, 2) * 0.09f;
            cam.target = Mpos - column(M, 2) * 6 - column(M, 1) * 0.09f;
        } else {
            cam.eye = rig.worldPosition(rig.head) + Qt.rotate({0, 0.06f, -0.13f});
            cam.target = Mpos - column(M, 2) * 6 - column(M, 1) * 0.35f;
        }
        cam.up = Qt.rotate({0, 1, 0});
        cam.eye.x += (randf() - 0.5f) * cameraShake * 0.03f;
        // With settings.fov at 60, full speed and nitro ease towards 60 + 12 + 18 + 6 = 96.
        float target = settings.fov + 12 + 18 * speedFactor + (p->nitroOn ? 6.0f : 0.0f);
        approach(cam.fov, target, 3, dt);
        return;
    }
    cam.eye = Mpos + column(M, 0) * 0.36f + column(M, 1) * 1.42f + column(M, 2) * 0.18f;
    cam.target = Mpos + column(M, 0) * 0.05f + column(M, 1) * 0.55f - column(M, 2) * 3.6f;
    cam.up = Qt.rotate({0, 1, 0});
    approach(cam.fov, settings.fov + 8 + 10 * speedFactor, 3, dt);
}
