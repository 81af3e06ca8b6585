// The race scene handed to the renderer once a frame, after the race step: the camera block,
// the rigs with their bones and lamps, props, item boxes, hazards, tyre tracks and particles.
// Only the camera is handed over yet, so the 3-D frame shows the sky from the race camera.
#include "gfx/gfx.h"
#include "race/race.h"

void Race::submitScene() {
    if (!gfx) return;
    gfx->setCamera(camera.eye, camera.target, camera.up, camera.fov * 0.0174532942f, 0.08f);
}
