// The race scene handed to the renderer once a frame, after the race step: the camera block,
// the rigs with their bones and lamps, props, item boxes, hazards, tyre tracks and particles.
// Nothing is submitted yet, so the 3-D frame stays empty.
#include "race/race.h"

void Race::submitScene() {}
