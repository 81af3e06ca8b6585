// The flat surfaces everything stands on. The road and kerbs follow the
// track's centre-line samples exactly, so the surface the riders see is the one the race
// computes with: 18 m wide, lateral -9 to +9 m.
#include <cmath>

#include "gfx/gfx.h"
#include "gfx/records/shader_interface.h"
#include "race/track_query.h"
#include "world/kit/mesh_kit.h"
#include "world/kit/static_items.h"
#include "world/scenery/scenery_placement.h"
#include "world/scenery/scenery_stages.h"

void buildGround(SceneryBuild& b) {
    // A 28 km square around the samples' centroid (not the start line).
    float sx = 0, sz = 0;
    for (int i = 0; i < kTrackSamples; ++i) {
        sx += track.x[size_t(i)];
        sz += track.z[size_t(i)];
    }
    const float mx = sx / float(kTrackSamples), mz = sz / float(kTrackSamples);
    Mesh ground;
    for (int j = 0; j <= 4; ++j)
        for (int k = 0; k <= 4; ++k)
            ground.addVertex({mx - 14000 + 7000 * float(k), 0, mz - 14000 + 7000 * float(j)}, {0, 1, 0}, 0, 0);
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k) {
            int v = j * 5 + k;
            ground.addQuad(v, v + 5, v + 6, v + 1);
        }
    addMeshItem(b.gfx, ground, makeMaterial({1, 1, 1}, 0.7f, 0, b.textures.snowfield, 1.0f / 11.0f, F_SNOW | F_WORLDUV), 0);
}

void buildRoad(SceneryBuild& b) {
    const Material shoulder = makeMaterial({1, 1, 1}, 0.62f, 0, b.textures.shoulderSnow, 1.0f / 6.0f, F_SNOW | F_WORLDUV);
    addRibbon(b.gfx, offsetLine(-16, 0.012f), offsetLine(-8.5f, 0.012f), 0, shoulder, 0, 48);
    addRibbon(b.gfx, offsetLine(8.5f, 0.012f), offsetLine(16, 0.012f), 0, shoulder, 0, 48);

    addRibbon(b.gfx, offsetLine(-9, 0.03f), offsetLine(9, 0.03f), track.spacing / 28,
              makeMaterial({1, 1, 1}, 1, 0, b.textures.road, 0, F_ROAD), 0, 48);

    // The kerb overlaps the road's last 0.75 m, rises to 0.1 m at 9.05 m and drops to 0.02 m.
    const float profile[4][2] = {{8.25f, 0.035f}, {8.65f, 0.09f}, {9.05f, 0.1f}, {9.3f, 0.02f}};
    const Material kerb = makeMaterial({1, 1, 1}, 0.55f, 0, b.textures.kerb, 0, 0);
    for (float t : {-1.0f, 1.0f})
        for (int k = 0; k < 3; ++k)
            addRibbon(b.gfx, offsetLine(t * profile[k][0], profile[k][1]), offsetLine(t * profile[k + 1][0], profile[k + 1][1]),
                      track.spacing / 6, kerb, 0, 48);
}

void buildStartLine(SceneryBuild& b) {
    const GroundPoint p = trackPoint(0, 0);
    const float h = track.sample.heading;
    const Vec3 P{p.x, 0.045f, p.z}, F{-std::sin(h), 0, -std::cos(h)}, L{std::cos(h), 0, -std::sin(h)};
    Mesh line;
    int a = line.addVertex(P - L * 9 - F * 0.8f, {0, 1, 0}, 0, 0);
    int c = line.addVertex(P + L * 9 - F * 0.8f, {0, 1, 0}, 12, 0);
    int d = line.addVertex(P + L * 9 + F * 0.8f, {0, 1, 0}, 12, 1);
    int e = line.addVertex(P - L * 9 + F * 0.8f, {0, 1, 0}, 0, 1);
    line.addQuad(a, c, d, e);
    addMeshItem(b.gfx, line, makeMaterial({1, 1, 1}, 0.6f, 0, b.textures.chequer, 0, 0), 0);
}
