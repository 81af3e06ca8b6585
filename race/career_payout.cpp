/*
 * Settles the player's result: the place comes from the standings, the goal is judged by the
 * event's mode, and the payout goes to the saved money. Each call pays again, so it must run once
 * per race.
 */
#include <algorithm>

#include "race/race.h"
#include "race/race_tables.h"

void Race::payCareer() {
    if (!player) return;
    std::vector<Rider*> order = standings();
    int place = 1;
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == player) place = static_cast<int>(i) + 1;
    int t = std::clamp(setup.track, 0, 2);
    if (setup.mode == kModeStuntArena && player->score > settings.stunt[t]) {
        settings.stunt[t] = player->score;
        settingsDirty = true;
    }
    if (setup.mode == kModeTimeAttack) settingsDirty = true;
    if (careerEvent < 0 || careerEvent >= kCareerEventCount) return;
    const CareerEvent& ev = careerEvents[careerEvent];
    bool success;
    double factor;  // double: 1500 x 0.65 must give 975, not 974.99994
    if (ev.mode == kModeTimeAttack) {
        success = bestLap <= static_cast<float>(ev.goal);
        factor = success ? 1.0 : 0.2;
    } else if (ev.mode == kModeStuntArena) {
        success = player->score >= ev.goal;
        factor = success ? 1.0 : 0.2;
    } else {
        success = player->finishTime > 0 && place <= ev.goal;
        factor = place == 1 ? 1.0 : place == 2 ? 0.65 : place == 3 ? 0.45 : 0.15;
    }
    // Dividing and multiplying by 10 rounds down to tens: 975 for second place, 61 from a score of
    // 1234 and 240 for two takedowns make 1276, paid as 1270.
    int payout = (static_cast<int>(ev.prize * factor) + player->score / 20 +
                  player->takedowns * 120) / 10 * 10;
    careerSuccess = success;
    settings.money += payout;
    careerPrize = payout;
    if (success) {
        int r = (ev.mode == kModeTimeAttack || ev.mode == kModeStuntArena) ? 1 : place;
        int& best = settings.ev[careerEvent];
        // Zero means no result yet; otherwise the lower place is kept.
        if (best == 0 || best > r) best = r;
    }
    settingsDirty = true;
}
