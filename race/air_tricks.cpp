// Take-off and landing of a jump: the predicted flight, the player's key latches or the AI's
// trick plan, the landing impact and dust, and what the tricks of the flight pay.
#include <algorithm>
#include <cmath>

#include "app/random.h"
#include "audio/audio_engine.h"
#include "race/race.h"
#include "race/track_query.h"
#include "race/trick_score.h"

namespace {
// Expects a count of at least 1, as its caller ensures; above three the name stays at Quad while
// the points still grow by 900 a flip.
const char* flipPrefix(int32_t n) {
    switch (n) {
        case 1: return "";
        case 2: return "Double ";
        case 3: return "Triple ";
        default: return "Quad ";
    }
}

const char* const bigJumpLines[3] = {
    "Look at the height on that!",
    "Unreal trick! The crowd loves it!",
    "That's a highlight reel jump!",
};

// Must run after scoreLanding, which reads these angles and blends to judge the landing.
void clearTrickPose(Rider& r) {
    r.flipAngle = r.spinAngle = 0;
    r.supermanBlend = 0;
    r.grabId = 0;
    r.grabBlend = 0;
}
}  // namespace

// Judges the landing without changing the rider; only combo and comboTimer are updated in place.
// land applies the points or the crash.
TrickLanding scoreLanding(const Rider& r, bool assist, int32_t& combo, float& comboTimer) {
    TrickLanding out;
    // Wrapping leaves the distance from a whole turn: a flip of 6.0 rad lands 0.28 short, within
    // either tolerance.
    float f = wrapAngle(r.flipAngle);
    float p = wrapAngle(r.spinAngle);
    float tolerance = assist ? 1.15f : 0.6f;
    // A pose still more than 45 % held at touchdown fails the landing, however straight the bike
    // is.
    if (std::fabs(f) > tolerance || std::fabs(p) > tolerance + 0.05f || r.supermanBlend > 0.45f || r.grabBlend > 0.45f) {
        out.bail = true;
        out.grabOut = r.grabBlend > 0.45f;
        out.bailSide = p > 0 ? -1.0f : 1.0f;
        combo = 0;
        comboTimer = 0;
        return out;
    }

    int32_t points = static_cast<int32_t>(std::lround(r.airClock * 120));
    std::string list;
    auto add = [&](const std::string& name, int32_t value) {
        if (!list.empty()) list += " + ";
        list += name;
        points += value;
        ++out.tricks;
    };
    // Rounding to whole turns is unambiguous, since the tolerance above has already refused a
    // leftover near half a turn.
    int32_t flips = static_cast<int32_t>(std::lround(std::fabs(r.flipAngle) / kTwoPi));
    if (flips > 0) add(std::string(flipPrefix(flips)) + (r.flipAngle > 0 ? "Backflip" : "Frontflip"), 900 * flips);
    int32_t spins = static_cast<int32_t>(std::lround(std::fabs(r.spinAngle) / kTwoPi));
    if (spins > 0) add(std::to_string(spins * 360), 600 * spins);
    if (r.supermanTime > 0.25f) add("Superman", static_cast<int32_t>(std::lround(700 * r.supermanTime)));
    if (r.grabTime[1] > 0.25f) add("Seat Grab", static_cast<int32_t>(std::lround(550 * r.grabTime[1])) + 150);
    if (r.grabTime[2] > 0.25f) add("No Hander", static_cast<int32_t>(std::lround(700 * r.grabTime[2])) + 150);
    if (r.grabTime[3] > 0.25f) add("Can-Can", static_cast<int32_t>(std::lround(620 * r.grabTime[3])) + 150);
    // Each trick after the first adds a quarter. Two seconds of air with a backflip and a 360 make
    // 240 + 900 + 600 = 1740, times 1.25 = 2175; Perfect brings 2425, and a second combo step
    // 2910.
    if (out.tricks > 1)
        points = static_cast<int32_t>(static_cast<float>(points) * (1 + 0.25f * static_cast<float>(out.tricks - 1)));
    if (out.tricks > 0 && std::fabs(f) < 0.15f && std::fabs(p) < 0.15f) {
        out.perfect = true;
        list += " + Perfect";
        points += 250;
    }
    if (out.tricks > 0) {
        // A landing with a trick inside the 4 s window extends the chain, a later one starts again
        // at 1. A jump without tricks leaves both values alone.
        combo = comboTimer > 0 ? combo + 1 : 1;
        comboTimer = 4;
        if (combo > 1) {
            points = static_cast<int32_t>(static_cast<float>(points) * (1 + 0.2f * static_cast<float>(combo - 1)));
            list = "Combo x" + std::to_string(combo) + "  " + list;
        }
    } else {
        list = "Big air";
    }
    out.points = points;
    out.text = list;
    return out;
}

