// Every jump as a ramp the riders can see, laid 0.04 m above the race's own ramp
// profile H (a / L)^2: a chevron deck, striped walls and lip face, railings, a glowing bar at
// the lip; then the ring beyond the lip that the race counts riders through, and its ice.
#include <cmath>

#include "app/random.h"
#include "gfx/gfx.h"
#include "gfx/records/shader_interface.h"
#include "race/scenery_results.h"
#include "race/track_query.h"
#include "world/kit/mesh_kit.h"
#include "world/kit/static_items.h"
#include "world/scenery/scenery_placement.h"
#include "world/scenery/scenery_stages.h"

namespace {

// The four vertices are added in a row, so their indices follow from i. The upward normal is only
// a start: buildJump calls smoothNormals once a mesh is complete.
void quad(Mesh& m, const Vec3& a, float ua, float va, const Vec3& b, float ub, float vb, const Vec3& c, float uc, float vc,
          const Vec3& d, float ud, float vd) {
    int i = m.addVertex(a, {0, 1, 0}, ua, va);
    m.addVertex(b, {0, 1, 0}, ub, vb);
    m.addVertex(c, {0, 1, 0}, uc, vc);
    m.addVertex(d, {0, 1, 0}, ud, vd);
    m.addQuad(i, i + 1, i + 2, i + 3);
}

// The ring's ice: spikes round the rim, icicles under its upper half, shards below it.
void ringIce(SceneryBuild& b, const JumpRing& ring) {
    const Quat Q = yawRotation(ring.heading);
    // Unit direction from the ring's centre to its rim: a = 0 points sideways, a = pi/2 straight
    // up. Z is the ring's axis, along the track.
    auto R = [&](float a) { return Q.rotate({std::cos(a), std::sin(a), 0}); };
    const Vec3 Z = Q.rotate({0, 0, 1}), C = ring.centre;
    const float r = ring.radius;
    const Mesh cone = makeCylinder(6, 0, true), prism = makeCylinder(6, 1, true);
    Mesh ice;
    auto piece = [&](const Mesh& shape, const Vec3& from, const Vec3& to, float w) { ice.append(shape, lookAtFrame(from, to, w)); };

    // 0.2094395 is a thirtieth of a full turn, 12 degrees; the jitter of 0.05 rad is too small for
    // neighbours to change places.
    for (int k = 0; k < 30; ++k) {
        const float a = randRange(-0.05f, 0.05f) + float(k) * 0.2094395f;
        const Vec3 B = C + R(a) * (r + 0.2f) + Z * randRange(-0.2f, 0.2f);
        const float along = randRange(-0.5f, 0.5f);
        const float z = randRange(-0.2f, 0.2f);
        const float y = randRange(-0.1f, 0.3f);
        const float x = randRange(-0.2f, 0.2f);
        // The offsets together are at most about 0.91 long, so the sum with the unit vector R(a)
        // cannot vanish before it is normalized.
        const Vec3 D = normalize(R(a) + Z * along + Vec3{x, y, z});
        float l = randRange(0.5f, 1.4f);
        if (k % 3 == 0) l *= 1.5f;
        const float w = randRange(0.09f, 0.17f);
        // A spike is a prism continued by a cone of the same width: for l = 1 the prism ends 0.6 m
        // from B and the cone at 1 m. Starting 0.2 m behind B brings the foot back towards the
        // rim.
        piece(prism, B - D * 0.2f, B + D * (0.6f * l), w);
        piece(cone, B + D * (0.6f * l), B + D * l, w);
    }
    for (int k = 0; k < 26; ++k) {
        // 2.8915927 is pi - 0.25, so the range stops 0.25 rad short of both sides; sin(a) stays
        // positive and the icicles can hang longest under the top.
        const float a = randRange(0.25f, 2.8915927f);
        const Vec3 T = C + Q.rotate({(r - 0.15f) * std::cos(a), (r - 0.15f) * std::sin(a), randRange(-0.25f, 0.25f)});
        const float length = randRange(0.35f, 1.3f) * std::sin(a);
        const float w = randRange(0.05f, 0.11f);
        piece(cone, T, T - Vec3{0, length, 0}, w);
    }
    for (int k = 0; k < 9; ++k) {
        const Vec3 F = C - Vec3{0, r + 0.2f, 0};
        const float z = randRange(-0.6f, 0.6f);
        const float x = randRange(-0.6f, 0.6f);
        const Vec3 D = normalize({x, -1, z});
        const float l = randRange(0.5f, 1.2f);
        const float w = randRange(0.12f, 0.2f);
        piece(prism, F, F + D * (0.7f * l), w);
        piece(cone, F + D * (0.7f * l), F + D * l, 0.16f);
    }
    ice.smoothNormals();
    Material m = makeMaterial({0.78f, 0.9f, 1}, 0.04f, 0, -1, 0, F_ICE);
    m.emissive = {0.35f, 0.45f, 0.6f};
    // The coarser copies find this mesh through staticItems.back(), so no other static item may be
    // added in between.
    addMeshItem(b.gfx, ice, m, 1);
    // Its shadow in the far slices from coarser copies; the glinting spikes themselves stay.
    uploadCoarserCopies(coarserCopies(ice, 3, MergeKind::ShapeOnly), b.gfx.staticItems.back().mesh, b.gfx, true);
}

}  // namespace

