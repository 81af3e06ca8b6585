/*
 * Builds the riders from one shared rig template and puts them back on a starting grid for each
 * race. startRace builds the track and sky, copies the setup into the race record and then starts
 * the countdown, whose reset reads that setup, so the copy has to come first. Riders keep their
 * storage between races, and the grid holds only pointers to those taking part. The same reset
 * serves placeTrackObjects, which puts the orbs, boxes and pole stands into the world and leaves
 * the race behind the menus.
 */
#include <algorithm>
#include <cmath>

#include "app/random.h"
#include "audio/audio_engine.h"
#include "race/menu_screen.h"
#include "race/models.h"
#include "race/race.h"
#include "race/race_tables.h"
#include "race/track_query.h"
#include "race/track_select.h"

// The race start writes kMenuRacing into it, so it lives with the race; the screens read and
// write it.
int32_t menuScreen = 0;

namespace {
// Indexed by the difficulty setting; scales the pace drawn for each rider in reset.
constexpr float kDifficultyFactor[3] = {0.92f, 1.0f, 1.06f};
constexpr float kAggressionFactor[3] = {0.35f, 1.0f, 1.8f};

// Clamps the index, so a saved bike number outside the table still gives a valid row.
const BikeSpec& bikeRow(int32_t i) { return bikes[std::clamp(i, 0, kBikeCount - 1)]; }

RigPaint rivalPaint(const Rider& r) {
    // The look depends only on the name, so a rival keeps it from race to race. "Rex" gives 3 + 82
    // = 85: wheel case 1, helmet case 0 (42 % 3) and finish 1.
    int c = static_cast<int>(r.name.size()) + (r.name.empty() ? 0 : static_cast<unsigned char>(r.name[0]));
    RigPaint l;
    l.paint = r.paintLinear;
    l.accent = linearColour(0x151216);
    l.wheel = c % 3 == 0 ? linearColour(0x151216) : c % 3 == 1 ? linearColour(0xC9CCD2) : r.paintLinear;
    l.suit = r.paintLinear;
    int h = (c / 2) % 3;
    l.helmet = h == 0 ? linearColour(0xF2EFE9) : h == 1 ? linearColour(0x151216) : r.paintLinear;
    l.finish = c % 4;
    return l;
}

// The rider points into the shared bike table and k is not checked, so it must stay below
// kRivalCount.
void makeRival(Race& race, Rider& r, int k) {
    r.name = rivalNames[k];
    r.paint = rivalColors[k];
    r.paintLinear = linearColour(static_cast<uint32_t>(rivalColors[k]));
    r.isPlayer = false;
    r.bike = &bikes[rivalBike(k)];
    (void)race;
}
}  // namespace

Vec3 linearColour(uint32_t rgb) {
    // A plain 2.2 power stands in for the display curve: 0xFF gives 1 and 0x80 about 0.22.
    auto ch = [](uint32_t c) { return std::pow(static_cast<float>(c) / 255.0f, 2.2f); };
    return {ch((rgb >> 16) & 0xFF), ch((rgb >> 8) & 0xFF), ch(rgb & 0xFF)};
}

RigPaint kitPaint(const Kit& kit) {
    RigPaint p;
    p.paint = linearColour(kit.paint);
    p.accent = linearColour(kit.accent);
    p.wheel = linearColour(kit.wheel);
    p.suit = linearColour(kit.suit);
    p.helmet = linearColour(kit.helmet);
    p.finish = kit.finish;
    return p;
}

bool Race::init(Gfx* gfxIn, AudioEngine* audioIn, std::string& error) {
    gfx = gfxIn;
    audio = audioIn;
    // The template must be built before any rider or the ghost is initialised from it; on failure
    // no rider exists.
    if (!rig.build(bikeModel, error)) return false;
    spawnRiders();
    // The ghost lives outside riderStore, so buildGrid never gives it a place.
    ghost.name = "GHOST";
    ghost.bike = &bikes[0];
    ghost.rig.init(rig, {0.6f, 0.8f, 1.0f});
    ghost.rig.poseRider('S');
    ghost.rig.ghostAlpha = 0.38f;
    RigPaint l;
    l.paint = {0.35374f, 0.69408f, 1.0f};
    l.accent = {1, 1, 1};
    l.wheel = {0.16044f, 0.45908f, 1.0f};
    l.suit = {0.35374f, 0.69408f, 1.0f};
    l.helmet = {1, 1, 1};
    l.finish = 0;
    ghost.rig.applyPaint(l);
    // The quick-race setup is the base, but laps and rivals come from their own settings and
    // overwrite its values.
    setup = settings.quick;
    setup.laps = settings.laps;
    setup.rivals = settings.rivals;
    return true;
}

