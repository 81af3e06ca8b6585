// Puts a rider's rig where its track coordinates say. The suspension and the loop and ramp
// placement replace this body; for now the bike sits on the road facing its heading.
#include "race/race.h"
#include "race/track_query.h"

void Race::placeRider(Rider* r, float dt) {
    (void)dt;
    RigState& rig = r->rig;
    if (!rig.rig) return;
    const RigTemplate& t = *rig.rig;
    float heading = trackAt(raceToCentre(r->s)).heading;
    GroundPoint g = trackPointRace(r->s, r->d);
    rig.translations[t.rootPivot] = {g.x, r->height, g.z};
    rig.rotations[t.rootPivot] = Quat::fromAxisAngle({0, 1, 0}, heading + r->yaw);
    rig.rotations[t.tiltPivot] = Quat::fromAxisAngle({0, 0, 1}, r->bank);
    rig.updatePose();
}
