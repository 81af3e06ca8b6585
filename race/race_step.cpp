#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/audio_engine.h"
#include "race/engine_sound.h"
#include "race/race.h"
#include "race/smoothing.h"
#include "race/track_query.h"

namespace {
// "m:ss.hh" of a race time.
std::string raceTimeText(float t) {
    int h = static_cast<int>(t * 100);
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d.%02d", h / 6000, (h / 100) % 60, h % 100);
    return text;
}

void silenceRace(AudioEngine* audio) {
    if (!audio) return;
    audio->muteEngineVoices();
    audio->setRush(0);
    audio->setRide(0, 0, 0, 0, 0);
    audio->setCrowd(0);
}

void loseWhilePositive(float& timer, float dt) {
    if (timer > 0) timer -= dt;
}
}  // namespace

void Race::update(float dt) {
    runClocks(dt);
    if (replayPlaying) {
        silenceRace(audio);
        playReplay(dt);
        return;
    }
    if (photoMode || (paused && (phase == kPhaseCountdown || phase == kPhaseRacing))) {
        silenceRace(audio);
        updateCamera(dt);
        return;
    }
    const float sdt = dt * stepTimeScale(dt);
    moveParticlesAndPickups(dt, sdt);
    if (phase == kPhaseStartup || phase == kPhaseMenus) {
        showcaseStep(dt);
        return;
    }
    if (phase == kPhaseCountdown) countdownStep(dt);
    if (phase == kPhaseRacing || phase == kPhaseFinished) racingStep(dt, sdt);
    poseRiders(dt, sdt);
    updateExhaustFx(sdt);
    playGhost(sdt);
    if (phase == kPhaseRacing || phase == kPhaseFinished) recordReplay(dt);
    cameraStep(dt);
    rideSounds(dt);
}

void Race::runClocks(float dt) {
    now += dt;
    rumbleLow *= std::exp(-6 * dt);
    rumbleHigh *= std::exp(-7 * dt);
    loseWhilePositive(popupTimer, dt);
    loseWhilePositive(dramaTimer, dt);
    if (audio) audio->setStorm(setup.weather && phase != kPhaseMenus && !paused && !photoMode ? 0.16f : 0.0f);
}

// Slow motion on loops and after a crash close by; never online.
float Race::stepTimeScale(float dt) {
    loseWhilePositive(slowMoTimer, dt);
    float target = 1;
    LoopInfo loop;
    if (settings.cinema && settings.slowmo && cameraMode == kCameraChase && player && !player->crashed &&
        player->ridingLoop(loop)) {
        float sn = std::sin(kPi * loop.into / kLoopRide);
        target = 1 - 0.54f * sn * sn;
    }
    if (onlineRace) {
        slowMoTimer = 0;
        target = 1;
    }
    if (slowMoTimer > 0) target = 0.3f;
    approach(timeScale, target, 8, dt);
    return timeScale;
}

// The particles, the spinning orbs and boxes and their respawns, the flash and the kill feed.
void Race::moveParticlesAndPickups(float dt, float sdt) {
    stepParticles(sdt);
    for (NitroOrb& o : track.nitroOrbs) {
        loseWhilePositive(o.respawn, sdt);
        o.spin += 2 * sdt;
        o.height = std::sin(2 * now + o.centre) * 0.2f + o.baseHeight;
    }
    for (ItemBox& b : track.itemBoxes) {
        loseWhilePositive(b.respawn, sdt);
        b.spin += 1.7f * sdt;
    }
    if (flash > 0) flash = std::max(flash - 1.6f * dt, 0.0f);
    feed.erase(std::remove_if(feed.begin(), feed.end(), [&](const FeedEntry& e) { return now - e.time > 6; }),
               feed.end());
}

