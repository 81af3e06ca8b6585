// One model, five bikes: the 'S' bike has its own wheelbase, bars, lamps and seat, every
// other letter the model's rest geometry.
#include "race/rig/rig.h"

void RigState::poseRider(char letter) {
    bikeLetter = letter;
    if (!rig) return;
    bool s = letter == 'S';
    Vec3 steerRest = steer >= 0 ? restTranslations[steer] : Vec3{};
    Quat toSteer = conjugate(steer >= 0 ? restRotations[steer] : Quat{});
    // Takes a point in the bike's space into the frame of the steering node at rest, since these
    // nodes are placed relative to it.
    auto inSteer = [&](const Vec3& p) { return toSteer.rotate(p - steerRest); };
    auto place = [&](int32_t node, bool fitted, const Vec3& point) {
        // Writing the rest value for other letters undoes an earlier 'S' fitting.
        if (node >= 0) translations[node] = fitted ? point : restTranslations[node];
    };
    for (const ArmRig& a : arms)
        place(a.gripPoint, s, inSteer({static_cast<float>(a.side) * 0.312f, 1.009f, -0.359f}));
    place(leverR, s, inSteer({0.217f, 1.012f, -0.449f}));
    place(leverL, s, inSteer({-0.217f, 1.012f, -0.449f}));
    place(wheelF, s, inSteer({0, 0.306f, -0.72f}));
    place(wheelR, s, Vec3{0, 0.319f, 0.72f} - (swing >= 0 ? restTranslations[swing] : Vec3{}));
    place(brakeLightPoint, s, {0, 0.859f, 0.84f});
    place(headlightPoint, s, {0, 0.804f, -0.68f});
    if (hips >= 0) {
        // animateRider offsets the hips from hipsSeat, so the lowered seat must be stored here as
        // well as in the translation.
        hipsSeat = restTranslations[hips] + hipsAxes[1] * (s ? -0.063f : 0.0f);
        translations[hips] = hipsSeat;
    }
    updatePose();
}
