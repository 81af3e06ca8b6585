// The race scene handed to the renderer once a frame, after the race step: the camera block,
// the rigs with their bones, lamps and glow sprites, the track's pickups, the tyre tracks, the
// particles and the falling snow. In the menus only the showcase bike in the garage.
#include <cmath>

#include "app/random.h"
#include "gfx/gfx.h"
#include "race/effects/snowfall.h"
#include "race/race.h"
#include "race/scenery_results.h"
#include "race/track.h"
#include "race/track_query.h"
#include "world/kit/model_registry.h"

namespace {
// An additive glow sprite of age 0.
Part glow(const Vec3& p, float size, const Vec3& colour, float alpha, float aspect) {
    Part g;
    g.posSize = {p.x, p.y, p.z, size};
    g.col = {colour.x, colour.y, colour.z, alpha};
    g.extra = {1, 0, aspect, 0};
    return g;
}

Lamp lamp(const Vec3& position, float reach, const Vec3& colour) {
    Lamp l;
    l.position = position;
    l.reach = reach;
    l.color = colour;
    l.alwaysOn = 1;
    return l;
}

const Lamp kGarageLamps[4] = {
    lamp({1.5f, 3.3f, -1.0f}, 7, {32, 31, 30}),
    lamp({-2.0f, 1.83f, -1.3f}, 5, {6, 19, 31}),
    lamp({-0.8f, 2.1f, 2.67f}, 5, {19, 24, 6}),
    lamp({-3.0f, 3.0f, 0.0f}, 5, {8, 13, 21}),
};

constexpr float kGlowReachSq = 22500;  // orb and item-box glows within 150 m of the camera
const Vec3 kX{1, 0, 0}, kY{0, 1, 0}, kZ{0, 0, 1};
Quat rotation(const Vec3& axis, float angle) { return Quat::fromAxisAngle(axis, angle); }

void writeCameraBlock(Gfx& gfx, const RaceCamera& camera) {
    gfx.eye = camera.position;
    gfx.view = camera.view;
    // Sizes below 1 count as 1, so a window without height does not divide by zero; 1920 by 1080
    // gives 1.78.
    gfx.aspect = static_cast<float>(gfx.clientW > 1 ? gfx.clientW : 1) / static_cast<float>(gfx.clientH > 1 ? gfx.clientH : 1);
    gfx.nearZ = camera.nearZ;
    gfx.proj = cameraProjection(camera, gfx.aspect, gfx.fov);
}
}  // namespace

void Race::addExhaustLight(const Rider& r, const Mat4& M, float flicker, const Vec3& outlet, float pitch, float yaw) {
    bool boosting = r.nitroOn || r.boostTimer > 0;
    if (&r != player || !(boosting || r.backfireTimer > 0)) return;
    // The lamp sits 0.3 from the outlet along the turned z axis, worked out in the bike's space
    // before M takes it to the world.
    Vec3 position = M.transformPoint(outlet + exhaustRotation(pitch, yaw).rotate({0, 0, 0.3f}));
    Vec3 colour = boosting ? Vec3{1.0f, 1.1f, 2.4f} : Vec3{3.2f, 1.1f, 0.24f};
    gfx->frameLamps.push_back(lamp(position, 3, colour * flicker));
}

