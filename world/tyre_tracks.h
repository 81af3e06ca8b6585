// The snow ruts as the renderer draws them. Each frame the tyre-track builder is to rebuild
// the rut mesh from the race's tyre marks into this dynamic mesh; it is not built yet.
#pragma once

// The renderer's dynamic mesh slot of the ruts; -1 until start-up reserves it.
extern int tyreTrackMesh;
