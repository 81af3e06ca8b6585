// "winter.glb": the season's forest (eight species, each in its parts and distance levels) and
// the winter props. Every node is a root with one primitive and float vertex colours.
#pragma once

#include "tools/assetgen/glb_writer.h"

GlbDoc buildWinterModel();
