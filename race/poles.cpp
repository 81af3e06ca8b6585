// Pole stands beside the road and pole whacks: the poles proper replace these bodies.
#include "race/race.h"

void placePoleStands() { race.poleStands.clear(); }

void Race::updatePoles(float dt) { (void)dt; }
