// The hit test of the player's shove swing: the shoves proper replace this body.
#include "race/race.h"

void Race::resolveShove() { shoveResolved = true; }
