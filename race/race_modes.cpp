/*
 * Applies the rules of the race mode and the commentary while the phase is racing. An elimination
 * or stunt timer that runs out can end the race through finish, which changes the phase and so
 * turns later updateMode calls into no-ops. Popup texts share one slot, and crowd sound follows
 * the camera's distance to the nearest crowd point.
 */
#include <algorithm>
#include <cmath>

#include "audio/audio_engine.h"
#include "race/race.h"
#include "race/scenery_results.h"

float trackDelta(float x) {
    float L = track.lapLength;
    // The inner fmod keeps the sign of x, so 1.5 laps are added to make the sum positive before
    // the second one. With L = 1000, 600 becomes 2100, then 100, then -400: 600 ahead is 400
    // behind.
    return std::fmod(std::fmod(x, L) + 1.5f * L, L) - 0.5f * L;
}

float Race::crowdDistance() const {
    float best = 1e9f;
    for (const Vec3& p : crowdPoints) best = std::min(best, (p - camera.eye).length());
    return best;
}

void Race::updateMode(float dt) {
    if (phase != kPhaseRacing) return;
    if (setup.mode == kModeElimination) {
        float old = eliminationTimer;
        eliminationTimer -= dt;
        // Comparing the rounded-up values ticks once per whole second: 4.02 to 3.98 goes from 5 to
        // 4 and sounds, 3.98 to 3.96 does not.
        if (eliminationTimer < 5 && eliminationTimer > 0 && std::ceil(eliminationTimer) != std::ceil(old) && audio)
            audio->playSound(kSoundTick, 1, 1, 0);
        if (eliminationTimer <= 0) {
            eliminationTimer = 30;
            Rider* last = nullptr;
            for (Rider* r : riders)
                if (!r->eliminated && (!last || r->s < last->s)) last = r;
            if (last) eliminate(last, "last place");
        }
    }
    if (setup.mode == kModeStuntArena) {
        stuntTimer -= dt;
        if (stuntTimer <= 0) {
            stuntTimer = 0;
            if (player) {
                player->finishTime = raceClock;
                announce("Time!", std::to_string(player->score) + " points", 0);
            }
            popup("Time's up! What a show!", 1);
            finish();
        }
    }
    if (comboTimer > 0) {
        comboTimer -= dt;
        if (comboTimer <= 0) combo = 0;
    }
    if (raceClock > 4 && setup.rivals >= 1 && player && !player->eliminated) {
        std::vector<Rider*> order = standings();
        Rider* first = order.empty() ? nullptr : order[0];
        // The first leader found is stored silently because leader is still null; only later
        // changes are announced.
        if (first != leader) {
            if (leader) {
                if (first == player)
                    popup("You take the lead!", 0.8f);
                else
                    popup(first->name + " takes the lead!", 0.3f);
            }
            leader = first;
        }
    }
    // With three laps this fires when lapsDone reaches 2, and the flag keeps it from repeating on
    // later steps.
    if (!finalLapShown && setup.mode != kModeElimination && setup.mode != kModeStuntArena && setup.laps > 1 &&
        setup.laps == lapsDone + 1) {
        finalLapShown = true;
        popup("Final lap! Everything on the line!", 0.7f);
    }
    if (audio) audio->setCrowd(clamp(1 - crowdDistance() / 170, 0, 1) * 0.09f);
}

void Race::eliminate(Rider* r, const std::string& reason) {
    if (r->eliminated) return;
    if (r->crashed) endRagdoll(r);
    r->eliminated = true;
    r->eliminatedAt = raceClock;
    r->rig.visible = false;
    r->speed = 0;
    r->heldItem = 0;
    eliminatedCount += 1;
    if (r->isPlayer) {
        announce("Eliminated", reason, 1);
        popup("That's the end of the road for you!", 0.5f);
        finish();
        return;
    }
    pushFeed("", r->name, " is out (" + reason + ")");
    popup(r->name + " is out of the race!", 0.35f);
    // The player's own elimination has already returned above, so the survivor here is the player.
    if (ridersRacing() == 1) {
        for (Rider* o : riders)
            if (!o->eliminated) o->finishTime = raceClock;
        announce("Last rider standing", "Nobody left to beat", 0);
        popup("And then there was one. You win!", 1);
        finish();
    }
}

void Race::popup(const std::string& text, float intensity) {
    // The cheer plays even when commentary texts are switched off.
    if (intensity > 0 && audio) {
        float c = clamp(1 - crowdDistance() / 220, 0, 1);
        float k = (0.35f + 0.65f * c) * intensity;
        audio->noiseBurst(2.6f, 700, 1100, 0.55f * k, kBandPass);
        audio->noiseBurst(2.2f, 1300, 1800, 0.4f * k, kBandPass);
        audio->noiseBurst(1.8f, 2400, 3000, 0.25f * k, kBandPass);
        audio->noiseBurst(0.9f, 500, 900, 0.35f * k, kBandPass);
    }
    if (!settings.comms) return;
    // A text still showing gives way only to one of intensity 0.6 or more.
    if (popupTimer > 0 && intensity < 0.6f) return;
    popupText = text;
    popupTime = now;
    popupTimer = 3;
}

void Race::markRevenge(Rider* r) {
    if (r->isPlayer) return;
    bool was = r->revengeMark;
    r->revengeMark = true;
    if (!was) pushFeed("", r->name, " wants revenge");
}
