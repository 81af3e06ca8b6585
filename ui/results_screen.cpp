// The table over a finished offline race: the outcome, the mode (with the track's record),
// every rider's place, time, points and takedowns, the career goal and prize, and the ways
// on: race again, watch the replay, or back to the career or the main menu.
#include <algorithm>
#include <string>
#include <vector>

#include "app/input.h"
#include "platform/virtual_keys.h"
#include "gfx/gfx.h"
#include "race/race.h"
#include "race/race_tables.h"
#include "ui/race_readouts.h"
#include "ui/screens.h"
#include "ui/text_format.h"
#include "ui/ui_shared.h"
#include "ui/widget_draw.h"
#include "ui/widgets.h"

namespace {
constexpr uint32_t kGold = 0xFFC653;

struct Outcome {
    std::string title;
    uint32_t colour;
};

// Time Attack and Stunt Arena are settled first, by lap or score instead of place. First place
// wins before elimination is looked at, and an eliminated player is still told the place. p is not
// checked here, so race.player must be set, as screenResults makes sure.
Outcome outcome(int place) {
    const Rider* p = race.player;
    if (race.setup.mode == kModeTimeAttack) return {"BEST LAP " + lapTimeText(race.bestLap), kGold};
    if (race.setup.mode == kModeStuntArena) return {"SCORE " + std::to_string(p->score), kGold};
    if (place == 1) return {"YOU WIN", kGold};
    std::string at = std::to_string(place) + placeSuffix(place);
    if (p->eliminated) return {"ELIMINATED  \x7f  " + at, 0xFFFFFF};
    return {"FINISHED " + at, 0xFFFFFF};
}

std::string modeLine() {
    int32_t track = std::clamp(race.setup.track, 0, 2);
    std::string line = modeName(race.setup.mode);
    if (race.setup.mode == kModeStuntArena)
        line += "  \x7f  best here " + std::to_string(race.settings.stunt[track]);
    if (race.setup.mode == kModeTimeAttack) {
        float record = race.settings.lap[track];
        // A record of 0 counts as no lap stored, so lapTimeText gets 1e9 instead of a zero time
        // that would pass for a lap.
        line += "  \x7f  record " + lapTimeText(record > 0 ? record : 1e9f);
    }
    return line;
}

std::string finishText(const Rider& r) {
    // Elimination is tested first, so a rider knocked out reads "Out" whatever finishTime holds;
    // otherwise a rider without a time above 0 is still racing.
    if (r.eliminated) return "Out";
    return r.finishTime > 0 ? lapTimeText(r.finishTime) : "Racing";
}

void toMenus() {
    // The reset comes before the phase is set, and careerEvent is read after both, so the choice
    // of menu depends on what reset leaves in it.
    race.reset();
    race.phase = kPhaseMenus;
    menuScreen = race.careerEvent >= 0 ? kMenuCareer : kMenuMain;
}
}  // namespace

void screenResults() {
    Gfx* g = uiGfx();
    if (!g || !race.player) return;
    float u = uiUnit(), W = float(g->clientW), H = float(g->clientH);
    std::vector<Rider*> order = race.standings();
    float n = float(order.size());
    int place = playerPlace();

    uiQuad(0, 0, W, 0, W, H, 0, H, rgba(0x000000, 0.45f));
    float left = (W - 900 * u) / 2, top = 90 * u;
    // 130 units of heading, 56 a rider and 170 for the goal line and buttons: eight riders make
    // 748.
    panel(left, top, 900 * u, (56 * n + 300) * u, 0.9f);
    Outcome o = outcome(place);
    uiText(left + 40 * u, top + 24 * u, 56 * u, rgba(o.colour, 1), o.title, 0, -0.2f);
    uiText(left + 44 * u, top + 88 * u, 24 * u, rgba(kPaper, 0.7f), modeLine(), 0, 0);

    for (size_t i = 0; i < order.size(); ++i) {
        const Rider& r = *order[i];
        float y = top + 130 * u + 56 * u * float(i);
        // The standings hold pointers to the riders themselves, so the address tells the player's
        // row; the bar is drawn first to lie under the text.
        if (&r == race.player) uiRect(left + 30 * u, y - 6 * u, 840 * u, 50 * u, rgba(0xFF4E38, 0.35f));
        Vec4 paper = rgba(kPaper, 1);
        uiText(left + 50 * u, y, 28 * u, paper, std::to_string(i + 1), 0, 0);
        uiRect(left + 100 * u, y + 10 * u, 16 * u, 16 * u, rgba(uint32_t(r.paint), 1));
        uiText(left + 130 * u, y, 28 * u, paper, r.name, 0, 0);
        uiText(left + 440 * u, y, 28 * u, paper, finishText(r), 2, 0);
        uiText(left + 680 * u, y, 28 * u, rgba(kGold, 1), std::to_string(r.score) + " pts", 2, 0);
        uiText(left + 850 * u, y, 28 * u, paper, std::to_string(r.takedowns) + " KO", 2, 0);
    }

    float y = top + 130 * u + 56 * u * n;
    // The upper bound guards the careerEvents lookup; a race outside the career has a negative
    // event and shows no goal line.
    if (race.careerEvent >= 0 && race.careerEvent < kCareerEventCount) {
        bool met = race.careerSuccess;
        std::string goal = std::string(met ? "Goal met  " : "Goal missed  ") + "\x7f  " +
                           eventGoalText(careerEvents[race.careerEvent]);
        uiText(left + 50 * u, y + 6 * u, 28 * u, rgba(met ? 0x7DFF9A : 0xFF6070, 1), goal, 0, 0);
        uiText(left + 850 * u, y + 6 * u, 28 * u, rgba(kGold, 1), "+" + moneyText(race.careerPrize), 2, 0);
    }

    float by = y + 60 * u;
    // button() stands before the || so that it runs in frames where the key is pressed too. A
    // press does not return, so the remaining buttons are still handled in that frame.
    if (button(left + 40 * u, by, 270 * u, 60 * u, "RACE AGAIN", true, false) || input.pressed[kKeyEnter]) {
        race.startCountdown();
        menuScreen = kMenuRacing;
    }
    if (button(left + 330 * u, by, 270 * u, 60 * u, "WATCH REPLAY", false, false) ||
        input.pressed[static_cast<int>('V')])
        race.startReplay();  // needs 30 stored frames, else nothing
    if (button(left + 620 * u, by, 240 * u, 60 * u, race.careerEvent >= 0 ? "CAREER" : "MENU", false, false) ||
        input.pressed[kKeyEscape])
        toMenus();
}
