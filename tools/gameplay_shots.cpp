/*
 * Scripts the gameplay captures: a table row gives a shot its track, light, mode and length, the
 * set-up arranges riders, items and clocks once, and the step function then drives the scene frame
 * by frame. The runner calls the step before and after each race update; the first call's return
 * value scales that frame's time, the second call reasserts the script over what the update
 * changed. Latches (shotFirstEvent, shotSecondEvent) keep one-time actions from firing again on
 * later calls. Row numbers tie the table to the switches in placeForRow and stepGameplayShot, so
 * moving a row means renumbering the cases in both.
 */
#include "tools/gameplay_shots.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/random.h"
#include "gfx/gfx.h"
#include "race/menu_screen.h"
#include "race/items.h"
#include "race/race.h"
#include "race/track_query.h"
#include "tools/shot_routines.h"
#include "ui/kit_palette.h"
#include "ui/ui_shared.h"
#include "ui/ui_state.h"

// name, track, time of day, rain, mode, seconds, screen, camera mode
const GameplayShot gameplayShots[kGameplayShotCount] = {
    {"main menu", 0, 1, 0, 0, 3.0f, kShotMain, 0},
    {"garage", 0, 1, 0, 0, 4.4f, kShotGarage, 0},
    {"quick race", 0, 1, 0, 0, 2.4f, kShotQuick, 0},
    {"grid", 0, 0, 0, 0, 4.6f, kShotHud, 0},
    {"nitro", 0, 0, 0, 0, 3.0f, kShotHud, 0},
    {"duck", 0, 0, 0, 0, 3.6f, kShotHud, 0},
    {"stunt arena", 0, 1, 0, 4, 5.4f, kShotHud, 0},
    {"loop", 0, 0, 0, 0, 3.4f, kShotHud, 0},
    {"shockwave", 0, 1, 0, 0, 3.0f, kShotHud, 0},
    {"emp", 1, 2, 0, 0, 2.8f, kShotHud, 0},
    {"wipeout", 0, 0, 0, 0, 3.6f, kShotHud, 0},
    {"elimination", 1, 1, 0, 2, 4.2f, kShotHud, 0},
    {"rain", 1, 2, 1, 0, 3.0f, kShotHud, 0},
    {"helmet", 1, 2, 0, 0, 2.6f, kShotHud, 2},
    {"tod day", 0, 0, 0, 0, 1.6f, kShotClean, -1},
    {"tod golden", 0, 1, 0, 0, 1.6f, kShotClean, -1},
    {"tod night", 0, 2, 0, 0, 1.6f, kShotClean, -1},
    {"replay", 0, 0, 0, 0, 2.9f, kShotReplay, 0},
    {"photo", 0, 1, 0, 0, 2.8f, kShotPhoto, 0},
    {"grudge", 0, 1, 0, 0, 3.8f, kShotHud, 0},
    {"career", 0, 1, 0, 0, 2.4f, kShotCareer, 0},
    {"results", 0, 1, 0, 0, 2.6f, kShotResults, 0},
    {"pole pickup", 0, 0, 0, 0, 2.6f, kShotHud, 0},
    {"whack right", 0, 0, 0, 0, 2.4f, kShotHud, 0},
    {"whack left", 0, 0, 0, 0, 2.4f, kShotClean, -1},
    {"golden duck", 0, 0, 0, 0, 3.4f, kShotHud, 0},
    {"duck block", 0, 0, 0, 0, 3.0f, kShotHud, -1},
    {"decoy", 0, 0, 0, 0, 2.6f, kShotHud, -1},
    {"mega slick", 0, 0, 0, 0, 2.6f, kShotHud, -1},
    {"oil close", 0, 0, 0, 0, 2.6f, kShotClean, 0},
    {"key art day", 0, 0, 0, 0, 0.3f, kShotClean, -1},
    {"key art golden", 0, 1, 0, 0, 0.3f, kShotClean, -1},
    {"key art night", 0, 2, 0, 0, 0.3f, kShotClean, -1},
    {"win", 0, 0, 0, 0, 6.0f, kShotFinish, 0},
    {"gap short", 0, 0, 0, 0, 9.0f, kShotHud, 0},
    {"gap clear", 0, 0, 0, 0, 5.0f, kShotHud, 0},
    {"snow ruts", 0, 1, 0, 0, 6.0f, kShotHud, 0},
    {"candy canes", 0, 1, 0, 0, 7.0f, kShotClean, -1},
    {"gap bridge", 0, 0, 0, 0, 5.0f, kShotHud, 0},
    {"lake fast", 0, 1, 0, 0, 7.0f, kShotHud, 0},
    {"lake slow", 0, 1, 0, 0, 6.0f, kShotHud, 0},
};

