// The player's shove: the target search (the HUD asks it too), the start of the swing and
// its hit test once the arm has swung out. Offline the hit lands at once; online it only
// goes to the server through the shove hook.
#include <cmath>
#include <cstdio>

#include "app/random.h"
#include "audio/audio_engine.h"
#include "race/race.h"

namespace {
// Each text takes exactly one %s, the target's name. The pick in resolveShove masks with 3, so it
// relies on there being four.
const char* const shoveTemplates[4] = {
    "%s is down! What a hit!",
    "%s has left the saddle!",
    "%s never saw that coming!",
    "Takedown! Send %s back to the pits!",
};

float signOf(float x) { return x > 0 ? 1.0f : (x < 0 ? -1.0f : 0.0f); }
}  // namespace

Rider* Race::findShoveTarget(int side) const {
    if (!player) return nullptr;
    Rider* best = nullptr;
    float bestScore = 0;
    for (Rider* o : riders) {
        if (o == player || o->crashed || o->immunity > 0 || o->eliminated) continue;
        float ds = o->s - player->s;
        float dd = o->d - player->d;
        float ad = std::fabs(dd);
        if (!(std::fabs(ds) < 3.4f && ad > 0.4f && ad < 3.7f)) continue;
        if (side != 0 && signOf(dd) != static_cast<float>(side)) continue;
        float score = 0.5f * ad + std::fabs(ds);
        if (!best || score < bestScore) {
            best = o;
            bestScore = score;
        }
    }
    return best;
}

// The swing starts and costs its cooldown even without a target. With side 0 the arm goes towards
// the target, or to +1 if there is none.
void Race::startShove(int side) {
    if (phase != kPhaseRacing || paused || !player) return;
    if (player->crashed || player->airborne || player->eliminated || shoveCooldown > 0) return;
    Rider* target = findShoveTarget(side);
    if (side != 0)
        shoveSide = static_cast<float>(side);
    else
        shoveSide = target ? signOf(target->d - player->d) : 1.0f;
    shoveCooldown = 0.65f;
    shoveActive = true;
    shoveTime = 0;
    shoveTarget = target;
    shoveResolved = false;
    if (audio) audio->playSound(kSoundShoveSwing, 1, 1, 0.1f);
}

void Race::resolveShove() {
    // Set before the checks, so a miss uses up the swing as well.
    shoveResolved = true;
    Rider* t = shoveTarget;
    if (!t || !player || t->crashed || t->immunity > 0) return;
    float ds = t->s - player->s;
    float dd = t->d - player->d;
    // These limits are wider than the search's 3.4 and 3.7, so a target that drifted slightly is
    // still hit, but not one that changed sides.
    if (std::fabs(ds) > 4.2f || std::fabs(dd) > 4.3f || signOf(dd) != shoveSide) return;
    if (audio) audio->playSound(kSoundShoveHit, 1, 1, 0.08f);
    rumble(0.35f, 0.15f);

    if (onlineRace) {
        // The server decides; nothing changes here until it answers.
        if (onShove) onShove(t, static_cast<int>(shoveSide));
        return;
    }

    // Read before the crash, so it shows the mark as it stood when the hit landed.
    bool grudge = t->revengeMark;
    // A refused crash earns no takedown, nitro or score.
    if (!crash(t, shoveSide)) return;
    player->takedowns += 1;
    nitro = std::min(nitro + 0.4f, 1.0f);
    announce(settings.quack ? "QUACK!" : "Takedown", t->name + "  /  +40% nitro", 0);
    if (audio) {
        if (settings.quack) {
            audio->playSound(kSoundQuack, 1, 1, 0.08f);
            audio->playSound(kSoundTakedown, 0.5f, 1, 0.04f);
        } else {
            audio->playSound(kSoundTakedown, 1, 1, 0.04f);
        }
    }
    pushFeed("Clean shove ", t->name, "");
    if (settings.slowmo) {
        slowMoTimer = 0.29f;
        dramaTimer = 0.46f;
    }
    rumble(0.49f, 0.53f);
    if (grudge) {
        player->score += 500;
        showScoreLine("Grudge match won", 500);
    }
    char text[96];
    std::snprintf(text, sizeof text, shoveTemplates[gameRng()() & 3u], t->name.c_str());
    popup(text, 0.9f);
    markRevenge(t);
}
