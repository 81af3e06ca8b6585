// "summit.glb": the mountain scenery and race props. Every node is a root with one primitive,
// authored at its own origin (the scenery ignores node transforms) with float vertex colours.
#pragma once

#include "tools/assetgen/glb_writer.h"

GlbDoc buildSummitModel();
// The loop's riding-surface centre line in model space at parameter t (0 .. 2 pi).
Vec3 loopCentre(float t);
