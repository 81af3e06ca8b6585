#include "world/kit/model_registry.h"

#include <algorithm>

#include "app/startup_log.h"
#include "gfx/gfx.h"

std::map<std::string, DrawItem> modelRegistry;

namespace {
std::set<std::string> missingNames;
}

void noteMissingModel(const std::string& name) {
    if (missingNames.insert(name).second) startupLog(("no model named " + name).c_str());
}

const std::set<std::string>& missingModelNames() { return missingNames; }

void clearModelRegistry() { modelRegistry.clear(); }

DrawItem& modelRegistryEntry(const std::string& name) { return modelRegistry[name]; }

void drawModel(Gfx& gfx, const std::string& name, const Mat4& world, float emissiveScale) {
    auto it = modelRegistry.find(name);
    if (it == modelRegistry.end()) {
        noteMissingModel(name);
        return;
    }
    DrawItem item = it->second;
    item.world = world;
    // The sphere follows the model's real extent: a 30 m loop or a duck blown up four times
    // stays in view as long as any of it is.
    float scale = 0;
    for (int c = 0; c < 3; ++c)
        scale = std::max(scale, Vec3{world.m[c * 4], world.m[c * 4 + 1], world.m[c * 4 + 2]}.length());
    item.centre = world.transformPoint(it->second.centre);
    item.radius = it->second.radius * scale;
    item.material.emissive = item.material.emissive * emissiveScale;
    gfx.frameItems.push_back(item);
}
