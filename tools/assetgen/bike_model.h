// "dazo-summit.glb": five bikes in one model (shared parts plus per-letter kits chosen by node
// name), the instrument cluster, and the rider: a skeleton in the riding pose with its hands on
// the grips and one skinned body.
#pragma once

#include "tools/assetgen/glb_writer.h"

GlbDoc buildBikeModel();