// Numbers are read in the order back, eyeLateral, eyeHeight, ahead, fov, targetHeight. Parsing
// stops at the first one that is missing or malformed, and the fields from there on keep their
// initial values: "10 2" changes back and eyeLateral only. Null text changes nothing.
KeyArtCamera keyArtCamera(const char* text) {
    KeyArtCamera c;
    if (text) std::sscanf(text, "%f %f %f %f %f %f", &c.back, &c.eyeLateral, &c.eyeHeight, &c.ahead, &c.fov, &c.targetHeight);
    return c;
}

namespace {
const Vec3 kUp{0, 1, 0};

// Process-lifetime state of the scripts: the smoothed eyes of the time-of-day rows and of
// the side-on whack, the key-art anchor, and the lake rows' last logged half second.
Vec3 todEye, whackEye;
// Negative means no anchor has been taken yet; keyArt then takes the player's position.
float keyArtAnchor = -1;
// Starts at -1 so that half second 0 counts as new and the first line is logged at t 0.
int lakeHalfSecond = -1;

// Null when the race has too few rivals, so code that dereferences the result has to test it
// first.
Rider* other(const std::vector<Rider*>& o, size_t i) { return i < o.size() ? o[i] : nullptr; }

// Touches the renderer's override only: rows 9 and 13 use it although their table rows have rain
// 0.
void wetLook() {
    if (race.gfx) race.gfx->wetOverride = 1;
}

// The profile the menu screens show: rich, with every bike and finish, a career under way.
void showcaseProfile() {
    Settings& s = race.settings;
    s.money = 48250;
    s.owned = 31;
    s.finOwned = 31;
    const int32_t results[4] = {1, 2, 1, 3};
    for (int i = 0; i < 4; ++i) s.ev[i] = results[i];
    s.upg[0][0] = 2;
    s.upg[0][1] = 3;
    s.upg[0][2] = 1;
    accountForm.riderName = "DUCKMASTER";
}

// Meant for the four menu kinds; the default branch stands for kShotCareer. The runner later draws
// whatever menuScreen was set from this.
int32_t menuFor(int screenKind) {
    switch (screenKind) {
    case kShotMain: return kMenuMain;
    case kShotGarage: return kMenuGarage;
    case kShotQuick: return kMenuQuick;
    default: return kMenuCareer;
    }
}

// Riders behind the player, every rival i at (s0 + step i, alternating lane, v).
void placeRow(const std::vector<Rider*>& o, float s0, float step, float lane, float v) {
    // The sign of step sets the direction: row 33 passes 1575 and -8, giving 1575, 1567, 1559 and
    // so on, while a positive step runs forward from s0.
    for (size_t i = 0; i < o.size(); ++i) placeRider(o[i], s0 + step * float(i), alternate(int(i), lane), v);
}

// The partner at (s, d) and every other rival in a row from s0.
void partnerAndRow(const std::vector<Rider*>& o, size_t partner, float s, float d, float v, float s0, float step,
                   float rowV) {
    // Kept in shotPartner because the step functions look for this rider later. The partner's own
    // slot in the row stays empty: with partner 1, s0 729 and step 7, the others stand at 729,
    // 743, 750.
    shotPartner = other(o, partner);
    for (size_t i = 0; i < o.size(); ++i)
        if (i == partner) placeRider(o[i], s, d, v);
        else placeRider(o[i], s0 + step * float(i), alternate(int(i), 3), rowV);
}

// Fills in a finished race by hand, without race.finish(). The loop covers the player too, so the
// player's own values must be written after it. Rival scores stay within 400 to 3499 (rider 4:
// 3908 % 3100 + 400 = 1208) and takedowns within 0 to 3, below the player's 6120 and 5.
void finalStandings() {
    for (size_t k = 0; k < race.riders.size(); ++k) {
        Rider* r = race.riders[k];
        int ki = int(k);
        r->finishTime = 0;
        r->score = (977 * ki) % 3100 + 400;
        r->takedowns = (3 * ki) % 4;
    }
    Rider* p = race.player;
    p->score = 6120;
    p->takedowns = 5;
    p->finishTime = 183.4f;
    race.raceClock = 184.2f;
    float f = 183.4f;
    // The times accumulate, so rivals finish behind the player in the order of otherRiders(), with
    // at least 0.6 s between neighbours.
    for (Rider* r : otherRiders()) {
        f += 0.6f + 1.8f * randf();
        r->finishTime = f;
    }
    race.phase = kPhaseFinished;
    race.raceOver = true;
}

// Prefers a stand past 600 on the positive side, else falls back to the first one. Null when the
// track has no stands, and row 22 then leaves everyone where the set-up parked them. The pointer
// is into race.poleStands and lasts only as long as that vector is unchanged.
const PoleStand* poleForPickup() {
    for (const PoleStand& p : race.poleStands)
        if (p.s > 600 && p.lateral > 0) return &p;
    return race.poleStands.empty() ? nullptr : &race.poleStands[0];
}

// Needs a player, which setupGameplayShot checks. Distances are along the lap and speeds are per
// second in the same unit; rows built around a ramp, loop or shortcut measure from the track's own
// data instead of fixed numbers. A row without a case keeps the parked line-up.
void placeForRow(int row) {
    Rider* p = race.player;
    std::vector<Rider*> o = otherRiders();
    float J = firstBigJump();
    float L = firstLoopStart();
    switch (row) {
    case 4:
        // Rival 0 is 14 ahead almost exactly in the player's line and 2 slower, so the player
        // closes on it; the others alternate to the two sides.
        placeRider(p, 2070, -0.5f, 58);
        for (size_t i = 0; i < o.size(); ++i)
            placeRider(o[i], 2084 + 9 * float(i), i == 0 ? -0.4f : (i % 2 ? 3.4f : -3.6f), 56);
        break;
    case 5:
        placeRider(p, 715, -1.6f, 42);
        partnerAndRow(o, 1, 715.6f, 1, 42, 729, 7, 41);
        break;
    case 6:
        // At 70 a second the 40 before the ramp take about 0.57 s, so the take-off comes early in
        // the shot.
        placeRider(p, J - 40, 0, 70);
        p->score = 14250;
        race.stuntTimer = 84;
        race.raceClock = 36;
        break;
    case 7:
        placeRider(p, L - 50, 0, 60);
        placeRow(o, L - 20, 6, 2.5f, 60);
        break;
    case 8: {
        // Each pair is distance ahead of the player and lateral position. The loop below is
        // bounded by seven as well as by the number of rivals, so a larger field cannot read past
        // the table.
        static const float offsets[7][2] = {{5, -3}, {9, 3}, {13, 3.5f}, {7, -1}, {11, -4.8f}, {16, 0.5f}, {19, -2}};
        placeRider(p, 3150, 0, 48);
        p->heldItem = kShockwave;
        for (size_t i = 0; i < o.size() && i < 7; ++i) placeRider(o[i], 3150 + offsets[i][0], offsets[i][1], 45);
        break;
    }
    case 9:
        placeRider(p, 3445, 0, 52);
        p->heldItem = kEmp;
        placeRow(o, 3467, 11, 3, 52);
        wetLook();
        break;
    case 10:
        placeRider(p, 1600, -1, 50);
        placePack(o, 1630, 50, 6);
        break;
    case 11:
        placeRider(p, 3445, -1, 48);
        for (size_t i = 0; i < o.size(); ++i) {
            // Four rivals go ahead (3457 to 3481) and the rest behind (3435, 3426, 3417), which
            // puts the player fifth of eight.
            float s = i < 4 ? 3457 + 8 * float(i) : 3435 - 9 * float(i - 4);
            placeRider(o[i], s, alternate(int(i), 3), 47.5f);
        }
        race.eliminationTimer = 3.4f;
        race.raceClock = 87;
        break;
    case 12:
        placeRider(p, 1270, -1, 50);
        placeRow(o, 1280, 8, 3, 48);
        break;
    case 13:
        placeRider(p, 3440, 0, 66);
        p->boostTimer = 3;
        placeRow(o, 3458, 14, 3.2f, 46);
        wetLook();
        break;
    case 14:
    case 15:
    case 16:
        // One placement serves three rows that differ only in name and time of day, so the
        // pictures can be compared.
        placeRider(p, 715, -1.5f, 50);
        placePack(o, 716, 50, 5);
        break;
    case 17:
        placeRider(p, 2070, -1.6f, 42);
        partnerAndRow(o, 1, 2070.6f, 1, 42, 2084, 7, 41);
        break;
    case 18:
        // The photo warm-up races on until the player has been airborne for over 0.55 s; this
        // run-up of 30 takes about 0.43 s of its 6 s limit.
        placeRider(p, J - 30, 0, 70);
        placeRider(other(o, 0), J - 36, 4, 70);
        break;
    case 19:
        placeRider(p, 2070, -1.5f, 48);
        shotPartner = other(o, 0);
        // The partner starts 6 behind and 2 faster, closing in before grudge() launches its
        // attack.
        placeRider(shotPartner, 2064, 1.2f, 50);
        if (shotPartner) shotPartner->revengeMark = true;
        for (size_t i = 1; i < o.size(); ++i) placeRider(o[i], 2086 + 8 * float(i), alternate(int(i), 3), 47);
        break;
    case 21:
        placeRider(p, 715, 0, 40);
        placePack(o, 717, 40, 6);
        finalStandings();
        break;
    case 22:
        if (const PoleStand* stand = poleForPickup()) {
            // Lined up 42 short of the stand and at 0.9 of its lateral position, the player gets
            // there after roughly one second at 40.
            placeRider(p, stand->s - 42, 0.9f * stand->lateral, 40);
            placePack(o, stand->s - 2, 40, 8);
        }
        break;
    case 23:
    case 24: {
        // Mirrors the same pairing: row 23 has the player at -1.5 and the partner at 0.8, row 24
        // has 1.5 and -0.8.
        float side = row == 23 ? 1.0f : -1.0f;
        placeRider(p, 2070, -1.5f * side, 42);
        p->hasPole = true;
        p->whackCooldown = 0.68f;
        partnerAndRow(o, 1, 2070.3f, 0.8f * side, 42, 2088, 7, 41);
        break;
    }
    case 25:
        placeRider(p, 2070, -0.5f, 50);
        p->heldItem = kGoldenDuck;
        placeRow(o, 2098, 9, 3, 47);
        break;
    case 26:
    case 27:
    case 28: {
        // Indexed by row - 26, so the order here must match the table rows 26, 27 and 28.
        static const int32_t items[3] = {kDuckBlock, kDecoyBox, kMegaSlick};
        placeRider(p, 2070, 0, 46);
        p->heldItem = items[row - 26];
        shotPartner = other(o, 0);
        // The partner follows 26 behind at 52, so it reaches the spot where the player uses its
        // item about half a second afterwards. In row 28 it rides off to one side.
        placeRider(shotPartner, 2044, row == 28 ? 3.4f : 0.0f, 52);
        for (size_t i = 1; i < o.size(); ++i) placeRider(o[i], 2100 + 9 * float(i), alternate(int(i), 3), 44);
        if (row == 26) race.duckBlocks.push_back(DuckBlock{2130, 4, 30, 1, 0, nullptr});
        break;
    }
    case 29:
        // At 18 a second the 2.6 s shot covers about 47, enough to pass the slicks lying 11, 22
        // and 34 ahead. The rivals start 90 ahead, beyond them.
        placeRider(p, 2070, -1.2f, 18);
        p->immunity = 99;
        placeRow(o, 2160, 9, 3, 30);
        race.slicks.push_back(Slick{2081, 0.6f, 40, 6, nullptr, 1});
        race.slicks.push_back(Slick{2092, -3.2f, 40, 6, nullptr, 1});
        race.slicks.push_back(Slick{2104, 2.4f, 40, 6, nullptr, 1.45f});
        break;
    case 30:
    case 31:
    case 32: {
        // The first number is negative throughout: all rivals trail the player, who leads the
        // group towards the ramp.
        static const float offsets[7][2] = {{-6, 2.8f},  {-9, -3.4f}, {-14, 1},   {-18, 3.8f},
                                            {-21, -2}, {-27, 0.6f}, {-31, -3.6f}};
        float A = J - 75;
        placeRider(p, A, -0.6f, 60);
        for (size_t i = 0; i < o.size() && i < 7; ++i) placeRider(o[i], A + offsets[i][0], offsets[i][1], 59.5f);
        break;
    }
    case 33:
        placeRider(p, 1600, 0, 45);
        // Takedowns, best lap and clock go in before finish(), so they are in place when it runs.
        // This best lap replaces the one the set-up wrote.
        p->takedowns = 3;
        placeRow(o, 1575, -8, 3, 44);
        race.bestLap = 58.42f;
        race.raceClock = 182.7f;
        race.finish();
        break;
    case 34:
    case 35:
    case 38: {
        // These lateral positions are repeated in stepGameplayShot, which holds the player on them
        // every frame; change both together or the player jumps sideways when the shot begins.
        float d = row == 34 ? 0.0f : row == 35 ? -4.0f : 16.0f;
        placeRider(p, L - 110, d, 50);
        for (size_t i = 0; i < o.size(); ++i) placeRider(o[i], L + 290 + 30 * float(i), 0, 40);
        break;
    }
    case 36:
        // The lateral 14 is the centre of the weave in snowRuts, which is also its value at t 0,
        // so the first step does not shift the player.
        placeRider(p, 900, 14, 30);
        placeRow(o, 894, -9, 15, 28);
        break;
    case 37: placeRider(p, 200, 0, 0); break;
    case 39:
    case 40: {
        // The shortcut's start is stored as a centre-line distance and has to be converted to race
        // distance before riders are placed by it.
        float C = centreToRace(track.shortcut.start);
        placeRider(p, C - 40, 0, row == 39 ? 55.0f : 18.0f);
        placeRow(o, C - 50, -7, 3, 50);
        break;
    }
    default: break;
    }
}

// The player takes off with a flip and a superman; the score line says so.
float stuntArena(Rider& p, float t) {
    // Only the first flight gets the planned trick and the events; later jumps find the latch set.
    if (p.airborne && !shotFirstEvent) {
        shotFirstEvent = true;
        planFlipSuperman(p);
        logFilmEvent(t, "launch");
        race.showScoreLine("Air!", 0);
    }
    // One call adds 0.8 / 60 s, a frame at the slowed rate returned below. Both step calls of a
    // frame add it while the blend is above 0.6.
    if (p.airborne && p.supermanBlend > 0.6f) p.supermanTime += 0.0133333f;
    if (shotFirstEvent && !p.airborne && !shotSecondEvent) {
        shotSecondEvent = true;
        logFilmEvent(t, "land");
    }
    return p.airborne ? 0.8f : 1.0f;
}

void grudge(Rider& p, float t) {
    Rider* partner = shotPartner;
    if (!partner) return;
    // The latches are used in reverse here: the second marks the message at 0.2 s, the first the
    // attack at 1.2 s.
    if (t > 0.2f && !shotSecondEvent) {
        shotSecondEvent = true;
        race.pushFeed("", partner->name, " wants revenge");
        race.popup(partner->name + " is out for revenge!", 0.3f);
    }
    if (t > 1.2f && !shotFirstEvent) {
        shotFirstEvent = true;
        partner->aiSwingTimer = 0.6f;
        partner->aiShoveTarget = &p;
        float gap = p.d - partner->d;
        // Points from the partner to the player: with the player at -1.5 and the partner at 1.2
        // the gap is -2.7 and the side -1. Equal positions give 0.
        partner->aiShoveSide = gap > 0 ? 1.0f : gap < 0 ? -1.0f : 0.0f;
        // Pulls the partner to just behind the player, whatever gap has grown since the start, so
        // the shove begins within half a unit along the track.
        partner->s = p.s - 0.5f;
        logFilmEvent(t, "revenge");
    }
}

float whack(int row, const Vec3& P, const Vec3& F, const Vec3& S, float t) {
    if (t > 0.7f && !shotFirstEvent) {
        shotFirstEvent = true;
        race.startWhack(race.player);
        logFilmEvent(t, "whack");
    }
    // Waits for the swing first, so a partner who is down before it is not logged as hit at that
    // moment.
    if (shotFirstEvent && shotPartner && shotPartner->crashed && !shotSecondEvent) {
        shotSecondEvent = true;
        logFilmEvent(t, "bonk");
    }
    if (row == 24) {
        // Row 24 alone gets this side-on camera; row 23 stays with the one the race provides.
        smoothEye(whackEye, P + 4.2f * F - 1.6f * S + 1.5f * kUp, t, 0.25f);
        cinemaCamera(whackEye, P + 0.6f * S + 1.2f * kUp, 50, 0.03f);
    }
    // Half speed around the blow: these 0.5 s of film show 0.25 s of racing.
    return t > 0.9f && t < 1.4f ? 0.5f : 1.0f;
}

void goldenDuck(float t) {
    if (t > 0.5f && !shotFirstEvent) {
        shotFirstEvent = true;
        race.useItem(race.player);
        logFilmEvent(t, "golden duck");
    }
    if (shotSecondEvent) return;
    // There is no break, so with several rivals down the last in race.riders is named.
    const Rider* down = nullptr;
    for (const Rider* r : race.riders)
        if (r != race.player && r->crashed) down = r;
    if (down) {
        shotSecondEvent = true;
        logFilmEvent(t, ("orbit " + down->name).c_str());
    }
}

void dropBehind(const Vec3& P, const Vec3& F, const Vec3& S, float t) {
    if (t > 0.3f && !shotFirstEvent) {
        shotFirstEvent = true;
        race.useItem(race.player);
        logFilmEvent(t, "drop");
    }
    if (shotPartner && shotPartner->crashed && !shotSecondEvent) {
        shotSecondEvent = true;
        logFilmEvent(t, "hit");
    }
    // The eye is 7 ahead of the player and looks at a point 12 behind, which keeps the player, the
    // dropped item and the pursuing partner in one view.
    cinemaCamera(P + 7 * F - 1.5f * S + 2.6f * kUp, P - 12 * F + 0.6f * kUp, 55, 0.03f);
}

void keyArt(float t) {
    // Static, so the environment variable is read at the first call only; when unset, the camera's
    // initial values apply.
    static const KeyArtCamera c = keyArtCamera(std::getenv("KV_KA"));
    for (Rider* r : race.riders) r->nitroOn = true;
    // During the lead-in frames t is 0 and the anchor is retaken on each first-pass call. Once t
    // is above 0 it stays put, and the riders move through a camera fixed to the track.
    if (t == 0 || keyArtAnchor < 0) keyArtAnchor = race.player->s;
    float A = keyArtAnchor;
    Vec3 target = trackSpot(A + c.ahead, 0) + Vec3{0, c.targetHeight, 0};
    Vec3 eye = trackSpot(A - c.back, c.eyeLateral) + Vec3{0, c.eyeHeight, 0};
    cinemaCamera(eye, target, c.fov, 0);
}

void snowRuts(Rider& p, const Vec3& P, const Vec3& F, const Vec3& S, float t) {
    // The player weaves between 10.5 and 17.5. The yaw comes from the derivative of that path, 3.5
    // * 1.3 = 4.55, divided by forward speed: about -0.15 radians at t 0 and speed 30. The floor
    // of 5 keeps a nearly stopped bike from turning sharply or dividing by zero.
    p.d = 3.5f * std::sin(1.3f * t) + 14;
    p.yaw = -4.55f * std::cos(1.3f * t) / std::max(p.speed, 5.0f);
    p.speed = std::min(p.speed, 32.0f);
    for (size_t k = 0; k < race.riders.size(); ++k) {
        Rider* r = race.riders[k];
        // The player has its own path above, and crashed riders are left to the race so their fall
        // is not overwritten.
        if (r == &p || r->crashed) continue;
        r->d = 2 * std::sin(float(k) + 1.1f * t) + (k % 2 ? 15.0f : -15.0f);
        r->speed = 27;
    }
    if (t > 4.2f) cinemaCamera(P - 9 * F + 3 * S + 4.5f * kUp, P - 2 * F, 55, 0.03f);
}

void lakeRun(int row, Rider& p, float t) {
    float reach = row == 39 ? 27.0f : 22.0f;
    float x = std::min(9 * t, reach) * track.shortcut.side;
    // Each call closes 8% of the distance to the target line, about 15% a frame over the two
    // calls. The target itself moves out at 9 a second, reaching 27 after 3 s in row 39 and 22
    // after about 2.4 s in row 40.
    p.d += (x - p.d) * 0.08f;
    p.yaw = 0;
    if (row == 40) p.speed = std::min(p.speed, 18.0f);
    else p.nitroOn = true;
    // Logs once per half second: t 1.3 gives 2, and further calls up to 1.5 return here, including
    // the second call of the same frame.
    int half = truncToInt(2 * t);
    if (half == lakeHalfSecond) return;
    lakeHalfSecond = half;
    char text[120];
    std::snprintf(text, sizeof text, "t %.1f d %.0f x %.1f lake %d rate %.2f v %.0f crashed %d", double(t), double(p.s),
                  double(p.d), onShortcutIce(p.s, p.d) ? 1 : 0, double(shortcutWidthScale(p.s, p.d)), double(p.speed),
                  p.crashed ? 1 : 0);
    logFilmEvent(t, text);
}

void photoOrbit(const Vec3& P, const Vec3& F, const Vec3& S, float t) {
    PhotoCamera& c = race.photoCamera;
    // The orbit has a radius of 5 and turns 0.35 radians a second, about 56 degrees over the 2.8 s
    // shot.
    float a = 0.9f + 0.35f * t;
    c.position = P + 5 * std::cos(a) * S - 5 * std::sin(a) * F + 1.1f * kUp;
    Vec3 v = normalize(P + 0.5f * kUp - c.position);
    // The negated components mean that yaw 0 looks along negative z. The clamp below keeps
    // rounding in the normalised vector from pushing asin outside its domain.
    c.yaw = std::atan2(-v.x, -v.z);
    c.pitch = std::asin(clamp(v.y, -1, 1));
    c.fov = 48;
}
}  // namespace

