/*
 * Ends the race, with a longer close for a win, crashes riders regardless of their immunity, and
 * pays the player for a landed shove.
 */
#include <algorithm>

#include "audio/audio_engine.h"
#include "race/race.h"

void Race::finish() {
    // Later calls change nothing, so the career payout cannot run twice for one race.
    if (phase == kPhaseFinished) return;
    phase = kPhaseFinished;
    endTimer = 1.6f;
    payCareer();
    std::vector<Rider*> order = standings();
    // Being first is not enough: online races, races without an opponent and the two solo modes
    // never count as a win.
    bool victory = !onlineRace && player && !player->eliminated && setup.mode != kModeTimeAttack &&
                   setup.mode != kModeStuntArena && riders.size() >= 2 && !order.empty() && order[0] == player;
    if (victory) {
        endTimer = 5.4f;
        winTime = 0;
        bannerTitle.clear();
        if (audio) audio->playSound(kSoundWin, 1, 1, 0);
    } else {
        winTime = -1;
    }
}

bool Race::forceCrash(Rider* r, float side) {
    r->immunity = 0;
    return crash(r, side);
}

void Race::crashTest() {
    if (!player || player->crashed) return;
    player->immunity = 0;
    crash(player, 1);
}

void Race::shoveLanded(const std::string& name) {
    if (!player) return;
    player->takedowns += 1;
    // The tank is capped, so 0.8 goes to 1 and not to 1.2.
    nitro = std::min(nitro + 0.4f, 1.0f);
    announce(settings.quack ? "QUACK!" : "Takedown", name + "  /  +40% nitro", 0);
    if (audio) {
        if (settings.quack) {
            audio->toneSweep(618, 338, 0.18f, 0.36f, kToneSquare);
            audio->toneSweep(790, 444, 0.21f, 0.21f, kToneTriangle);
        } else {
            audio->toneSweep(120, 71, 0.21f, 0.36f, kToneSine);
        }
    }
    pushFeed("Clean shove ", name, "");
    rumble(0.3f, 0.5f);
}
