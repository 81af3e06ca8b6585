// Snow ruts behind the wheels: nothing is recorded yet, so the winter tracks show no ruts.
#include "race/race.h"

void Race::addTyreMarks(Rider* r) { (void)r; }
