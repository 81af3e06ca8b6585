// Item boxes, held items and the hazards on the road: the items proper replace this body.
#include "race/race.h"

void Race::updateItems(float dt) { (void)dt; }
