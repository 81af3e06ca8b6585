/*
 * Turns the race and menu state into the activity shown for the player. Each frame updatePresence
 * passes the globals and the wall clock to activityFor, which first brings the clock record up to
 * date and then picks start-up, race or menu texts. The result goes to the presence object, which
 * ignores it when nothing changed.
 */
#include "presence/activity_texts.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "presence/presence.h"
#include "race/menu_screen.h"
#include "race/race.h"
#include "race/race_tables.h"
#include "ui/ui_shared.h"
#include "ui/text_format.h"

namespace {
// The middle dot in UTF-8 between blanks: the chat client shows the text as it is.
const char* const kDot = " \xC2\xB7 ";

// An online race wins over a career event, and that over the plain mode name. Track and mode are
// clamped so that a bad number cannot index outside the tables.
std::string raceDetails(const Race& race) {
    std::string track = trackTable[std::clamp(race.setup.track, 0, kTrackCount - 1)].name;
    if (race.onlineRace) return "Online race" + std::string(kDot) + track;
    // Outside the event table, as with -1, the race is described by mode and track.
    if (race.careerEvent >= 0 && race.careerEvent < kCareerEventCount)
        return "Career" + std::string(kDot) + careerEvents[race.careerEvent].eventName;
    return modeNames[std::clamp(race.setup.mode, 0, kModeCount - 1)] + std::string(kDot) + track;
}

std::string raceState(const Race& race) {
    if (race.phase == kPhaseCountdown) return "On the grid";
    std::vector<Rider*> order = race.standings();
    int count = static_cast<int>(order.size());
    // The index in the standings counts from 0, the place from 1.
    int place = static_cast<int>(std::find(order.begin(), order.end(), race.player) - order.begin()) + 1;
    int mode = std::clamp(race.setup.mode, 0, kModeCount - 1);
    if (race.phase == kPhaseFinished) {
        // These two modes show no finishing place.
        if (mode == kModeTimeAttack || mode == kModeStuntArena) return "Finished";
        return "Finished " + ordinal(place) + " of " + std::to_string(count);
    }
    switch (mode) {
        case kModeRace: {
            int laps = std::max(race.setup.laps, 1);
            // lapsDone counts completed laps, so the current one is one more. The clamp holds it
            // at the last lap: 3 done of 3 gives 3, not 4.
            int lap = std::clamp(race.lapsDone + 1, 1, laps);
            return "Lap " + std::to_string(lap) + "/" + std::to_string(race.setup.laps) + kDot + ordinal(place) +
                   " of " + std::to_string(count);
        }
        case kModeLastRiderStanding:
        case kModeElimination:
            // The standings still count eliminated riders: 8 in the order with 3 out gives "5
            // riders left".
            return ordinal(place) + kDot + std::to_string(count - race.eliminatedCount) + " riders left";
        case kModeTimeAttack:
            // A bestLap of 1e8 or more stands for no lap set yet.
            if (race.bestLap >= 1e8f) return "Time attack" + std::string(kDot) + "first lap";
            return "Time attack" + std::string(kDot) + "best " + lapTimeText(race.bestLap);
        default:
            return "Stunt arena" + std::string(kDot) + std::to_string(race.player ? race.player->score : 0) +
                   " pts";
    }
}

// Screens that set no state leave it empty, so only one line is sent.
void menuTexts(int32_t screen, Activity& a) {
    switch (screen) {
        case 1: a.details = "In the garage", a.state = "Tuning a bike"; break;
        case 3: a.details = "Setting up a quick race"; break;
        case 4: a.details = "Career", a.state = "Picking an event"; break;
        case 5: a.details = "Drawing a track"; break;
        case 6: a.details = "Online", a.state = "In the lobby"; break;
        case 7: a.details = "Online", a.state = "Browsing tournaments"; break;
        default: a.details = "In the menus"; break;
    }
}
}  // namespace

// The last two digits are tested first, since 11 to 13 take "th" whatever their last digit: 111
// gives 11 and "th", while 21 gives 1 and "st".
std::string ordinal(int n) {
    int tens = n % 100, units = n % 10;
    const char* suffix = (tens == 11 || tens == 12 || tens == 13) ? "th"
                         : units == 1                             ? "st"
                         : units == 2                             ? "nd"
                         : units == 3                             ? "rd"
                                                                  : "th";
    return std::to_string(n) + suffix;
}

Activity activityFor(ActivityClock& clock, const Race& rc, int32_t screen, bool accountFormShown, uint64_t now) {
    if (!clock.started) {
        clock.started = true;
        clock.runStart = now;
    }
    bool inRace = rc.phase == kPhaseCountdown || rc.phase == kPhaseRacing || rc.phase == kPhaseFinished;
    if (inRace) {
        // Coming from start-up or the menus begins a new race time. Entered at 1000 and restarted
        // from the finish at 1300, the race keeps 1000.
        if (clock.previousPhase == kPhaseStartup || clock.previousPhase == kPhaseMenus || clock.raceStart == 0)
            clock.raceStart = now;
    } else {
        clock.raceStart = 0;
    }
    // Stored only after the test above, which needs the phase of the frame before.
    clock.previousPhase = rc.phase;

    Activity a;
    // The account form hides even a race's texts, but the clock has already been updated, so the
    // race time stays right.
    if (accountFormShown || rc.phase == kPhaseStartup) {
        a.details = "Starting up";
        a.start = clock.runStart;
    } else if (inRace) {
        a.start = clock.raceStart;
        a.details = raceDetails(rc);
        a.state = raceState(rc);
        if (rc.paused) a.state += kDot + std::string("paused");
    } else {
        a.start = clock.runStart;
        menuTexts(screen, a);
    }
    return a;
}

// The time reaches the activity only through the clock's stored starts. An unchanged state
// therefore gives equal activities frame after frame, and no new message is due.
void updatePresence() {
    static ActivityClock clock;
    auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    presence.request(activityFor(clock, race, menuScreen, accountForm.shown, static_cast<uint64_t>(now.count())));
}
