// "dazo-summit.glb": five bikes in one model (shared parts plus per-letter kits chosen by node
// name), the instrument cluster, and the rider: a skeleton in the riding pose with its hands on
// the grips and one skinned body.
#pragma once

#include "tools/assetgen/glb_writer.h"

#include <string>

GlbDoc buildBikeModel();
// Whether a node of the bike model is drawn on the bike with this letter code, by the node's
// paint slot (its name): the rider's four parts on every bike, "KitS_" parts only on 'S', and so on.
bool bikeNodeShown(const std::string& name, char letter);
