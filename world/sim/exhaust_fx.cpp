// Backfires, nitro flames, exhaust smoke and the scenery emitters: the exhaust effects
// replace this body.
#include "race/race.h"

void Race::updateExhaustFx(float dt) { (void)dt; }
