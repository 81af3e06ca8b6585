/*
 * Ranks the riders, counts those still in, pushes overlapping riders apart and steps the camera
 * mode.
 */
#include <algorithm>
#include <cmath>

#include "race/race.h"

namespace {
// A finishTime of 0 means still riding. Finishers come first by time, the rest by distance
// covered.
bool runningOrder(const Rider* a, const Rider* b) {
    bool fa = a->finishTime > 0, fb = b->finishTime > 0;
    if (fa != fb) return fa;
    if (fa) return a->finishTime < b->finishTime;
    return a->s > b->s;
}
// Whoever was eliminated last ranks highest among the eliminated.
bool eliminatedOrder(const Rider* a, const Rider* b) { return a->eliminatedAt > b->eliminatedAt; }
}  // namespace

std::vector<Rider*> Race::standings() const {
    std::vector<Rider*> in, out;
    for (Rider* r : riders) (r->eliminated ? out : in).push_back(r);
    // Stable sorting leaves tied riders in the order of the riders list.
    std::stable_sort(in.begin(), in.end(), runningOrder);
    std::stable_sort(out.begin(), out.end(), eliminatedOrder);
    in.insert(in.end(), out.begin(), out.end());
    return in;
}

int32_t Race::ridersRacing() const {
    int32_t n = 0;
    for (const Rider* r : riders) n += r->eliminated ? 0 : 1;
    return n;
}

void Race::separateRiders() {
    for (size_t i = 0; i < riders.size(); ++i) {
        for (size_t j = i + 1; j < riders.size(); ++j) {
            Rider* a = riders[i];
            Rider* b = riders[j];
            if (a->crashed || a->eliminated || b->crashed || b->eliminated) continue;
            float along = b->s - a->s;
            if (!(std::fabs(along) < 2.3f)) continue;
            float gap = std::fabs(b->d - a->d);
            if (!(gap < 1.05f)) continue;
            // Each rider takes half the overlap: a gap of 0.65 gives 0.2 each and ends at 1.05.
            // Riders at exactly the same d still part, with b going to the positive side.
            float push = (1.05f - gap) * 0.5f * (b->d - a->d >= 0 ? 1.0f : -1.0f);
            a->d -= push;
            b->d += push;
            if (gap < 0.75f) {
                Rider* behind = along > 0 ? a : b;
                Rider* ahead = along > 0 ? b : a;
                // Only the rider behind is slowed, to 97% of the speed ahead, so he cannot keep
                // driving into the other.
                behind->speed = std::min(behind->speed, 0.97f * ahead->speed);
            }
            if (a->isPlayer || b->isPlayer) cameraShake = std::max(cameraShake, 0.25f);
        }
    }
}

void Race::cycleCamera() { cameraMode = (cameraMode + 1) % kCameraModeCount; }