// index must be valid in track.jumps, and the length must not be zero. The rods only collect in
// partsGrid, so flushModelBatches has to run after this. Each ring takes the same number of random
// draws, whatever its size.
void buildJump(SceneryBuild& b, int index) {
    const TrackJump& j = track.jumps[size_t(index)];
    const float s0 = j.centre, H = j.height, Lj = j.length;
    auto y = [&](float a) { return H * (a / Lj) * (a / Lj) + 0.04f; };
    auto at = [&](float a, float lateral, float height) { return featurePoint(s0, a, lateral, height); };

    Mesh deck, walls;
    // Flat slices follow the parabola: at half length the deck stands at H / 4 + 0.04. The chevron
    // texture repeats four times over the deck, however long it is.
    for (int k = 0; k < 24; ++k) {
        const float a0 = Lj * float(k) / 24, a1 = Lj * float(k + 1) / 24, g0 = a0 / Lj, g1 = a1 / Lj;
        quad(deck, at(a0, -9, y(a0)), 0, 4 * g0, at(a0, 9, y(a0)), 1, 4 * g0, at(a1, 9, y(a1)), 1, 4 * g1, at(a1, -9, y(a1)),
             0, 4 * g1);
        for (float side : {-9.0f, 9.0f})
            quad(walls, at(a0, side, 0), a0 / 6, 0, at(a0, side, y(a0)), a0 / 6, 0.5f * y(a0), at(a1, side, y(a1)), a1 / 6,
                 0.5f * y(a1), at(a1, side, 0), a1 / 6, 0);
    }
    // The lip face closes the open end. Its u runs from 0 to 3 over 18 m, the same 6 m per repeat
    // as the side walls.
    quad(walls, at(Lj, -9, 0), 0, 0, at(Lj, 9, 0), 3, 0, at(Lj, 9, H + 0.04f), 3, 0.5f * H, at(Lj, -9, H + 0.04f), 0,
         0.5f * H);
    deck.smoothNormals();
    walls.smoothNormals();
    addMeshItem(b.gfx, deck, makeMaterial({1, 1, 1}, 0.6f, 0, b.textures.chevron, 0, 0), 1);
    addMeshItem(b.gfx, walls, makeMaterial({1, 1, 1}, 0.55f, 0.2f, b.textures.hazard, 0, 0), 1);

    auto railHeight = [&](float a) { return H * (a / Lj) * (a / Lj) + 1.1f; };
    for (float a = 3; a <= Lj; a += 3)
        for (float side : {-9.15f, 9.15f}) addRod(b.partsGrid, at(a, side, 0), at(a, side, railHeight(a)), 0.07f);
    for (float side : {-9.15f, 9.15f})
        for (int k = 0; k < 12; ++k) {
            // The rail starts at the first post, 3 m in, and ends at the lip even where the posts
            // do not: with Lj = 20 the last post stands at 18.
            const float a0 = 3 + (Lj - 3) * float(k) / 12, a1 = 3 + (Lj - 3) * float(k + 1) / 12;
            addRod(b.partsGrid, at(a0, side, railHeight(a0)), at(a1, side, railHeight(a1)), 0.06f);
        }

    const Vec3 lip = featurePoint(s0, Lj, 0, H + 0.1f);
    Mesh bar;
    bar.append(makeBox(18, 0.14f, 0.3f), Mat4::fromTRS(lip, yawRotation(trackAt(s0 + Lj).heading), {1, 1, 1}));
    Material glow = makeMaterial({1, 0.88f, 0.3f}, 0.4f, 0, -1, 0, 0);
    glow.emissive = {3, 2.2f, 0.3f};
    addMeshItem(b.gfx, bar, glow, 1);

    JumpRing ring;
    ring.jump = index;
    ring.radius = j.big ? 5.6f : 4.6f;
    const TrackSample& t = trackAt(raceToCentre(j.ringRace));
    ring.centre = {t.x, j.ringHeight, t.z};
    ring.heading = t.heading;
    jumpRings.push_back(ring);
    ringIce(b, ring);
}
