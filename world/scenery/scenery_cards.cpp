// Every tree species gets a far card for each of its distance bands, drawn from the parts the
// band shows: the full model near the road (the near firs keep it in view; its card casts
// their shadows in the far cascades), the "L1" parts in the middle distance and the "L2"
// crown far away. The strings of lights keep their meshes: averaged into a card, a bulb would
// no longer sparkle.
#include <string>
#include <vector>

#include "gfx/gfx.h"
#include "world/scenery/scenery_placement.h"
#include "world/scenery/scenery_stages.h"

void makeTreeCards(SceneryBuild& b) {
    const std::vector<std::vector<const char*>> bands = {
        {"", "Fronds", "Snow", "Ice", "Deco"}, {"L1", "L1Fronds"}, {"L2"}};
    for (const char* species : treeSpecies)
        for (size_t k = 0; k < bands.size(); ++k) {
            const std::vector<const char*>& band = bands[k];
            std::vector<CardPart> parts;
            for (const char* suffix : band) {
                const std::string name = std::string(species) + suffix;
                auto it = b.batches.find(name);
                if (it == b.batches.end()) continue;
                const ModelBatch& batch = it->second;
                parts.push_back({batch.mesh, batch.material, uint8_t(bandedBatchCastsShadow(name, batch) ? 1 : 0)});
            }
            if (!parts.empty()) b.gfx.addCard(parts, k > 0);
        }
}