void Race::spawnRiders() {
    // This destroys the old riders, so no pointer to one may be used afterwards.
    riderStore.clear();
    player = nullptr;
    for (int k = 0; k < kRivalCount; ++k) {
        // The player goes into the store after four rivals and exists only if kRivalCount is above
        // 4. A deque keeps references valid while it grows at the end, so pointers to riders hold
        // as more are added.
        if (k == 4) {
            Rider& p = riderStore.emplace_back();
            p.name = "YOU";
            p.isPlayer = true;
            p.paint = static_cast<int32_t>(settings.paint);
            p.paintLinear = linearColour(settings.paint);
            p.bike = &bikeRow(settings.bike);
            p.rig.init(rig, p.paintLinear);
            p.rig.poseRider(static_cast<char>(p.bike->letter));
        }
        Rider& r = riderStore.emplace_back();
        makeRival(*this, r, k);
        r.rig.init(rig, r.paintLinear);
        r.rig.poseRider(static_cast<char>(r.bike->letter));
    }
    for (Rider& r : riderStore) {
        if (r.isPlayer)
            player = &r;
        else
            r.rig.applyPaint(rivalPaint(r));
    }
    applyPlayerKit();
}

// Gives every rival its table name, colours and bike again and clears its remote flag. The player
// is skipped without advancing k, so each rival gets back the row it was spawned with.
void Race::refreshRivals() {
    int k = 0;
    for (Rider& r : riderStore) {
        if (r.isPlayer) continue;
        if (k >= kRivalCount) break;
        r.remote = false;
        makeRival(*this, r, k);
        r.rig.poseRider(static_cast<char>(r.bike->letter));
        r.rig.applyPaint(rivalPaint(r));
        ++k;
    }
}

void Race::applyPlayerKit() {
    if (!player) return;
    player->bike = &bikeRow(settings.bike);
    player->rig.poseRider(static_cast<char>(player->bike->letter));
    player->paint = static_cast<int32_t>(settings.paint);
    player->paintLinear = linearColour(settings.paint);
    // Kit is filled by position, so the order here must follow the order of its fields.
    player->rig.applyPaint(kitPaint(Kit{settings.bike, settings.finish, settings.paint, settings.accent, settings.wheel,
                                         settings.suit, settings.helmet}));
}

void Race::buildGrid() {
    riders.clear();
    int n = std::clamp(setup.rivals, 0, kRivalCount);
    for (Rider& r : riderStore) {
        if (r.isPlayer) {
            r.rig.visible = true;
            continue;
        }
        // The first n rivals in store order take part; the others are only hidden and stay ready
        // for a larger grid.
        if (static_cast<int>(riders.size()) < n) {
            r.rig.visible = true;
            riders.push_back(&r);
        } else {
            r.rig.visible = false;
        }
    }
    // Five rivals put the player at index 2, the third of six; with no rivals the player stands
    // alone at index 0.
    if (player) riders.insert(riders.begin() + static_cast<long>(riders.size() / 2), player);
}