// One rider of the race scene: its rig, and while it is shown its exhaust lamps and brake glow.
void Race::submitRider(Rider* r) {
    RigState& riderRig = r->rig;
    riderRig.submit(*gfx);
    if (!riderRig.visible || !riderRig.rig) return;
    const Mat4& M = riderRig.world[riderRig.rig->modelPivot];
    if (!r->crashed && settings.flames) {
        bool boosting = r->nitroOn || r->boostTimer > 0;
        if (boosting || r->backfireTimer > 0) {
            float a = boosting ? 0.1368f : 0.0396f, b = boosting ? 0.9804f : 0.2838f;
            // sin + cos stays within -2..2, so f runs between about 0.71 and 1.25 while boosting,
            // and between 0.20 and 0.36 on a backfire alone.
            float f = (std::sin(59 * now + r->s) + std::cos(97 * now)) * a + b;
            char letter = riderRig.bikeLetter;
            if (letter == 'S') {
                addExhaustLight(*r, M, f, {0.2165f, 0.422f, 0.661f}, -0.493f, 0);
            } else if (letter == 'G') {
                addExhaustLight(*r, M, f, {0.065f, 0.8614f, 0.8849f}, -0.14f, 0);
                addExhaustLight(*r, M, f, {-0.065f, 0.8614f, 0.8849f}, -0.14f, 0);
            } else {
                addExhaustLight(*r, M, f, {0.192f, 0.592f, 0.672f}, -0.529f, 0.117f);
            }
        }
    }
    if (!r->crashed && settings.quack && r->armSwing > 0.045f) {
        float h = r->armSwing, l = r->armSide < 0 ? -1.0f : 1.0f;
        float e = 1.24f;
        // For the player with a target the stretch follows the sideways gap: a gap of 2 gives 1.3,
        // and the clamp keeps it between 0.48 and 3.23.
        if (r == player && shoveTarget) e = clamp(std::fabs(shoveTarget->d - r->d) - 0.7f, 0.48f, 3.23f);
        Quat turn = l < 0 ? rotation(kY, kPi) : Quat{};
        Mat4 slinky = Mat4::fromTRS({(0.32f * h + 0.34f) * l, 1.09f, -0.215f}, turn, {h * e, h, h});
        drawModel(*gfx, "Slinky", M.mul(slinky), 1);
        Quat wobble = turn.mul(rotation(kZ, 0.23f * std::sin(22 * now)));
        // Placed h * e beyond the Slinky's origin, the same factor that stretches it along x: with
        // h = 1 and e = 1.24 they stand at 0.66 and 1.90.
        Mat4 duck = Mat4::fromTRS({(0.32f * h + h * e + 0.34f) * l, 1.09f, -0.215f}, wobble, {h, 1.19f * h, h});
        drawModel(*gfx, "Quacker", M.mul(duck), 1);
    }
    if (r->crashed) {
        float c = r->crashTimer;
        // Full size until c = 0.93, half at 1.03, then held at 0.01 so the scale never reaches
        // zero or turns negative.
        float k = clamp((1.13f - c) * 5, 0.01f, 1);
        for (int i = 0; i < 5; ++i) {
            // 1.2566371 is a fifth of a full turn, which spaces the five evenly on a circle of
            // radius 0.64; the crash timer turns them by 7 radians per unit.
            float a = 1.2566371f * static_cast<float>(i) + 7 * c;
            Quat q = rotation(kY, r->wreckHeading).mul(rotation(kZ, a));
            Vec3 at = riderRig.ragdollPosition +
                      Vec3{0.64f * std::sin(a), 0.95f + 0.12f * std::sin(2 * a), 0.64f * std::cos(a)};
            drawModel(*gfx, "BonkStar", Mat4::fromTRS(at, q, {k, k, k}), 0.77f);
        }
    }
    // A negative index means the rig has no brake light point. brakeSmooth 0 gives size 0.07 and
    // alpha 0.2, and 1 gives 0.14 and 0.8; crashed riders pass here too.
    if (riderRig.brakeLightPoint >= 0)
        gfx->particles.push_back(glow(riderRig.worldPosition(riderRig.brakeLightPoint), 0.07f * (r->brakeSmooth + 1),
                                      {3, 0.15f, 0.2f}, 0.6f * r->brakeSmooth + 0.2f, 1.6f));
}

