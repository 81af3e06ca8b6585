// The race camera. It keeps its state in the race record and leaves the view matrix, the
// field of view and the near plane there for the scene submission, which writes the
// renderer's camera block with the projection for the window's aspect ratio.
#include <algorithm>
#include <cmath>

#include "app/random.h"
#include "race/race.h"
#include "race/smoothing.h"
#include "race/track_query.h"

namespace {
// The matrix is stored by columns: 0 to 2 are the node's axes and 3 is its position. The views
// below look along minus column 2.
Vec3 column(const Mat4& m, int c) { return {m.m[c * 4], m.m[c * 4 + 1], m.m[c * 4 + 2]}; }
}  // namespace

Mat4 cameraProjection(const RaceCamera& camera, float aspect, float& fovRadians) {
    float A = aspect > 0 ? aspect : 1;
    float halfAngle = camera.fovRadians * 0.5f, shift = 0;
    if (camera.offCentre) {
        // At an aspect of 16:9 the shift is 0.34 of the half-width; the cap takes over in windows
        // narrower than about 1.18.
        shift = std::min(0.6f / A, 0.51f);
        // Replaces the camera's own field of view. A wide window gets atan(0.34), about 19 degrees
        // each way; where the room beside the shift is narrow the angle grows, to about 35 degrees
        // at aspect 1.
        halfAngle = std::atan(0.34f / std::min((1 - shift) * A, 1.0f));
    }
    fovRadians = 2 * halfAngle;
    float t = std::tan(halfAngle);
    Mat4 p;
    p.m[0] = 1 / (A * t);
    p.m[5] = 1 / t;
    // This term is multiplied by the view depth, which the perspective divide cancels, so the
    // picture moves right by the same amount at every distance.
    p.m[8] = -shift;
    // Together with the near plane in m[14], depth becomes nearZ / distance: 1 at the near plane,
    // 0.01 at 8 m for 0.08, and toward 0 far away.
    p.m[10] = 0;
    p.m[11] = -1;
    p.m[14] = camera.nearZ;
    p.m[15] = 0;
    return p;
}

void Race::updateCamera(float dt) {
    Rider* p = player;
    if (!p || !p->rig.rig) return;
    RigState& riderRig = p->rig;
    Vec3 eye, target;
    RaceCamera& cam = camera;
    if (placeCamera(dt, eye, target)) {
        // The ride views keep their eye in the record because the crash view eases away from the
        // last one instead of cutting.
        eye = cam.eye;
        target = cam.target;
    }
    cam.position = eye;
    cam.view = lookAt(eye, target, cam.up);
    cam.fovRadians = cam.fov * 0.0174532942f;
    // Reads hideHelmet, so it has to come after placeCamera, which decides it for this frame.
    cam.nearZ = riderRig.hideHelmet && riderRig.bikeLetter == 'S' ? 0.18f : 0.08f;
    cam.offCentre = (phase == kPhaseMenus || phase == kPhaseStartup) && !photoMode && !(showcaseLift > 0);
}

