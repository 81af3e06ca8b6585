// The career: the eight events in order with their lock, prize and best result, the details
// of the selected one (its goal, its prize and the bike the rider will race), and its start.
// An event opens once the goal of the event before it has been met; the race end pays the
// prize and records the result that this screen reads.
#include <algorithm>
#include <cstdio>
#include <string>

#include "app/input.h"
#include "gfx/gfx.h"
#include "platform/virtual_keys.h"
#include "race/race.h"
#include "race/race_tables.h"
#include "ui/race_readouts.h"
#include "ui/screens.h"
#include "ui/text_format.h"
#include "ui/ui_shared.h"
#include "ui/ui_state.h"
#include "ui/widget_draw.h"
#include "ui/widgets.h"

namespace {
constexpr uint32_t kGold = 0xFFC653, kGreen = 0x7DFF9A, kBad = 0xFF6070, kLocked = 0x777777, kSelected = 0xFF4E38;
const std::string kSeparator = "  \x7f  ";

// A result above 0 means the goal was met. The first event has none before it and is open from the
// start; the test order also avoids reading ev[-1].
bool eventOpen(const Settings& s, int i) { return i == 0 || s.ev[i - 1] > 0; }

std::string eventLine(const CareerEvent& e) {
    // The leading std::string makes the whole chain string concatenation, and the clamp keeps a
    // bad time of day inside the name table.
    std::string line = std::string(modeName(e.mode)) + kSeparator + trackName(e.track) + kSeparator +
                       timeOfDayNames[std::clamp(e.timeOfDay, 0, kTimeOfDayCount - 1)];
    if (e.weather) line += kSeparator + "Blizzard";
    return line;
}

void eventRow(int i, float x0, float u) {
    const Settings& s = race.settings;
    const CareerEvent& e = careerEvents[i];
    bool open = eventOpen(s, i);
    // Rows are 72 apart and 64 high: the eighth starts at 654 and ends at 718, just clear of the
    // details at 736.
    float y = (150 + 72 * float(i)) * u, bx = x0 + 30 * u, bw = 1240 * u, bh = 64 * u;
    bool hovered = mouseIn(bx, y, bw, bh);
    // Locked rows can be selected too, so their goal and prize can be read; startSelectedEvent
    // does the refusing.
    if (hovered && input.clicked) ui.careerSelected = i;
    bool selected = ui.careerSelected == i;
    uiRect(bx, y, bw, bh, selected ? rgba(kSelected, 0.45f) : rgba(0xFFFFFF, hovered ? 0.08f : 0.03f));
    uiText(x0 + 50 * u, y + 8 * u, 28 * u, rgba(open ? 0xFFFFFF : kLocked, 1),
           std::to_string(i + 1) + "   " + e.eventName, 0, 0);
    uiText(x0 + 92 * u, y + 38 * u, 24 * u, rgba(kPaper, open ? 0.7f : 0.35f), eventLine(e), 0, 0);
    std::string status;
    uint32_t colour;
    int best = s.ev[i];
    if (!open) {
        status = "LOCKED";
        colour = kLocked;
    } else if (best <= 0) {
        status = moneyText(e.prize);
        colour = kGold;
    } else {
        // These two modes have no finishing place to show, so a met goal reads DONE; in the others
        // the stored result is a place and gets its suffix.
        bool oneShot = e.mode == kModeTimeAttack || e.mode == kModeStuntArena;
        status = oneShot ? "DONE" : "BEST " + std::to_string(best) + placeSuffix(best);
        colour = kGreen;
    }
    uiText(x0 + 1240 * u, y + 20 * u, 28 * u, rgba(colour, 1), status, 2, 0);
}

std::string bikeLine(const Settings& s, const BikeSpec& bike, bool& owned) {
    // The same clamped index serves the ownership bit and the upgrade table, so both stay in
    // range.
    int b = std::clamp(s.bike, 0, kBikeCount - 1);
    // One bit per bike: with owned = 5, bikes 0 and 2 are owned, since 5 >> 2 is 1, and bike 1 is
    // not, since 5 >> 1 is 2 and its lowest bit is 0.
    owned = (s.owned >> b) & 1u;
    if (!owned)
        return std::string("You don't own the ") + bike.bikeName + ". Buy it in the garage, or pick a bike you own.";
    char line[160];
    std::snprintf(line, sizeof line, "Riding the %s  \x7f  Engine %d  Turbo %d  Chassis %d", bike.bikeName,
                  s.upg[b][0], s.upg[b][1], s.upg[b][2]);
    return line;
}

// Indexes careerEvents with the selection directly and relies on screenCareer having clamped it
// earlier in the frame.
void details(float x0, float u) {
    const Settings& s = race.settings;
    const CareerEvent& e = careerEvents[ui.careerSelected];
    float x = x0 + 50 * u, y = 736 * u;
    uiText(x, y, 28 * u, rgba(kGold, 1), e.eventText, 0, 0);
    uiText(x, y + 40 * u, 24 * u, rgba(kPaper, 0.8f),
           eventGoalText(e) + "      Prize " + moneyText(e.prize) + " plus score and takedown bonuses", 0, 0);
    bool owned = false;
    std::string line = bikeLine(s, bikes[std::clamp(s.bike, 0, kBikeCount - 1)], owned);
    uiText(x, y + 76 * u, 24 * u, rgba(owned ? kGreen : kBad, 1), line, 0, 0);
    if (!eventOpen(s, ui.careerSelected))
        uiText(x, y + 110 * u, 24 * u, rgba(kBad, 1), "Locked: meet the goal of the event before it to unlock this one.",
               0, 0);
}

// START and Enter work whatever is selected, so the lock and the bike are checked here. A locked
// event is refused silently, as the details already say why; a bike that is not owned raises a
// toast.
void startSelectedEvent() {
    const Settings& s = race.settings;
    int i = ui.careerSelected;
    if (!eventOpen(s, i)) return;
    if (!((s.owned >> std::clamp(s.bike, 0, kBikeCount - 1)) & 1u)) {
        setToast("Buy this bike in the garage first");
        return;
    }
    startCareerEvent(i);
}
}  // namespace

