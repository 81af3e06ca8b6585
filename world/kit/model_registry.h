// Named draw templates of the loaded models, from which the scene and the race's props draw
// a model wherever a frame needs it. Refilled by every scenery build; the entries refer to
// meshes of the current level.
#pragma once
#include <map>
#include <set>
#include <string>

#include "app/math.h"
#include "gfx/records/scene_types.h"

struct Gfx;

// A template's centre is the model's own bounding-sphere centre (model space) and its
// radius that sphere's radius; drawModel carries both into the world.
extern std::map<std::string, DrawItem> modelRegistry;

void clearModelRegistry();
// Find-or-insert: the template of that name, a default DrawItem when it is new.
DrawItem& modelRegistryEntry(const std::string& name);
// Adds one item of a registered model to this frame's draw list: the template with the world
// matrix, its sphere moved and scaled with it and the emissive colour times emissiveScale.
// A name the registry does not hold draws nothing and is logged once.
void drawModel(Gfx& gfx, const std::string& name, const Mat4& world, float emissiveScale);

// Logs "no model named <name>" the first time a name is asked for and not found; the names
// logged so far.
void noteMissingModel(const std::string& name);
const std::set<std::string>& missingModelNames();