// Resets what the last flight left and predicts the new one. The two constants are 2g and 1/g for
// g = 9.81, so leaving at 9.81 upward from ground level gives 2 s of air. The player then gets key
// latches, the others a trick plan.
void Race::takeOff(Rider* rp) {
    Rider& r = *rp;
    r.takeoffDist = r.s;
    r.flipAngle = r.spinAngle = r.flipRate = r.spinRate = 0;
    r.supermanBlend = r.supermanTime = 0;
    r.wheelieBlend = r.stoppieBlend = 0;
    // Time to fall back to the ground level from the current height and vertical speed.
    r.airTime = (r.vSpeed + std::sqrt(std::max(r.vSpeed * r.vSpeed + 19.62f * r.height, 0.0f))) * 0.101936795f;
    r.grabId = 0;
    r.grabBlend = 0;
    std::fill(std::begin(r.grabTime), std::end(r.grabTime), 0.0f);
    r.aiGrabPlan = 0;

    if (r.isPlayer) {
        // Keys held through the take-off start nothing until they are pressed again.
        const RaceInput& in = input;
        r.keyLatch[0] = in.throttle;
        r.keyLatch[1] = in.brake;
        r.keyLatch[2] = in.steerLeft || in.steerAxis > 0.5f;
        r.keyLatch[3] = in.steerRight || in.steerAxis < -0.5f;
        r.keyLatch[4] = in.superman;
        r.grabLatch[0] = in.grabLeft;
        r.grabLatch[1] = in.grabRight;
        r.grabLatch[2] = in.canCan;
        showScoreLine("Air!", 0);
        return;
    }

    // One draw settles the plan: 35 % flip, 20 % spin, 20 % superman, 13 % flip and spin together,
    // 12 % nothing.
    float roll = randf();
    r.aiTrickPlanned = roll < 0.88f;
    r.aiFlips = r.aiSpins = r.aiSuperman = 0;
    if (roll < 0.35f) {
        r.aiFlips = 1;
    } else if (roll < 0.55f) {
        r.aiSpins = 1;
    } else if (roll < 0.75f) {
        r.aiSuperman = 1;
    } else if (roll < 0.88f) {
        r.aiFlips = 1;
        r.aiSpins = 1;
    }
    // Two flips replace or join whatever was drawn, so a planned spin or superman can also carry
    // them.
    if (r.personality == 3 && r.aiTrickPlanned && randf() < 0.5f) r.aiFlips = 2;
    if (r.aiTrickPlanned && !r.aiSuperman && randf() < 0.45f) r.aiGrabPlan = static_cast<int32_t>(gameRng()() % 3u) + 1;
    if (r.aiTrickPlanned && r.airTime < 1.1f) {
        // The flip and spin counts may stay set, because playTrick and land look at this flag
        // first.
        r.aiTrickPlanned = false;  // too short a flight to show anything
        r.aiGrabPlan = 0;
    }
}

void Race::land(Rider* rp) {
    Rider& r = *rp;
    float impact = std::fabs(r.vSpeed);
    r.groundVyValid = false;
    r.swingVel += 0.09f * impact;
    r.forkVel += 0.07f * impact;
    // An impact up to 7 costs no speed, 17 costs 6 %, and the loss stops at 8 %.
    r.speed *= 1 - clamp((impact - 7) * 0.006f, 0, 0.08f);

    float commit = r.bypassingLoop ? 0.0f : r.loopCommit;
    GroundPoint g = trackPointRace(r.s, loopLateral(r.s, r.d, commit));
    for (int i = 0; i < 14; ++i) {
        float px = randf(), pz = randf();
        float vx = randf(), vy = randf(), vz = randf();
        emitParticle({g.x + 2 * px - 1, r.height + 0.3f, g.z + 2 * pz - 1}, {6 * vx - 3, 1.5f * vy + 0.5f, 6 * vz - 3},
                     1.0f, 1.8f, {0.35f, 0.26f, 0.2f}, 0, 2.5f, 2.0f, false, 0.5f);
    }

    if (r.isPlayer) {
        cameraShake = std::max(cameraShake, clamp(impact / 30, 0.1f, 0.5f));
        rumble(clamp(0.04f * impact, 0.15f, 0.8f), clamp(0.025f * impact, 0.05f, 0.4f));
        if (audio) audio->playSound(kSoundLand, clamp(impact / 22, 0.15f, 0.9f) * 1.1f, 1, 0.1f);

        TrickLanding t = scoreLanding(r, settings.assist, combo, comboTimer);
        clearTrickPose(r);
        if (t.bail) {
            announce("Bailed!", t.grabOut ? "Let go of the grab before landing" : "Land it straight", 1);
            // The combo and this jump's points are lost even when immunity makes crash refuse.
            crash(rp, t.bailSide);
            return;
        }
        r.score += t.points;
        showScoreLine(t.text, t.points);
        if (t.tricks > 0) {
            // A landing worth 600 points fills a fifth of the bar; one landing adds at most half,
            // and the bar stops at 1.
            nitro = std::min(nitro + std::min(static_cast<float>(t.points) / 3000, 0.5f), 1.0f);
            if (audio) audio->playSound(kSoundTrick, 1, 1, 0.02f);
            if (t.points >= 2500) popup(bigJumpLines[gameRng()() % 3u], 1);
        }
        return;
    }

    bool overcooked = r.aiTrickPlanned && r.personality == 3 && randf() < 0.12f;
    // Rivals are paid a flat sum for a planned trick instead of going through scoreLanding, and an
    // overcooked one earns nothing.
    if (r.aiTrickPlanned && !overcooked) r.score += r.aiGrabPlan != 0 ? 1700 : 1200;
    clearTrickPose(r);
    r.aiTrickPlanned = false;
    if (overcooked) {
        crash(rp, randf() >= 0.5f ? 1.0f : -1.0f);
        pushFeed("", r.name, " overcooked it");
    }
}
