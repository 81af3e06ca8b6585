// Snow ruts behind the wheels: the tyre-track builder replaces this body.
#include "race/race.h"

void Race::addTyreMarks(Rider* r) { (void)r; }