// Behind the menus: the player's bike stands upright in the garage with its engine idling.
void Race::showcaseStep(float dt) {
    menuTime += dt;
    if (!player) return;
    placeRider(player, dt);
    if (const RigTemplate* t = player->rig.rig) {
        player->rig.translations[t->rootPivot] = {};
        player->rig.rotations[t->rootPivot] = Quat{};
        player->rig.rotations[t->tiltPivot] = Quat{0, 0, -0.027496533f, 0.9996219f};
    }
    player->lean = 0.12f;
    animateRider(player, 0, true);
    updateCamera(dt);
    if (audio) audio->muteEngineVoices();
    player->throttleSmooth = 0;
    player->speed = 0;
    EngineVoiceParams voice;
    engineModel(*player, dt, true, voice);
    voice.gain = 0.22f;
    if (audio) {
        audio->setEngineVoice(0, voice);
        audio->rushLevel.store(0);
        audio->setRide(0, 0, 0, 0, 0);
        audio->crowdLevel.store(0);
    }
}

// The count to "Go!", each whole second called and beeped; the riders wait on the grid.
void Race::countdownStep(float dt) {
    float old = countdown;
    countdown -= dt;
    if (std::ceil(countdown) != std::ceil(old)) {
        if (std::ceil(countdown) < 1) {
            announce("Go!", "", 0);
            if (audio) audio->playSound(kSoundGo, 1, 1, 0);
            phase = kPhaseRacing;
        } else {
            announce(std::to_string(static_cast<int>(std::ceil(countdown))), "", 0);
            if (audio) audio->playSound(kSoundCountdownBeep, 1, 1, 0);
        }
    }
    if (player) player->throttleSmooth = input.throttle ? 1.0f : 0.0f;
    for (Rider* r : riders) placeRider(r, dt);
}

void Race::racingStep(float dt, float sdt) {
    raceClock += sdt;
    moveRiders(sdt);
    updateItems(sdt);
    updatePoles(sdt);
    updateMode(sdt);
    if (setup.weather) emitSpeedDust(sdt);
    bool lapsTimed = setup.mode != kModeElimination && setup.mode != kModeStuntArena;
    if (lapsTimed && phase == kPhaseRacing) finishLine();
    sampleGhost(sdt);
    if (player) countLaps(lapsTimed);
    loseWhilePositive(shoveCooldown, dt);
    if (phase == kPhaseFinished) {
        loseWhilePositive(endTimer, dt);
        if (endTimer <= 0) raceOver = true;
    }
    if (winTime >= 0 && !raceOver) winTime += dt;
}

// The player or the autopilot, the rivals, their crashes and timers, the shoulders kept apart,
// the track features, the riders placed on the track and their ruts in the snow.
void Race::moveRiders(float sdt) {
    if (player && !player->crashed && !player->eliminated) {
        if (player->finishTime > 0 || autopilot)
            updateAi(player, sdt);
        else
            updatePlayer(sdt);
    }
    for (Rider* r : riders) {
        if (r->eliminated) continue;
        loseWhilePositive(r->immunity, sdt);
        loseWhilePositive(r->nitroOffTimer, sdt);
        loseWhilePositive(r->wobbleTimer, sdt);
        if (r->crashed) updateCrashed(r, sdt);
        if (!r->isPlayer && !r->remote) updateAi(r, sdt);
    }
    separateRiders();
    for (Rider* r : riders)
        if (!r->crashed && !r->eliminated && !r->remote) updateFeatures(r, sdt);
    for (Rider* r : riders)
        if (!r->crashed && !r->eliminated) placeRider(r, sdt);
    if (track.sceneryKind == 2)
        for (Rider* r : riders) addTyreMarks(r);
}

// Every rider past the last lap's distance gets its time; the player's crossing is called
// and ends the race.
void Race::finishLine() {
    float goal = static_cast<float>(setup.laps) * track.lapLength;
    for (Rider* r : riders) {
        if (r->eliminated || r->finishTime > 0 || r->s < goal) continue;
        r->finishTime = raceClock;
        if (r != player) continue;
        std::vector<Rider*> order = standings();
        bool first = !order.empty() && order[0] == player && setup.rivals >= 1;
        bool victory = !onlineRace && first;
        if (!victory && audio) audio->playSound(kSoundFinish, 1, 1, 0);
        std::string time = raceTimeText(raceClock);
        if (!first)
            announce("Finish", time, 0);
        else if (onlineRace)
            announce("Victory", time, 0);
        if (first)
            popup("Victory! What a ride!", 1);
        else
            popup("Across the line!", 0.5f);
        finish();
    }
}

