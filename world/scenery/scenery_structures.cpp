// The boost pads' lamps and models, the start gate, the grandstands with
// their seated crowd and crowd points, the advertising boards and the lamp posts with a
// wreath on each. Placed by centre-line distance and lateral offset.
#include <cmath>
#include <string>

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

// centre is a distance along the centre line, side the sign of the lateral offset (1 or -1), and
// length the extent along the road in metres.
struct GrandstandSpec {
    float centre = 0, side = 1, length = 0;
};

// A box centred at `centre`, turned about +y by `rotation`, merged into `into`.
void addBox(Mesh& into, float w, float h, float d, const Vec3& centre, const Quat& rotation) {
    into.append(makeBox(w, h, d), Mat4::fromTRS(centre, rotation, {1, 1, 1}));
}

// Lists a facing pair 30 m before the start line, then one stand per loop on alternating sides,
// then one per big jump. The jump index counts small jumps too, so which side a stand gets depends
// on the whole jump list. The fmod wraps a stand past the end of the lap: with L = 2000 and a jump
// at 1950, it lands at 60.
std::vector<GrandstandSpec> grandstandList() {
    const float L = track.length;
    std::vector<GrandstandSpec> stands;
    stands.push_back({std::fmod(L - 30, L), 1, 70});
    stands.push_back({std::fmod(L - 30, L), -1, 70});
    for (size_t i = 0; i < track.loops.size(); ++i) stands.push_back({track.loops[i].centre + 9, i % 2 ? 1.0f : -1.0f, 56});
    for (size_t i = 0; i < track.jumps.size(); ++i)
        if (track.jumps[i].big) stands.push_back({std::fmod(track.jumps[i].centre + 110, L), i % 4 == 0 ? 1.0f : -1.0f, 56});
    return stands;
}

}  // namespace

void buildBoostPads(SceneryBuild& b) {
    for (const BoostPad& pad : track.boostPads) {
        const GroundPoint p = trackPoint(pad.centre, pad.lateral);
        // The heading comes from the shared track sample, so it has to be read after the point
        // query for this pad and before another one.
        const float h = track.sample.heading;
        b.gfx.staticLamps.push_back({{p.x, 0.74f, p.z}, 4.5f, {0.8f, 4.6f, 6.7f}, 1});
        for (const char* name : {"VectorBase", "VectorShell", "VectorLight"})
            placeModel(b.batches, name, {p.x, 0.032f, p.z}, h, {1, 1, 1}, 1);
    }
}

void buildStartGate(SceneryBuild& b) {
    const Vec3 O = groundPoint(0, 0);
    const float h = track.sample.heading;
    const Vec3 S{std::cos(h), 0, -std::sin(h)};
    const Quat q = yawRotation(h);
    for (float side : {-1.0f, 1.0f}) {
        Mesh pillar;
        // The centre at half the height puts the pillar's foot on the ground. The beam below
        // covers 8.3 to 10.5 m in height and 11 m to either side, ending just inside the pillars'
        // outer faces at 11.1 m.
        addBox(pillar, 1.2f, 10, 1.2f, O + S * (10.5f * side) + Vec3{0, 5, 0}, q);
        addMeshItem(b.gfx, pillar, b.darkMetal, 1);
    }
    Mesh beam;
    addBox(beam, 22, 2.2f, 0.5f, O + Vec3{0, 9.4f, 0}, q);
    addMeshItem(b.gfx, beam, makeMaterial({1, 1, 1}, 0.5f, 0, b.textures.board, 0, 0), 1);
}

