// Snow ruts behind the wheels: the tyre-track builder replaces this body.
#include "race/race.h"
#include "world/tyre_marks.h"

int tyreTrackMesh = -1;

void Race::addTyreMarks(Rider* r) { (void)r; }
