// Rival riding. For now a rival holds its lane and rides at its pace; the rival AI proper
// (racing lines, shoves, items, tricks) replaces this body.
#include <algorithm>
#include <cmath>

#include "race/race.h"

void Race::updateAi(Rider* r, float dt) {
    if (r->crashed || r->eliminated) return;
    float pace = r->aiPace;
    if (r->speed < pace)
        r->speed = std::min(pace, r->speed + r->bike->accel * (1 - r->speed / (r->bike->topSpeed + 1)) * dt);
    else
        r->speed = std::max(pace, r->speed - 8 * dt);
    r->d += (r->aiLaneTarget - r->d) * std::min(2 * dt, 1.0f);
    r->yaw = 0;
    r->s += r->speed * r->trackRate() * dt;
    r->throttleSmooth = 1;
    r->brakeSmooth = 0;
}
