// The season's roadside along both sides of the road (snowbanks, candy canes, a row
// of decorated trees, a wide band of forest with the odd snowbank, ice crystals), a forest
// scattered over the whole area, and a Christmas set near every grandstand. The order of the
// random draws is part of the layout: the same seed gives the same winter.
#include <cmath>
#include <string>

#include "app/random.h"
#include "race/scenery_results.h"
#include "race/track_query.h"
#include "world/kit/texture_kit.h"
#include "world/scenery/scenery_placement.h"
#include "world/scenery/scenery_stages.h"

namespace {

// The state the passes share. The spacing record in trees spans all of them, so a tree set by one
// pass keeps later ones off its spot.
struct Roadside {
    ModelBatches& batches;
    TreeContext& trees;
    const std::vector<Vec3>& outline;
    int nearTrees = 0;  // the forest band's near-tree counter, over both sides
};

// The ground point at (s, d) and the heading there.
Vec3 sideSpot(float s, float d, float& heading) {
    // groundPoint has to come first: its trackPoint call leaves the sample for s in track.sample,
    // where the heading is then read.
    Vec3 p = groundPoint(s, d);
    heading = track.sample.heading;
    return p;
}

// The banks stand 16.8 to 18.4 m out, just past the 16 m edge of the shoulder snow. Each random
// value gets its own statement because C++ leaves the evaluation order of function arguments open,
// and another order would change the layout.
void snowbanks(Roadside& r, float e) {
    for (float s = 0; s < track.length; s += randRange(4.5f, 7.5f)) {
        if (nearTrackFeature(s, 6, 6)) continue;
        const float lateral = (randRange(7.8f, 9.4f) + 9) * e;
        const int k = int(std::floor(randf() * 3));
        const float tint = randRange(0.94f, 1.03f);
        const float sx = randRange(0.9f, 1.5f);
        const float sy = randRange(0.55f, 1.05f);
        const float sz = randRange(0.8f, 1.3f);
        float h = 0;
        const Vec3 p = sideSpot(s, lateral, h);
        const float yaw = h + kPi / 2 + randRange(-0.3f, 0.3f);
        placeModel(r.batches, "Snowbank" + std::to_string(k), p, yaw, {sx, sy, sz}, tint);
    }
}

// Canes come every 38 m, the two sides 19 m out of step: 18, 56, 94 against 37, 75, 113. The half
// turn for positive e makes the model's local +x point to the road on both sides.
void candyCanes(Roadside& r, float e) {
    for (float s = e > 0 ? 18.0f : 37.0f; s < track.length; s += 38) {
        if (nearTrackFeature(s, 25, 15)) continue;
        float h = 0;
        const Vec3 p = sideSpot(s, 19.5f * e, h);
        const float yaw = e > 0 ? h + kPi : h;
        for (const char* name : {"CandyCane", "CandyCaneHolly", "CandyCaneSnow"})
            placeModel(r.batches, name, p, yaw, {1.25f, 1.25f, 1.25f}, 1);
    }
}

// The trees aim midway between two canes of their side, 37 between 18 and 56, in every second gap.
// Their variation comes from a position hash, not the random stream: t = 0.5 moves a tree 0.5 m
// along, 22.5 m out and scales it by 1.14.
void treeRow(Roadside& r, float e) {
    int species = e > 0 ? 0 : 2;
    for (float s = e > 0 ? 37.0f : 56.0f; s < track.length; s += 76) {
        const float t = hashNoise(int32_t(s), int32_t(e), 51);
        float h = 0;
        const Vec3 p = sideSpot(s + 9 * t - 4, e * (2 * t + 21.5f), h);
        if (nearTrackFeature(s, 27, 18) || !clearOfTrackAndCrowds(r.outline, p, 20)) continue;
        const float scale = 0.24f * t + 1.02f;
        placeTree(r.trees, species % 4, p, h - 0.753982f * e, {scale, scale, scale}, 1);
        ++species;
    }
}

void forestBand(Roadside& r, float e) {
    for (float s = 0; s < track.length; s += randRange(3.8f, 8)) {
        // The sine gives thickets and clearings about 170 m apart, and e as its phase keeps the
        // two sides from matching. From a sine of 0.32 up every step is planted; at 0 about 77 %
        // are, at -1 only about 6 %.
        const float c = randf() * 1.4f + std::sin(e + 0.037f * s);
        if (c < 0.32f) continue;
        // There is no break on success: every attempt with a clear spot tries a tree, so one step
        // can plant up to three.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const float d = randRange(22, 96);
            const float along = s + randRange(-6, 6);
            float h = 0;
            const Vec3 p = sideSpot(along, e * d, h);
            if (!clearOfTrackAndCrowds(r.outline, p, 22)) continue;
            const float size = randRange(0.8f, 1.5f);
            int kind = 0;
            float yaw = 0;
            // The second draw happens only below 40 m, through the short circuit; swapping the
            // operands would shift the random values that follow. Near trees cycle through kinds 0
            // to 4, the others get 5 to 7 from treeKindAt.
            if (d < 40 && randf() < 0.64f) {
                kind = r.nearTrees++ % 5;
                yaw = h - 0.816814f * e + randRange(-0.32f, 0.32f);
            } else {
                kind = treeKindAt(p);
                yaw = randf() * kTwoPi;
            }
            const float tint = randRange(0.8f, 1.15f);
            const float sy = size * randRange(0.9f, 1.18f);
            placeTree(r.trees, kind, p, yaw, {size, sy, size}, tint);
            if (randf() < 0.12f) {
                const float bankYaw = randf() * kTwoPi;
                const int k = int(std::floor(randf() * 3));
                placeModel(r.batches, "Snowbank" + std::to_string(k), p + Vec3{2, 0, 1.5f}, bankYaw,
                           {size, 0.8f * size, size}, 1);
            }
        }
    }
}

