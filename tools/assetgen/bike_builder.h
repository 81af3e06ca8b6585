// The bike model under construction: its document, the steering frame, the hard points the rig
// code expects, and the helpers that hang a part under the node that moves it. Shared by the
// builders of the five bikes, the instrument cluster and the rider.
#pragma once

#include "tools/assetgen/glb_writer.h"
#include "tools/assetgen/loft.h"

#include <string>
#include <utility>
#include <vector>

inline const Vec4 kWhite{1, 1, 1, 1};

// Where the rig puts the wheels, grips and levers. The G, N, M and C bikes share one frame
// geometry (the model's rest positions); the 'S' bike has its own, which the rig moves the
// nodes to when a rider gets that bike.
struct BikeGeometry {
    Vec3 axleF, axleR;
    float tyreF, tyreR;  // outer radii: the axle heights, so the tyres stand on the road
    Vec3 gripR;          // the right grip; the left one mirrors it
    float seat;          // height of the seat's top under the rider
};
inline constexpr BikeGeometry kSharedFrame{{0, 0.31f, -0.715f}, {0, 0.32f, 0.7f}, 0.31f, 0.32f, {0.33f, 1.03f, -0.30f}, 0.835f};
inline constexpr BikeGeometry kRoadsterFrame{{0, 0.306f, -0.72f}, {0, 0.319f, 0.72f}, 0.306f, 0.319f, {0.312f, 1.009f, -0.359f}, 0.772f};
inline constexpr Vec3 kSwingPivot{0, 0.43f, 0.13f};  // where the rig hangs the swing arm
inline constexpr Vec3 kRoadsterLeverR{0.217f, 1.012f, -0.449f};

// A named part: one primitive per material.
using Parts = std::vector<std::pair<std::string, Mesh>>;

struct BikeBuilder {
    GlbDoc doc;
    int bike = -1, steer = -1, wheelF = -1, wheelR = -1, dazoFork = -1, dazoSwing = -1;
    Vec3 steerPos{0, 0.98f, -0.40f};
    Quat steerRot = Quat::fromAxisAngle({1, 0, 0}, 0.44f);  // rake: local y is the steering axis

    Vec3 inSteer(const Vec3& p) const { return conjugate(steerRot).rotate(p - steerPos); }
    Quat rotInSteer(const Quat& world) const { return conjugate(steerRot).mul(world); }
    // The unit steering axis in bike space, pointing up.
    Vec3 steerAxis() const { return steerRot.rotate({0, 1, 0}); }
    // The point of the steering axis at height y.
    Vec3 onSteerAxis(float y) const {
        Vec3 a = steerAxis();
        return steerPos + a.scale((y - steerPos.y) / a.y);
    }

    int node(const std::string& name, int parent, const Vec3& t = {}, const Quat& r = {}) {
        return doc.addNode(name, parent, t, r);
    }
    // A leaf node with one primitive per material, its geometry given in the parent's frame.
    int part(const std::string& name, int parent, const Parts& prims, const Vec3& t = {}, const Quat& r = {});
    int part(const std::string& name, int parent, const std::string& material, Mesh mesh, const Vec3& t = {},
             const Quat& r = {}) {
        return part(name, parent, Parts{{material, std::move(mesh)}}, t, r);
    }
    // Parts modelled in bike space at rest: on the frame, on the steering (bars, lamps, fork
    // tubes), on the sliding fork (lowers, guards) and on the swing arm.
    int framePart(const std::string& name, const Parts& prims) { return part(name, bike, prims); }
    int framePart(const std::string& name, const std::string& material, Mesh mesh) {
        return part(name, bike, material, std::move(mesh));
    }
    int steerPart(const std::string& name, const Parts& prims) { return part(name, steer, toSteer(prims)); }
    int steerPart(const std::string& name, const std::string& material, Mesh mesh) {
        return steerPart(name, Parts{{material, std::move(mesh)}});
    }
    int forkPart(const std::string& name, const Parts& prims) { return part(name, dazoFork, toSteer(prims)); }
    int swingPart(const std::string& name, const Parts& prims) { return part(name, dazoSwing, prims); }
    Parts toSteer(Parts prims) const;
};

// Appends b to a, for building one primitive out of several shapes.
inline Mesh& operator+=(Mesh& a, const Mesh& b) {
    a.append(b);
    return a;
}
