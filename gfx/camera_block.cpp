// The camera block: what the race camera hands the renderer each frame.
#include <cmath>

#include "gfx/gfx.h"

// Clip z is the constant nearZ and w the distance ahead, so depth is nearZ / distance: with nearZ
// 0.1, 1 at 0.1 and 0.01 at 10, with no far plane.
Mat4 reversedPerspective(float fovY, float aspect, float nearZ, float shiftX) {
    float t = std::tan(fovY * 0.5f);
    Mat4 p;
    p.m[0] = 1.0f / (aspect * t);
    p.m[5] = 1.0f / t;
    p.m[8] = -shiftX;
    p.m[10] = 0;
    p.m[11] = -1;
    p.m[14] = nearZ;
    p.m[15] = 0;
    return p;
}

void Gfx::setCamera(const Vec3& eyePos, const Vec3& target, const Vec3& up, float fovY, float nearPlane, float shiftX) {
    eye = eyePos;
    view = lookAt(eyePos, target, up);
    fov = fovY;
    // Sides are held to at least 1, so a zero-sized window cannot divide by zero.
    aspect = float(clientW > 1 ? clientW : 1) / float(clientH > 1 ? clientH : 1);
    nearZ = nearPlane;
    proj = reversedPerspective(fov, aspect, nearZ, shiftX);
}