// Runs after startShotRace and before the warm-up, so it may overwrite the phase and clocks the
// start left behind.
void setupGameplayShot(int row) {
    showcaseProfile();
    const GameplayShot& g = gameplayShots[row];
    // Relies on the enumerators from kShotMain to kShotCareer being consecutive. These rows need
    // no riders placed, so the race is reset and the rest skipped.
    if (g.screenKind >= kShotMain && g.screenKind <= kShotCareer) {
        race.reset();
        race.phase = kPhaseMenus;
        menuScreen = menuFor(g.screenKind);
        ui.careerSelected = 4;
        return;
    }
    menuScreen = kMenuRacing;
    // Returns before the parking below, leaving the riders where the race start put them.
    if (row == kGridRow) {
        race.countdown = 2.25f;
        race.phase = kPhaseCountdown;
        return;
    }
    // Parks everyone at standstill first, since some rows, such as 6 and 37, place only the
    // player.
    for (size_t i = 0; i < race.riders.size(); ++i) placeRider(race.riders[i], 50 + 3 * float(i), 0, 0);
    // Must precede placeForRow: rows 6, 11, 21 and 33 replace this clock with their own.
    race.raceClock = 40;
    race.lapsDone = 1;
    race.lapStart = 4;
    race.bestLap = 61.37f;
    if (race.player) placeForRow(row);
    shotFirstEvent = shotSecondEvent = false;
}