void buildGrandstands(SceneryBuild& b) {
    const std::vector<GrandstandSpec> stands = grandstandList();
    // The list is shared beyond this build, so points of an earlier track must go first. Scatter
    // stages test against it through clearOfTrackAndCrowds and therefore need the stands built
    // before them.
    crowdPoints.clear();
    for (const GrandstandSpec& s : stands) {
        const GroundPoint p = trackPoint(s.centre, 29 * s.side);
        crowdPoints.push_back({p.x, 4, p.z});
    }

    Mesh tiers, roof, roofEdge;
    for (const GrandstandSpec& s : stands) {
        StandFrame f;
        f.origin = groundPoint(s.centre, 29 * s.side);
        const float h = track.sample.heading;
        f.rotation = yawRotation(h);
        f.side = s.side;
        const float len = s.length;
        for (int j = 0; j < 9; ++j) {
            // Tiers are one box depth apart, so they touch without gaps, and each box reaches from
            // the ground to its top. The first has a = -6 and top = 0.7, the last a = 5.36 and top
            // = 7.02.
            const float a = 1.42f * float(j) - 6, top = 0.7f + 0.79f * float(j);
            addBox(tiers, 1.42f, top, len, standPoint(f, a, top / 2, 0), f.rotation);
            // The seated crowd, with an aisle of 1.32 m every 14 m.
            for (float z = -len / 2 + 0.57f; z < len / 2 - 0.35f; z += 0.68f) {
                // randf comes first so that a seat in the aisle still uses one draw; swapping the
                // tests would shift the random sequence for what follows. The remainder is the
                // signed distance to the nearest multiple of 14: z = 13.5 gives -0.5 and is
                // skipped, z = 1 is kept.
                if (randf() < 0.085f || std::fabs(std::remainder(z, 14.0f)) < 0.66f) continue;
                // The draws stand in separate statements because C++ leaves the evaluation order
                // of function arguments open, and the sequence must stay the same for the same
                // track.
                const float scale = randRange(0.89f, 1.09f);
                const uint32_t digit = gameRng()() % 10;
                const float tint = randRange(0.66f, 1.2f);
                const float yaw = s.side * kPi / 2 + h + randRange(-0.32f, 0.32f);
                const float along = z + randRange(-0.038f, 0.038f);
                const float across = a + randRange(-0.09f, 0.1f);
                placeModel(b.batches, "Fan" + std::to_string(digit), standPoint(f, across, top, along), yaw,
                           {scale, scale, scale}, tint);
            }
            for (float e : {-1.0f, 1.0f}) {
                const float along = e * len / 2;
                const Vec3 foot = standPoint(f, a, top, along), head = foot + Vec3{0, 1.08f, 0};
                addRod(b.postGrid, foot, head, 0.041f);
                // The rail slopes down to the head of the next lower post: that tier is 0.79 m
                // lower and its post 1.08 m high, which leaves top + 0.29. The first tier has
                // nothing below it to join.
                if (j > 0) addRod(b.postGrid, head, standPoint(f, a - 1.42f, top + 0.29f, along), 0.045f);
            }
        }
        // The sign follows the side because the box itself is not mirrored; this way the roof
        // rises towards the road on both sides. The tilt is applied in the stand's own frame,
        // before the turn to the road's heading.
        const Quat tilt = Quat::fromAxisAngle({0, 0, 1}, -0.055f * s.side);
        addBox(roof, 16, 0.31f, len + 2, standPoint(f, -0.36f, 10.84f, 0), f.rotation.mul(tilt));
        addBox(roofEdge, 0.27f, 0.81f, len + 2, standPoint(f, -8.34f, 11.08f, 0), f.rotation);
        for (int k = 0; k <= 10; ++k) {
            // Eleven frames run from one end to the other, -len / 2 to len / 2, which is 7 m apart
            // for a 70 m stand.
            const float z = (0.1f * float(k) - 0.5f) * len;
            const Vec3 column = standPoint(f, 7.3f, 0, z);
            addRod(b.rodGrid, column, column + Vec3{0, 10.43f, 0}, 0.14f);
            addRod(b.postGrid, standPoint(f, 7.3f, 8.94f, z), standPoint(f, -6.93f, 11.14f, z), 0.105f);
            addRod(b.postGrid, standPoint(f, -6.76f, 0.7f, z), standPoint(f, -6.76f, 1.62f, z), 0.042f);
        }
        for (float height : {1.16f, 1.62f})
            addRod(b.postGrid, standPoint(f, -6.76f, height, len / 2), standPoint(f, -6.76f, height, -len / 2), 0.052f);
    }
    addMeshItem(b.gfx, roofEdge, makeMaterial({0.85f, 0.08f, 0.11f}, 0.34f, 0.38f, -1, 0, 0), 1);
    tiers.smoothNormals();
    addMeshItem(b.gfx, tiers, b.concrete, 1);
    addMeshItem(b.gfx, roof, makeMaterial({0.85f, 0.86f, 0.88f}, 0.35f, 0.7f, -1, 0, 0), 1);
}

