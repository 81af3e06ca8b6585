// The last step of the build: the ring and oil-slick meshes and Materials the scene draws
// every frame, then the one upload of every instance row of the new level.
#include "gfx/gfx.h"
#include "gfx/records/shader_interface.h"
#include "race/scenery_results.h"
#include "world/kit/mesh_kit.h"
#include "world/kit/static_items.h"
#include "world/scenery/scenery_stages.h"

void makePropMeshes(Gfx& gfx) {
    ringMesh = uploadMesh(makeTorus(), gfx);
    uploadCoarserCopies({makeTorus(24, 6), makeTorus(12, 4)}, ringMesh, gfx);
    Mesh quad;
    int a = quad.addVertex({-0.5f, -0.5f, 0}, {0, 0, 1}, 0, 1);
    int b = quad.addVertex({0.5f, -0.5f, 0}, {0, 0, 1}, 1, 1);
    int c = quad.addVertex({0.5f, 0.5f, 0}, {0, 0, 1}, 1, 0);
    int d = quad.addVertex({-0.5f, 0.5f, 0}, {0, 0, 1}, 0, 0);
    quad.addQuad(a, b, c, d);
    slickMesh = uploadMesh(quad, gfx);

    iceRingMaterial = makeMaterial({0.72f, 0.88f, 1.0f}, 0.03f, 0, -1, 0, F_ICE);
    iceRingMaterial.emissive = {0.6f, 0.8f, 1.1f};
    slickMaterial = makeMaterial({0.02f, 0.018f, 0.015f}, 0.04f, 0, -1, 0, 0);
    slickMaterial.translucent = 1;
    slickMaterial.twoSided = 1;
    slickMaterial.flags = F_OIL;

    gfx.uploadInstances();
}
