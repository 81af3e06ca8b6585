// The race camera as the camera code leaves it after each frame, and the projection the scene
// submission hands the renderer with it.
#pragma once
#include "app/math.h"

struct RaceCamera {
    float fov = 62;  // degrees
    Vec3 eye;        // of the last ride or crash view
    Vec3 target{0, 0, -1};
    Vec3 up{0, 1, 0};
    // What the renderer's camera block gets, written in every view.
    Vec3 position;  // the eye of this frame's view
    Mat4 view;
    float fovRadians = 1.0821041f;
    float nearZ = 0.08f;
    bool offCentre = false;  // the garage picture stands right of the menu
};

// The reversed-depth perspective with an infinite far plane for a client aspect ratio; the
// garage's off-centre form also narrows the field of view, so fovRadians gets what was used.
Mat4 cameraProjection(const RaceCamera& camera, float aspect, float& fovRadians);
