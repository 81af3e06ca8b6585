// Every loop's visible structure: the three loop models, the riding surface laid
// where the race's loop functions put the riders, and two rows of coloured lamps inside it.
// The whole loop is built in the frame of its start; the track's heading inside the loop's
// span is not consulted.
#include <cmath>

#include "gfx/gfx.h"
#include "race/track_query.h"
#include "world/kit/static_items.h"
#include "world/scenery/scenery_placement.h"
#include "world/scenery/scenery_stages.h"

void buildLoop(SceneryBuild& b, const TrackLoop& loop) {
    const GroundPoint p = trackPoint(loop.centre, 0);
    const float h = track.sample.heading;
    const Vec3 P{p.x, 0, p.z}, F{-std::sin(h), 0, -std::cos(h)}, L{std::cos(h), 0, -std::sin(h)};
    for (const char* name : {"HelixFrame", "HelixSkin", "HelixLight"}) placeModel(b.batches, name, P, h, {1, 1, 1}, 1);

    std::vector<Vec3> edgeA, edgeB;
    for (int j = 0; j <= 264; ++j) {
        const float t = loopAngle(0.3331993f * float(j));
        const Vec3 C = P + L * loopSide(t) + F * loopForward(t) + Vec3{0, loopHeight(t) + 0.06f, 0};
        edgeA.push_back(C - L * 5);
        edgeB.push_back(C + L * 5);
        if (j % 18 == 6 && j >= 29 && j <= 237) {
            // Up at the bottom of the loop, down at its top: towards the riders.
            const Vec3 N = Vec3{0, std::cos(t), 0} - F * std::sin(t);
            b.gfx.staticLamps.push_back({C + N * 2.65f + L * 4.24f, 10, {41, 74, 100}, 1});
            b.gfx.staticLamps.push_back({C + N * 2.65f - L * 4.24f, 10, {88, 46, 24}, 1});
        }
    }
    addRibbon(b.gfx, edgeA, edgeB, 0.01189997f, b.loopDeck, 1, 33);
}