// The first call of a frame gets the time before it and the second the time after; through the 24
// lead-in frames both get 0 while the race stands still. Without a player it returns normal speed.
float stepGameplayShot(int row, float t) {
    Rider* pr = race.player;
    if (!pr) return 1;
    Rider& p = *pr;
    Settings& s = race.settings;
    Vec3 P = bodyOf(p), F, S;
    trackFrame(p.s, F, S);
    switch (row) {
    case 1: {
        // The factor is 1 / 0.62, so the bike and colours change every 0.62 s. At t 1.3 o is 2,
        // giving bike 2 and palette entries 9 and 17 before the wrap to the palette's size.
        int o = truncToInt(t * 1.6129032f);
        s.bike = o % 5;
        s.paint = kitPalette[(4 * o + 1) % kKitPaletteSize];
        s.suit = kitPalette[(7 * o + 3) % kKitPaletteSize];
        race.applyPlayerKit();
        return 1;
    }
    case 2:
        // The mode changes every 0.45 s and the time of day every 0.9 s, so the 2.4 s shot goes
        // through all five modes and all three times of day.
        s.quick.mode = truncToInt(t * 2.2222223f) % 5;
        s.quick.timeOfDay = truncToInt(t * 1.1111112f) % 3;
        return 1;
    case 4:
        p.nitroOn = true;
        // Rewritten on each call, overriding what the race consumed: 1 at the start, 0.7 after one
        // second, and 0.1 as the floor at 3 s.
        race.nitro = std::max(1 - 0.3f * t, 0.1f);
        return 1;
    case 5: shoveForQuack(t, 1); return 1;
    case 6: return stuntArena(p, t);
    case 8:
        if (t < 0.05f && !shotSecondEvent) {
            shotSecondEvent = true;
            race.showScoreLine("Got SHOCKWAVE", 0);
        }
        if (t > 1.3f && !shotFirstEvent) {
            shotFirstEvent = true;
            race.useItem(&p);
            logFilmEvent(t, "shockwave");
        }
        return 1;
    case 9:
        if (t > 0.9f && !shotFirstEvent) {
            shotFirstEvent = true;
            race.useItem(&p);
            logFilmEvent(t, "emp");
        }
        return 1;
    case 10:
        if (t > 1 && !shotFirstEvent) {
            shotFirstEvent = true;
            if (!p.crashed) {
                // Cleared just before crash(), so that no leftover immunity is in force. If the
                // player is already down, only the event is logged.
                p.immunity = 0;
                race.crash(&p, 1.0f);
            }
            logFilmEvent(t, "crash");
        }
        return 1;
    case 13: p.nitroOn = true; return 1;
    case 14:
    case 15:
    case 16:
        // The eye is ahead of the player and drifts closer, from 6 to about 4 over the shot. At
        // the 0.6 returned below, 1.6 s of film show just under one second of racing.
        smoothEye(todEye, P + (6 - 1.2f * t) * F + 2.4f * S + 0.8f * kUp, t, 0.3f);
        cinemaCamera(todEye, P + 0.7f * kUp, 42, 0.03f);
        return 0.6f;
    case 18: photoOrbit(P, F, S, t); return 1;
    case 19: grudge(p, t); return 1;
    case 23:
    case 24: return whack(row, P, F, S, t);
    case 25: goldenDuck(t); return 1;
    case 26:
    case 27:
    case 28: dropBehind(P, F, S, t); return 1;
    case 30:
    case 31:
    case 32: keyArt(t); return 1;
    case 34:
        p.d = 0;
        // With this cap the 110 to the loop take about 7 s of the 9 s shot.
        p.speed = std::min(p.speed, 15.0f);
        return 1;
    case 35: {
        LoopInfo loop;
        // Holds the lane only outside the loop; while the loop carries the player, its lateral
        // position is left to the race.
        if (!p.ridingLoop(loop)) p.d = -4;
        p.nitroOn = true;
        return 1;
    }
    case 36: snowRuts(p, P, F, S, t); return 1;
    case 37: {
        // The camera travels alone at 9 a second, from 300 to 363 in 7 s, while the player stands
        // at 200.
        Vec3 eye = trackSpot(9 * t + 300, 13.5f) + Vec3{0, 2.6f, 0};
        Vec3 target = trackSpot(9 * t + 303, 21) + Vec3{0, 2.4f, 0};
        cinemaCamera(eye, target, 50, 0);
        return 1;
    }
    case 38:
        p.d = 16;
        p.yaw = 0;
        p.nitroOn = true;
        return 1;
    case 39:
    case 40: lakeRun(row, p, t); return 1;
    default: return 1;
    }
}
