// What the scenery build leaves for the race and the scene: the rings over the jumps, the
// grandstands' crowd points, and the meshes and Materials the scene draws rings, oil slicks
// and crash debris with. Replaced by every track build; main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "app/math.h"
#include "gfx/records/scene_types.h"

struct JumpRing {
    int32_t jump = 0;     // index into the track's jump list
    float radius = 0;     // 5.6 m over a big jump, else 4.6 m
    Vec3 centre;          // centre-line x and z at the ring's race distance; y its height
    float heading = 0;    // track heading there
};

extern std::vector<JumpRing> jumpRings;  // one per jump, in jump order
extern std::vector<Vec3> crowdPoints;    // one per grandstand, 4 m up beside the road

extern int32_t unitBoxMesh;  // a 1 x 1 x 1 box
extern int32_t ringMesh;     // a torus of ring radius 1 in the xy plane
extern int32_t slickMesh;    // a unit quad in the xy plane facing +z
extern Material iceRingMaterial;
extern Material slickMaterial;