void screenCareer() {
    Gfx* g = uiGfx();
    if (!g) return;
    float u = uiUnit(), W = float(g->clientW), H = float(g->clientH);
    float x0 = (W - 1300 * u) / 2;
    // Comes before anything that uses the selection as an index, namely the details and the start.
    ui.careerSelected = std::clamp(ui.careerSelected, 0, kCareerEventCount - 1);
    uiRect(0, 0, W, H, rgba(0x000000, 0.5f));
    panel(x0, 40 * u, 1300 * u, 1000 * u, 0.92f);
    uiText(x0 + 40 * u, 60 * u, 56 * u, rgba(0xFFFFFF, 1), "CAREER", 0, -0.2f);
    uiText(x0 + 1260 * u, 74 * u, 56 * u, rgba(kGold, 1), moneyText(race.settings.money), 2, 0);
    for (int i = 0; i < kCareerEventCount; ++i) eventRow(i, x0, u);

    // The selection stops at both ends instead of wrapping. Keys are read after the rows and
    // before the details, so the details change in this frame and the row highlight in the next.
    if (input.pressed[kKeyDown] || input.pressed[letterKey('S')])
        ui.careerSelected = std::min(ui.careerSelected + 1, 7);
    if (input.pressed[kKeyUp] || input.pressed[letterKey('W')]) ui.careerSelected = std::max(ui.careerSelected - 1, 0);
    details(x0, u);

    if (button(x0 + 40 * u, 960 * u, 300 * u, 60 * u, "START", true, false) || input.pressed[kKeyEnter]) {
        startSelectedEvent();
        // Tells a start from a refusal. After a start the rest is skipped, so the buttons below
        // cannot replace the racing screen in the same frame; after a refusal the screen carries
        // on.
        if (menuScreen == kMenuRacing) return;
    }
    if (button(x0 + 360 * u, 960 * u, 240 * u, 60 * u, "GARAGE", false, false)) menuScreen = kMenuGarage;
    if (button(x0 + 620 * u, 960 * u, 200 * u, 60 * u, "BACK", false, false) || input.pressed[kKeyEscape])
        menuScreen = kMenuMain;
}