void Race::reset() {
    // The grid comes first because the loop below resets only the riders on it.
    buildGrid();
    float diff = kDifficultyFactor[std::clamp(settings.diff, 0, 2)];
    float aggr = kAggressionFactor[std::clamp(settings.aggr, 0, 2)];
    for (size_t idx = 0; idx < riders.size(); ++idx) {
        Rider& r = *riders[idx];
        int i = static_cast<int>(idx);
        // Must run before the crashed flag and the pose values are overwritten below.
        if (r.crashed) endRagdoll(&r);
        // Two riders share a row, 8 apart: indices 0 and 1 start at -7, indices 2 and 3 at -15,
        // with even indices at -3.2 across the road and odd ones at 3.2.
        r.s = -7.0f - 8.0f * static_cast<float>(i / 2);
        r.d = (i % 2) ? 3.2f : -3.2f;
        r.speed = r.yaw = r.bank = r.lean = r.immunity = r.aiSwingTimer = r.finishTime = 0;
        r.takedowns = 0;
        r.height = r.vSpeed = 0;
        r.airborne = false;
        r.armSwing = r.throttleSmooth = r.brakeSmooth = r.groundVy = r.groundSlope = r.pitch = 0;
        r.flipAngle = r.spinAngle = r.flipRate = r.spinRate = 0;
        r.supermanBlend = r.supermanTime = 0;
        r.wheelieBlend = r.wheelieTilt = r.stoppieBlend = r.wheelieTime = r.stoppieTime = r.aiWheelieTimer = 0;
        r.airClock = 0;
        r.onLoop = r.loopCamera = false;
        r.score = 0;
        r.boostCooldown = r.boostTimer = 0;
        r.nitroOn = r.drafting = r.aiTrickPlanned = r.yawRateValid = false;
        r.yawRate = r.forkTravel = r.swingTravel = r.forkVel = r.swingVel = r.accelSmooth = r.heaveSmooth = 0;
        r.groundVyValid = false;
        r.prevSpeed = -1;
        r.heldItem = 0;
        r.eliminatedAt = r.nitroOffTimer = r.wobbleTimer = 0;
        r.grabId = 0;
        r.grabBlend = 0;
        for (float& g : r.grabTime) g = 0;
        r.aiGrabPlan = 0;
        r.hasPole = false;
        r.poleHits = 0;
        r.whackCooldown = 0;
        r.whackTarget = nullptr;
        r.swingClock = -1;
        if (r.squashClock >= 0) {
            r.squashClock = -1;
            if (r.rig.head >= 0) {
                r.rig.translations[r.rig.head] = r.rig.restTranslations[r.rig.head];
                // The squash scales the head: a reset mid-squash must not leave it squashed.
                if (r.rig.rig) r.rig.scales[r.rig.head] = r.rig.rig->nodes[r.rig.head].scale;
            }
        }
        r.aiShoveCooldown = randRange(4, 9);
        r.aiLaneTimer = randRange(2, 5);
        // As a share of the bike's top speed this is about 0.78 to 0.87 on the lowest difficulty
        // and 0.89 to 1.005 on the highest.
        r.aiPace = randRange(0.8441558f, 0.9480519f) * diff * r.bike->topSpeed;
        r.aiAggression = randRange(0.7f, 1.35f) * aggr;
        r.aiItemTimer = randRange(1, 3);
        r.aiLaneTarget = r.d;
        r.crashed = false;
        r.rig.visible = true;
        for (int32_t& strip : r.tyreStrip) strip = -1;
        // The grid index counts as well as the name, so a rival's character can change with its
        // slot: a name starting with 'A' at index 2 gives (65 + 14) % 4 = 3. The player is always
        // 0, which has no multiplier below.
        r.personality =
            r.isPlayer ? 0 : ((r.name.empty() ? 0 : static_cast<unsigned char>(r.name[0])) + 7 * i) % 4;
        r.revengeMark = false;
        r.lives = 3;
        r.eliminated = false;
        // These scale the pace and aggression drawn above, so they have to stay after those draws.
        if (r.personality == 1) r.aiAggression *= 1.6f;
        if (r.personality == 2) r.aiAggression *= 0.6f;
        if (r.personality == 3) {
            r.aiPace *= 1.03f;
            r.aiAggression *= 1.1f;
        }
    }
    slicks.clear();
    tyreMarks.clear();
    ducks.clear();
    duckBlocks.clear();
    decoys.clear();
    // Stands, boxes and orbs keep their places, which come from the track and not from the race;
    // only their timers are cleared.
    for (PoleStand& p : poleStands) p.respawn = 0;
    for (ItemBox& b : track.itemBoxes) b.respawn = 0;
    for (NitroOrb& o : track.nitroOrbs) o.respawn = 0;
    combo = 0;
    popupText.clear();
    dramaTimer = popupTimer = 0;
    leader = nullptr;
    finalLapShown = false;
    eliminationTimer = 30;
    eliminatedCount = 0;
    stuntTimer = 120;
    careerPrize = 0;
    careerSuccess = false;
    replay.clear();
    replayAccumulator = 0;
    replayPlaying = false;
    photoMode = false;
    ghostLap.clear();
    ghostAccumulator = 0;
    ghostEnabled = setup.mode == kModeTimeAttack;
    // Depends on setup.mode, so the setup must already be the one for the coming race.
    if (ghostEnabled) loadGhost();
    if (player) {
        if (careerEvent >= 0) {
            int b = std::clamp(settings.bike, 0, kBikeCount - 1);
            // Upgrades are added to a copy, since changing the table row would alter the bike for
            // every rider and add up with each reset. The copy is a member, so the player's
            // pointer to it stays valid; level 2 in the first upgrade adds 5 to top speed.
            playerBike = bikes[b];
            playerBike.topSpeed += 2.5f * static_cast<float>(settings.upg[b][0]);
            playerBike.accel += 2.0f * static_cast<float>(settings.upg[b][1]);
            playerBike.handling += 0.06f * static_cast<float>(settings.upg[b][2]);
            player->bike = &playerBike;
        } else {
            // Drops the upgraded copy left by an earlier career race.
            player->bike = &bikeRow(settings.bike);
        }
    }
    raceClock = 0;
    orbChain = 0;
    orbChainTime = -9;
    nitro = 1;
    shoveCooldown = 0;
    bestLap = 1e9f;
    lapsDone = -1;
    lapStart = 0;
    shoveActive = false;
    crashCamera = false;
    feed.clear();
    winTime = -1;
    raceOver = false;
    endTimer = -1;
    slowMoTimer = 0;
    timeScale = 1;
    particles.clear();
    debris.clear();
}