// Places this frame's view: the up vector and the field of view go into the camera record.
// True for the ride and crash views, which keep their eye and target there too; the photo
// camera and the garage orbit give theirs in eye and target and leave the record's alone.
bool Race::placeCamera(float dt, Vec3& eye, Vec3& target) {
    RaceCamera& cam = camera;
    Rider* p = player;
    RigState& riderRig = p->rig;
    const RigTemplate& t = *riderRig.rig;
    bool menus = phase == kPhaseMenus || phase == kPhaseStartup;
    riderRig.hideHelmet = cameraMode == kCameraHelmet && !crashCamera && !menus;
    Vec3 R = riderRig.translations[t.rootPivot];

    if (photoMode) {
        const PhotoCamera& c = photoCamera;
        riderRig.hideHelmet = false;
        eye = c.position;
        // The target is one unit from the eye; zero yaw and pitch look along -z.
        target = eye + Vec3{-std::sin(c.yaw) * std::cos(c.pitch), std::sin(c.pitch), -std::cos(c.yaw) * std::cos(c.pitch)};
        cam.up = {0, 1, 0};
        cam.fov = c.fov;
        return false;
    }
    if (menus) {
        riderRig.hideHelmet = false;
        float T = menuTime;
        float g = 0.16f * std::sin(0.25f * T) - 0.6f;
        eye = R + Vec3{3.61f * std::cos(g), 1.16f + 0.07f * std::sin(0.5f * T), 3.61f * std::sin(g)};
        target = R + Vec3{0, 0.78f + showcaseLift, 0};
        cam.up = {0, 1, 0};
        cam.fov = showcaseLift > 0 ? 75.0f : 36.0f;
        return false;
    }
    if (crashCamera && p->crashed) {
        riderRig.hideHelmet = false;
        Vec3 P = riderRig.ragdollPosition;
        Vec3 E = P - p->crashForward * 9 + p->crashAcross * (3 * p->crashSide);
        E.y = 4.2f;
        // Exponential easing covers the same share of the gap in the same time at any frame rate,
        // about 5 % in 1/60 s here. The target follows faster than the eye, so the body stays in
        // view while the camera drifts after it.
        cam.eye = cam.eye + (E - cam.eye) * (1 - std::exp(-3 * dt));
        cam.target = cam.target + (P - cam.target) * (1 - std::exp(-8 * dt));
        cam.up = {0, 1, 0};
        approach(cam.fov, 58, 3, dt);
        return true;
    }
    float speedFactor = clamp(p->speed / 97, 0, 1);
    if (cameraMode == kCameraChase || cameraMode == kCameraCloseChase) {
        float theta = trackAt(raceToCentre(p->s)).heading + p->yaw;
        // On a loop the camera takes the bike's full rotation and goes upside down with it;
        // elsewhere it takes only the heading, so a leaning bike does not tilt the view.
        Quat q = p->onLoop ? riderRig.rotations[t.rootPivot] : Quat::fromAxisAngle({0, 1, 0}, theta);
        bool far = cameraMode == kCameraChase;
        Vec3 eyeOff = far ? Vec3{0, 1.95f, 5.4f} : Vec3{0, 1.5f, 3.4f};
        Vec3 targetOff = far ? Vec3{0, 1.05f, -4} : Vec3{0, 0.95f, -5};
        cam.fov = far ? settings.fov : settings.fov + 4;
        cam.eye = R + q.rotate(eyeOff) + Vec3{0, 0.55f * riderRig.translations[t.modelPivot].y, 0};
        cam.target = R + q.rotate(targetOff);
        cam.up = q.rotate({0, 1, 0});
        LoopInfo loop;
        if (far && settings.cinema && p->onLoop && loopAt(p->s, loop) && loop.inside) {
            float u = loop.into * 0.0113682095f;
            // u runs from 0 to 1 over about 88 m of the loop, and w from 0 up to 1 halfway and
            // back.
            float w = std::sin(kPi * u);
            float c = clamp(1.48f * w * w, 0, 1);
            // The blend is 0 at both ends, so the side view grows out of the chase view without a
            // cut. At u = 0.25 it is about 0.83, and it is full from roughly 0.31 to 0.69.
            float B = (3 - 2 * c) * c * c;
            Vec3 U = q.rotate({0, 1, 0}), X = q.rotate({1, 0, 0}), Z = q.rotate({0, 0, 1});
            Vec3 swingEye = R + U * (4.2f - 0.42f * w * w) + X * (9.35f - 0.41f * p->d) + Z * (3.4f - 3.1f * u);
            cam.eye = cam.eye + (swingEye - cam.eye) * B;
            Vec3 swingTarget = R + U * 0.91f - Z * 0.48f;
            cam.target = cam.target + (swingTarget - cam.target) * B;
            // A mix of two unit vectors is shorter than 1, hence the normalising.
            cam.up = normalize(U + (Vec3{0, 1, 0} - U) * B);
            cam.fov = settings.fov + (37 - settings.fov) * B + 2 * w * w;
        }
        return true;
    }
    const Mat4& M = riderRig.world[t.modelPivot];
    Vec3 Mpos = column(M, 3);
    Quat Qt = riderRig.worldRotations[t.tiltPivot];
    if (cameraMode == kCameraHelmet) {
        // Without a head node to follow, or on an S bike, the eye is placed from the model's own
        // axes.
        if (riderRig.bikeLetter == 'S' || riderRig.head < 0) {
            cam.eye = Mpos + column(M, 1) * 1.282f - column(M, 2) * 0.09f;
            cam.target = Mpos - column(M, 2) * 6 - column(M, 1) * 0.09f;
        } else {
            cam.eye = riderRig.worldPosition(riderRig.head) + Qt.rotate({0, 0.06f, -0.13f});
            cam.target = Mpos - column(M, 2) * 6 - column(M, 1) * 0.35f;
        }
        cam.up = Qt.rotate({0, 1, 0});
        cam.eye.x += (randf() - 0.5f) * cameraShake * 0.03f;
        float fovTarget = settings.fov + 12 + 18 * speedFactor + (p->nitroOn ? 6.0f : 0.0f);
        approach(cam.fov, fovTarget, 3, dt);
        return true;
    }
    cam.eye = Mpos + column(M, 0) * 0.36f + column(M, 1) * 1.42f + column(M, 2) * 0.18f;
    cam.target = Mpos + column(M, 0) * 0.05f + column(M, 1) * 0.55f - column(M, 2) * 3.6f;
    cam.up = Qt.rotate({0, 1, 0});
    approach(cam.fov, settings.fov + 8 + 10 * speedFactor, 3, dt);
    return true;
}