void Race::submitScene() {
    if (!gfx) return;
    Gfx& g = *gfx;
    // The frame lists are emptied before any rig is submitted, since RigState::submit takes the
    // current length of bones as its base.
    g.frameItems.clear();
    g.bones.clear();
    g.particles.clear();
    bool showcase = phase == kPhaseMenus || phase == kPhaseStartup;
    g.showcase = showcase ? 1 : 0;
    g.frameLamps.clear();
    // Sets g.eye, which the distance tests below and the rigs' cluster test read, so it comes
    // before them.
    writeCameraBlock(g, camera);

    // Crashed riders' scrape glow flickers by one draw a lamp and frame.
    for (Rider* r : riders)
        if (r->crashed && r->crashLight > 0.02f)
            g.frameLamps.push_back(lamp(r->crashLightPos + Vec3{0, 0.25f, 0}, 6,
                                        Vec3{4.8f, 2.34f, 0.9f} * ((0.55f + 0.45f * randf()) * r->crashLight)));
    // Detail 0, 1 and 2 give 0.65, 1.0 and 1.35; grade 0 and 1 give 0.82 and 1.0 for the exposure.
    g.vegDistance = static_cast<float>(settings.detail) * 0.35f + 0.65f;
    g.exposureGrade = static_cast<float>(settings.grade) * 0.18f + 0.82f;

    if (showcase) {
        for (const char* bay : {"BayStructure", "BayMetal", "BayLED", "BayProps"}) drawModel(g, bay, Mat4{}, 0.59f);
        // assign replaces the whole list, so scrape glows added above do not reach the garage.
        g.frameLamps.assign(std::begin(kGarageLamps), std::end(kGarageLamps));
        if (player) player->rig.submit(g);
        return;
    }

    // The readout must be updated before the riders are submitted, because submit picks cluster
    // batches by its values. It is left alone during a replay and gets speed 0 while the player is
    // crashed.
    if (!replayPlaying && player && player->rig.bikeLetter == 'S')
        clusterReadout(player->rig.cluster, player->crashed ? 0.0f : player->speed, settings.mph, displayGear);
    for (Rider* r : riders) submitRider(r);

    for (const NitroOrb& o : track.nitroOrbs) {
        if (o.respawn > 0) continue;
        Vec3 p{o.x, o.height, o.z};
        float tilt = trackAt(raceToCentre(o.race)).heading + 0.45f * std::sin(2.8f * now);
        Mat4 M = Mat4::fromTRS(p, rotation(kX, tilt), {1, 1, 1});
        drawModel(g, "NitroCase", M, 0.91f);
        drawModel(g, "NitroMark", M, 0.91f);
        if ((p - g.eye).lengthSq() < kGlowReachSq) g.particles.push_back(glow(p, 1.4f, {0.2f, 0.9f, 1.2f}, 0.35f, 1));
    }
    for (const JumpRing& ring : jumpRings) {
        const Vec3& c = ring.centre;
        // 19600 is 140 m squared. The brightness swings between 0.70 and 1.00, and adding c.x to
        // the phase keeps rings at different places from pulsing together.
        if ((c - g.eye).lengthSq() < 19600)
            g.frameLamps.push_back(lamp(c, 16, Vec3{0.35f, 0.75f, 1.6f} * (0.85f + 0.15f * std::sin(2.1f * now + c.x))));
    }
    if (ringMesh >= 0)
        for (const JumpRing& ring : jumpRings) {
            DrawItem item;
            item.mesh = ringMesh;
            item.material = iceRingMaterial;
            item.world = Mat4::fromTRS(ring.centre, rotation(kY, ring.heading), {ring.radius, ring.radius, 3 * ring.radius});
            item.centre = ring.centre;
            item.radius = ring.radius + 1;
            g.frameItems.push_back(item);
        }
    if (unitBoxMesh >= 0)
        for (const Debris& piece : debris) {
            // Written as a negation so that a NaN life is skipped too.
            if (!(piece.life > 0)) continue;
            DrawItem item;
            item.mesh = unitBoxMesh;
            // Scales the shared unit box to 0.16 by 0.06 by 0.24; its half diagonal of about 0.15
            // lies well inside the radius of 0.3.
            item.world = Mat4::fromTRS(piece.position, piece.orientation, {0.16f, 0.06f, 0.24f});
            item.material.base = {piece.colour.x, piece.colour.y, piece.colour.z, 1};
            item.material.metalness = 0.5f;
            item.material.roughness = 0.35f;
            item.centre = piece.position;
            item.radius = 0.3f;
            g.frameItems.push_back(item);
        }
    for (const ItemBox& b : track.itemBoxes) {
        if (b.respawn > 0) continue;
        Vec3 p{b.x, b.height + 0.16f * std::sin(2.2f * now + b.centre), b.z};
        Quat q = rotation(kY, 0.1f).mul(rotation(kX, b.spin)).mul(rotation(kZ, 0.1f));
        Mat4 M = Mat4::fromTRS(p, q, {1, 1, 1});
        drawModel(g, "MysteryCase", M, 0.85f);
        drawModel(g, "MysteryMark", M, 0.85f);
        if ((p - g.eye).lengthSq() < kGlowReachSq) g.particles.push_back(glow(p, 1.5f, {1.1f, 0.25f, 1.0f}, 0.3f, 1));
    }
    if (slickMesh >= 0)
        for (const Slick& sl : slicks) {
            const GroundPoint& at = trackPointRace(sl.s, loopLateral(sl.s, sl.d, 1));
            // Raised 0.045 above the surface so that the flat slick does not flicker against it.
            Vec3 p{at.x, jumpHeight(sl.s) + 0.045f, at.z};
            // Grows in over the first 0.25 of age and shrinks over the last 2 of life: age 0.1
            // gives 0.4 of the size, life 1 gives half.
            float k = std::min(4 * sl.age, 1.0f) * std::min(sl.life / 2, 1.0f) * sl.size;
            float heading = trackAt(raceToCentre(sl.s)).heading + sl.d;
            // The quarter turn about x lays the mesh's xy plane flat before heading turns it about
            // y, so the two scales apply along the ground.
            Mat4 M = Mat4::fromTRS(p, rotation(kY, heading).mul(rotation(kX, -kPi / 2)), {3.4f * k, 4.2f * k, 1});
            DrawItem item;
            item.mesh = slickMesh;
            item.material = slickMaterial;
            item.world = M;
            item.castsShadow = 0;
            item.centre = p;
            item.radius = 3;
            g.frameItems.push_back(item);
        }
    drawItems();
    buildTyreMesh();
    // The ghost goes straight to submit and so adds no exhaust lamps or brake glow.
    if (ghostEnabled && ghost.rig.visible) ghost.rig.submit(g);
    // Recorded sprites take the place of the live ones; both are appended behind the glows pushed
    // above.
    if (replayPlaying)
        g.particles.insert(g.particles.end(), replayParticles.begin(), replayParticles.end());
    else
        pushParticleInstances(g.particles, 100000);
    addSnowfall(g.particles, g.eye, now, setup.weather);
}