void Race::startCountdown() {
    if (!player) return;
    // The reset leaves phase, pause and camera mode alone, so they are set here after it.
    reset();
    phase = kPhaseCountdown;
    countdown = 3;
    announce("3", "", 0);
    if (audio) audio->playSound(kSoundCountdownBeep, 1, 1, 0);
    cameraMode = settings.cam;
    paused = false;
}

void startRace(RaceSetup& setup, int careerEvent) {
    if (setup.mode == kModeTimeAttack || setup.mode == kModeStuntArena) setup.rivals = 0;
    buildTrack(setup.track);
    // Written back so that the sky, the race and the caller all see the track kind that was really
    // built.
    setup.track = track.kind;
    applySky(setup);
    race.setup = setup;
    race.careerEvent = careerEvent;
    if (setup.mode == kModeTimeAttack || setup.mode == kModeStuntArena) {
        race.setup.rivals = 0;
        // Changed only in the race's copy: the caller's setup keeps its item choice, while its
        // rival count was already set to 0 above.
        race.setup.items = false;
    }
    race.startCountdown();
    menuScreen = kMenuRacing;
}

void startCareerEvent(int i) {
    // The index is not checked, so callers must pass a valid row.
    const CareerEvent& e = careerEvents[i];
    RaceSetup s{.mode = e.mode, .track = e.track, .timeOfDay = e.timeOfDay, .weather = e.weather, .laps = e.laps,
                .rivals = e.rivals, .items = true};
    startRace(s, i);
}

void placeTrackObjects() {
    for (NitroOrb& o : track.nitroOrbs) {
        float lateral = loopLateral(o.race, o.lateral, 1);
        TrackSample t = trackAt(raceToCentre(o.race));
        // The sideways direction is (cos, -sin) of the heading: at heading 0 a positive offset
        // moves along +x, after a quarter turn along -z.
        o.x = t.x + std::cos(t.heading) * lateral;
        o.z = t.z - std::sin(t.heading) * lateral;
        o.baseHeight = jumpHeight(o.race) + 1.25f;
        o.height = o.baseHeight;
    }
    for (ItemBox& b : track.itemBoxes) {
        float lateral = loopLateral(b.race, b.lateral, 1);
        TrackSample t = trackAt(raceToCentre(b.race));
        b.x = t.x + std::cos(t.heading) * lateral;
        b.z = t.z - std::sin(t.heading) * lateral;
        // Jumps are stored by distance within one lap, so the box's distance is wrapped before the
        // comparison.
        float u = wrapDistance(b.race, track.lapLength);
        float h = 0;
        for (const TrackJump& j : track.jumps) {
            float into = u - j.race;
            if (into >= 0 && into <= j.length) {
                // The ramp rises with the square of the way along it: halfway up a jump of height
                // 4 the road is at 1 and the box at 2. The first jump that contains the box
                // decides.
                float f = into / j.length;
                h = j.height * f * f;
                break;
            }
        }
        b.height = h + 1.0f;
    }
    placePoleStands();
    race.reset();
    // Set after the reset, which does not touch the phase.
    race.phase = kPhaseMenus;
}
