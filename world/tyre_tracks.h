// The snow ruts as the renderer draws them: one dynamic mesh, refilled every race frame from
// the race's tyre marks (Race::buildTyreMesh).
#pragma once

// The renderer's dynamic mesh slot of the ruts; -1 until start-up reserves it.
extern int tyreMeshSlot;