void iceCrystals(Roadside& r, float e) {
    for (float s = 9; s < track.length; s += randRange(45, 90)) {
        float h = 0;
        const Vec3 p = sideSpot(s, e * randRange(16, 32), h);
        // 15 m lies under the smallest lateral of 16 m, so on a straight only another stretch of
        // track or a crowd turns a crystal down.
        if (!clearOfTrackAndCrowds(r.outline, p, 15)) continue;
        const float size = randRange(0.8f, 1.8f);
        const float sy = size * randRange(0.8f, 1.4f);
        const float yaw = randf() * kTwoPi;
        placeModel(r.batches, "IceCrystal", p, yaw, {size, sy, size}, 1);
    }
}

void scatteredForest(Roadside& r) {
    for (int i = 0; i < 2600; ++i) {
        const float x = randRange(-990, 1350);
        const float z = randRange(-670, 1370);
        const Vec3 p{x, 0, z};
        if (!clearOfTrackAndCrowds(r.outline, p, 26)) continue;
        const float size = randRange(0.85f, 1.9f);
        const float tint = randRange(0.75f, 1.1f);
        const float sy = size * randRange(0.9f, 1.2f);
        const float yaw = randf() * kTwoPi;
        placeTree(r.trees, treeKindAt(p), p, yaw, {size, sy, size}, tint);
    }
}

void christmasSets(Roadside& r) {
    for (size_t j = 0; j < crowdPoints.size(); ++j) {
        const Vec3 G{crowdPoints[j].x, 0, crowdPoints[j].z};
        for (int attempt = 0; attempt < 12; ++attempt) {
            const float a = randRange(-60, 60);
            const float bb = randRange(-60, 60);
            const Vec3 P = G + Vec3{bb, 0, a};
            // 2116 is 46 squared: the set keeps 46 m from its own stand, a little more than the 43
            // m clearOfTrackAndCrowds asks for. After twelve failed tries the stand goes without a
            // set.
            if ((P - G).lengthSq() < 2116 || !clearOfTrackAndCrowds(r.outline, P, 20)) continue;
            const float yaw = randf() * kTwoPi;
            placeModel(r.batches, "Snowman", P, yaw, {1, 1, 1}, 1);
            placeModel(r.batches, "SnowmanTrim", P, yaw, {1, 1, 1}, 1);
            for (int i = 0; i < 3; ++i) {
                const float dz = randRange(0.8f, 1.8f);
                const float dx = randRange(-1.6f, 1.6f);
                const float giftYaw = randf() * kTwoPi;
                placeModel(r.batches, "Gift" + std::to_string(i), P + Vec3{dx, 0, dz}, giftYaw, {1, 1, 1}, 1);
            }
            const float dz = randRange(-4, 4);
            const float side = randf() >= 0.5f ? 1.0f : -1.0f;
            const float dx = randRange(6, 9);
            const Vec3 Q = P + Vec3{side * dx, 0, dz};
            // The house can land nearer the track or a stand than the snowman did, so its spot is
            // tested again, and only the house is dropped on failure.
            if (clearOfTrackAndCrowds(r.outline, Q, 20)) {
                const float houseYaw = randf() * kTwoPi;
                placeModel(r.batches, "Gingerbread", Q, houseYaw, {1, 1, 1}, 1);
                placeModel(r.batches, "GingerbreadGlow", Q, houseYaw, {1, 1, 1}, 1);
            }
            const float tz = randRange(-7, -4);
            const float tx = randRange(-5, 5);
            const Vec3 R = P + Vec3{tx, 0, tz};
            if (clearOfTrackAndCrowds(r.outline, R, 19))
                placeTree(r.trees, int(j % 4), R, randRange(-0.65f, 0.65f), {1.2f, 1.25f, 1.2f}, 1);
            break;
        }
    }
}

}  // namespace

// crowdPoints must be filled before this runs, or the stands get neither clearance nor Christmas
// sets. The scattered forest comes after both roadsides, so the roadside trees win where the two
// compete.
void buildWinterRoadside(SceneryBuild& b) {
    const std::vector<Vec3> outline = trackOutline();
    TreeContext trees(b.batches);
    Roadside r{b.batches, trees, outline};
    for (float e : {-1.0f, 1.0f}) {
        snowbanks(r, e);
        candyCanes(r, e);
        treeRow(r, e);
        forestBand(r, e);
        iceCrystals(r, e);
    }
    scatteredForest(r);
    christmasSets(r);
}
