#include "world/tyre_tracks.h"

int tyreTrackMesh = -1;
