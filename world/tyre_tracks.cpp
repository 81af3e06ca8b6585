/*
 * Rebuilds the rut mesh from the race's tyre marks and queues it as one draw item, provided there
 * is a reserved slot, a renderer and at least two marks.
 */
#include "world/tyre_tracks.h"

#include "gfx/gfx.h"
#include "race/race.h"

int tyreMeshSlot = -1;

void Race::buildTyreMesh() {
    if (tyreMeshSlot < 0 || tyreMarks.size() < 2 || !gfx) return;
    buildTyreMeshLists(tyreMarks, now, tyreMeshVertices, tyreMeshIndices);
    gfx->updateDynamicMesh(tyreMeshSlot, tyreMeshVertices, tyreMeshIndices);
    DrawItem item;
    item.mesh = tyreMeshSlot;
    item.material.roughness = 0.55f;
    item.material.flags = F_TRACK;
    item.material.translucent = 1;
    item.material.twoSided = 1;
    item.castsShadow = 0;
    // The sphere follows the eye with a huge radius, so its bounds need no fitting to the marks.
    item.centre = gfx->eye;
    item.radius = 1e6f;
    gfx->frameItems.push_back(item);
}