// The player's new lap: its time, the best lap, the ghost's lap, the Time Attack record and
// the lap's call.
void Race::countLaps(bool lapsTimed) {
    int lap = static_cast<int>(std::floor(player->s / track.lapLength));
    if (lap <= lapsDone) return;
    if (lap > 0 && lap <= setup.laps && lapsTimed) {
        float lapTime = raceClock - lapStart;
        lapStart = raceClock;
        bestLap = std::min(bestLap, lapTime);
        ghostLapDone(lapTime);
        if (setup.mode == kModeTimeAttack) {
            float& record = settings.lap[std::clamp(setup.track, 0, 2)];
            if (record == 0 || record > lapTime) record = lapTime;
        }
        if (lap < setup.laps) {
            announce("Lap " + std::to_string(lap + 1),
                     lap + 1 == setup.laps ? std::string("Final lap") : "Lap time " + raceTimeText(lapTime), 0);
            if (audio) audio->playSound(kSoundLap, 1, 1, 0);
        }
    }
    lapsDone = lap;
}

// The player's shove swing (its hit lands 0.13 s in), then every rider's body: in full for
// the player and for the riders within 120 m of the camera.
void Race::poseRiders(float dt, float sdt) {
    if (shoveActive && player) {
        float before = shoveTime;
        shoveTime += dt;
        if (before <= 0.13f && shoveTime > 0.13f) resolveShove();
        if (shoveTime <= 0.36f) {
            player->armSide = shoveSide;
            player->armSwing = std::sin(shoveTime * 8.726646f);
        } else {
            shoveActive = false;
            player->armSwing = 0;
        }
    }
    for (Rider* r : riders) {
        if (r->eliminated) continue;
        bool full = r == player;
        if (!full && r->rig.rig) full = (r->rig.translations[r->rig.rig->rootPivot] - camera.eye).lengthSq() < 14400;
        animateRider(r, sdt, full);
    }
}

// The rumble of nitro and of riding the kerb, the shake's decay, then the camera.
void Race::cameraStep(float dt) {
    if (player) {
        if (player->nitroOn) {
            rumbleLow = std::max(rumbleLow, 0.04f);
            rumbleHigh = std::max(rumbleHigh, 0.18f);
        }
        if (!player->crashed && std::fabs(player->d) > 9.3f && player->speed > 12) {
            rumbleLow = std::max(rumbleLow, 0.22f);
            rumbleHigh = std::max(rumbleHigh, 0.05f);
        }
    }
    cameraShake *= std::exp(-4 * dt);
    if (!settings.shake) cameraShake = 0;
    updateCamera(dt);
}

// The engines, then the player's wind rush and the road under the wheels: kerb rumble, or the
// snow spray off the packed road on the winter track.
void Race::rideSounds(float dt) {
    if (!player) return;
    Rider& p = *player;
    float v = p.crashed ? 0.0f : p.speed;
    updateEngineSound(dt);
    float ad = std::fabs(p.d);
    bool spray = track.sceneryKind == 2 && !p.airborne && !p.onLoop && ad > 9.3f && !onShortcutIce(p.s, p.d);
    float rough = p.airborne ? 0.0f : clamp((ad - 8.1f) * 1.4285715f, 0, 1);
    if (audio) {
        audio->rushLevel.store(v * v * 3.3241e-5f);
        audio->setRide(p.airborne || p.onLoop ? 0.0f : v, p.crashed ? 0.0f : p.brakeSmooth, std::fabs(p.bank),
                       spray ? 0.0f : rough, spray && !p.crashed ? 1.0f : 0.0f);
    }
}
