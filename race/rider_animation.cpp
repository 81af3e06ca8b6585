// The rider's body on the bike (hands, lean, head, tricks): the body animation replaces this
// body; for now the rig is posed as placed and the lamps follow the brake.
#include "race/race.h"

void Race::animateRider(Rider* r, float dt, bool fullDetail) {
    (void)dt, (void)fullDetail;
    r->rig.updateFrame(r->speed, settings.mph, r->gear, r->lean, now, r->brakeSmooth);
    r->rig.updatePose();
}
