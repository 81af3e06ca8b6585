// Ramps, loops, boost pads, orbs and rings under the wheels: the ride over track features
// replaces this body. Until then riders stay on the road surface.
#include "race/race.h"

void Race::updateFeatures(Rider* r, float dt) {
    (void)r, (void)dt;
}
