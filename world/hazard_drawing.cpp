// The race's items and poles in the frame: flying golden ducks with their glow, the inflating
// duck blocks, decoy boxes dressed as item boxes, the pole stands with their poles and the
// poles riders carry. Only registered models are drawn; nothing here changes the race.
#include <cmath>

#include "gfx/gfx.h"
#include "race/race.h"
#include "race/track_query.h"
#include "world/kit/model_registry.h"

namespace {
Quat rotation(const Vec3& axis, float angle) { return Quat::fromAxisAngle(axis, angle); }
const Vec3 kX{1, 0, 0}, kY{0, 1, 0}, kZ{0, 0, 1};
}  // namespace

// Requires gfx to be set. Spins and bobs are computed from now, so they need no stored angles.
void Race::drawItems() {
    Gfx& g = *gfx;
    for (const GoldenDuck& duck : ducks) {
        // The yaw turns the model's +X along the flight: vel (0, 0, -1) gives atan2(1, 0), 90
        // degrees. The spin is about the model's own X, so it does not disturb the heading.
        Quat R = rotation(kY, std::atan2(-duck.vel.z, duck.vel.x)).mul(rotation(kX, 9 * now));
        drawModel(g, "GoldDuck", Mat4::fromTRS(duck.pos, R, {1.6f, 1.6f, 1.6f}), 1);
        Part glow;
        glow.posSize = {duck.pos.x, duck.pos.y, duck.pos.z, 1.6f};
        glow.col = {3.0f, 2.2f, 0.5f, 0.5f};
        glow.extra = {1, 0, 1, 0};
        g.particles.push_back(glow);
    }
    for (const DuckBlock& b : duckBlocks) {
        const GroundPoint& p = trackPointRace(b.s, loopLateral(b.s, b.d, 1));
        float x = p.x, z = p.z;
        float h = trackAt(raceToCentre(b.s)).heading;
        // A grows over the first 0.4 s, D shrinks over the last 0.5 s of life, and B is zero at
        // both ends of A. Halfway in, A = 0.5 and B = 1 give E = 2.36; the settled size is 4.2.
        float A = std::min(2.5f * b.age, 1.0f), B = std::sin(kPi * A), D = std::min(2 * b.life, 1.0f);
        float E = (1.05f * B * (1 - A) + 4.2f) * A * D;
        float w = std::sin(28 * b.age) * b.squash;
        // The wobble takes 15% off the height while adding 10% to the width: at E = 4.2 and w = 1,
        // Sv is 3.57 and Sh 4.62.
        float Sv = E - (0.1575f * B * (1 - A) + 0.63f) * w * D * A;
        float Sh = (1 + 0.1f * w) * E;
        Quat R = rotation(kY, h - kPi / 2 + 0.25f * w).mul(rotation(kZ, 0.12f * w));
        drawModel(g, "DuckBlock", Mat4::fromTRS({x, jumpHeight(b.s) + 0.23f * Sv, z}, R, {Sh, Sv, Sh}), 1);
    }
    for (const DecoyBox& d : decoys) {
        Quat R = rotation(kY, 0.1f).mul(rotation(kX, 1.7f * now)).mul(rotation(kZ, 0.1f));
        // d.s shifts the bob's phase, so boxes at different places do not move in step.
        Mat4 M = Mat4::fromTRS({d.pos.x, d.pos.y + 0.16f * std::sin(2.2f * now + d.s), d.pos.z}, R, {1, 1, 1});
        drawModel(g, "MysteryCase", M, 0.85f);
        drawModel(g, "MysteryMark", M, 0.85f);
    }
    for (const PoleStand& st : poleStands) {
        if (st.respawn > 0) continue;
        float h = trackAt(raceToCentre(st.s)).heading;
        Quat R = rotation(kY, h).mul(rotation(kZ, 0.03f * std::sin(1.3f * now + st.s)));
        const Vec3 one{1, 1, 1};
        drawModel(g, "PoleStand", Mat4::fromTRS(st.pos, R, one), 1);
        // The offsets are turned by R, so the pole's pieces stay on the stand as it leans.
        drawModel(g, "PoleBase", Mat4::fromTRS(st.pos + R.rotate({0, 0.05f, 0}), R, one), 1);
        drawModel(g, "PoleMid", Mat4::fromTRS(st.pos + R.rotate({0, 0.95f, 0}), R, one), 1);
        drawModel(g, "PoleTip", Mat4::fromTRS(st.pos + R.rotate({0, 1.8f, 0}), R, one), 1);
    }
    for (const Rider* r : riders) {
        if (!r->hasPole || r->crashed || r->eliminated || !r->rig.visible) continue;
        PoleSegments pole = poleTransform(r);
        drawModel(g, "PoleBase", pole.base, 1);
        drawModel(g, "PoleMid", pole.middle, 1);
        drawModel(g, "PoleTip", pole.tip, 1);
    }
}