void buildAdBoards(SceneryBuild& b) {
    const float L = track.length;
    Mesh boards;
    for (float s = 40; s < L; s += 110) {
        // Drops every other step: 40 and 260 are skipped, 150 and 370 kept, leaving candidates 220
        // m apart.
        if (std::fmod(s, 220.0f) < 110) continue;
        // The candidates at 150 and 370 get +18 and the one at 590 gets -18, since 590 mod 330 is
        // 260; this pattern of three then repeats.
        const float lateral = std::fmod(s, 330.0f) >= 165 ? -18.0f : 18.0f;
        bool clear = true;
        for (const TrackLoop& l : track.loops)
            if (std::fabs(s - l.centre) < 90) clear = false;
        for (const TrackJump& j : track.jumps)
            if (j.centre - 10 < s && s < j.centre + j.length + 20) clear = false;
        if (!clear) continue;
        const Vec3 p = groundPoint(s, lateral);
        Mesh board = makeBox(9, 1.4f, 0.15f);
        // Drawn only for a board that passed the clearance tests, so moving a loop or jump can
        // also change the draws of later stages.
        const uint32_t panel = gameRng()() % 4;
        // Squeezes u into one quarter of the banner texture: panel 2 maps 0..1 to 0.5..0.75. This
        // relies on paintAdBanner keeping four panels of equal width.
        for (Vertex& v : board.vertices) v.uv[0] = (float(panel) + v.uv[0]) / 4;
        boards.append(board, Mat4::fromTRS(p + Vec3{0, 1.2f, 0}, yawRotation(track.sample.heading), {1, 1, 1}));
    }
    addMeshItem(b.gfx, boards, makeMaterial({1, 1, 1}, 0.55f, 0, b.textures.banner, 0, 0), 1);
}

void buildLampPosts(SceneryBuild& b) {
    InstanceGrid heads;
    // Looked up once, so a build without the wreath model puts up bare posts and never asks
    // placeModel for a missing name.
    const bool wreaths = b.batches.count("Wreath") > 0;
    float side = -1;
    for (float s = 20; s < track.length; s += 48) {
        bool clear = true;
        for (const TrackLoop& l : track.loops)
            if (l.centre - 15 < s && s < l.centre + 32.27876f) clear = false;
        if (!clear) continue;
        const Vec3 B = groundPoint(s, 11.2f * side);
        const float h = track.sample.heading;
        const Vec3 T = B + Vec3{0, 9, 0}, S{std::cos(h), 0, -std::sin(h)};
        // The arm reaches back from 11.2 m to 8.6 m off the centre line; multiplying by side makes
        // it point inwards on both sides.
        const Vec3 A = T - S * (2.6f * side);  // over the road
        addRod(b.rodGrid, B, T, 0.13f);
        addRod(b.rodGrid, T, A, 0.08f);
        heads.add(Mat4::fromTRS(A - Vec3{0, 0.12f, 0}, yawRotation(h), {0.5f, 0.14f, 1.1f}), {1, 1, 1, 1});
        if (wreaths) {
            // The 0.18 m shift towards the road brings the wreath in front of the post, whose
            // radius is 0.13 m.
            const Vec3 at = B + Vec3{0, 4.2f, 0} - S * (0.18f * side);
            const float yaw = side > 0 ? h + kPi / 2 : h - kPi / 2;
            placeModel(b.batches, "Wreath", at, yaw, {1, 1, 1}, 1);
            placeModel(b.batches, "WreathLights", at, yaw, {1, 1, 1}, 1);
        }
        // The light sits below the lamp head, whose underside is 0.19 m under the arm, so the
        // source is outside the box.
        b.gfx.staticLamps.push_back({A - Vec3{0, 0.5f, 0}, 40, Vec3{1, 0.74f, 0.46f} * 170, 0});
        // Flipped only after a post is placed, so the sides keep alternating across a gap left for
        // a loop.
        side = -side;
    }
    Material head = makeMaterial({1, 0.95f, 0.85f}, 0.4f, 0, b.textures.white, 0, F_EMTEX);
    head.emissive = {40, 30, 18};
    heads.flush(b.gfx, unitBoxMesh, head, 0);
}
