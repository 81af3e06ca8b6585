// The quick race: every option of a free race as a list of rows, what the chosen mode and
// track are, and the start. Every choice is stored in the live settings at once and saved, so
// the screen opens as it was left, also after a restart.
#include "ui/quick_race_screen.h"

#include <algorithm>
#include <string>

#include "app/input.h"
#include "gfx/gfx.h"
#include "platform/virtual_keys.h"
#include "race/race.h"
#include "race/race_tables.h"
#include "race/track_validate.h"
#include "ui/screens.h"
#include "ui/settings_commit.h"
#include "ui/text_format.h"
#include "ui/ui_shared.h"
#include "ui/widget_draw.h"
#include "ui/widgets.h"

namespace {
constexpr uint32_t kGold = 0xFFC653, kGreen = 0x7DFF9A;

std::vector<std::string> names(const char* const* table, int n) { return std::vector<std::string>(table, table + n); }

std::vector<std::string> counting(int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) out.push_back(std::to_string(i));
    return out;
}

// The side block under the rows: the mode and the track, the record here, the editor's hint.
void sideBlock(float x, float u, bool customValid) {
    const Settings& s = race.settings;
    int32_t mode = std::clamp(s.quick.mode, 0, kModeCount - 1);
    int32_t trackId = s.quick.track == kTrackCustom ? kTrackCustom : kTrackFrostbite;
    float y = 650 * u;
    uiText(x, y, 28 * u, rgba(kGold, 1), modeNames[mode], 0, 0);
    uiText(x, y + 38 * u, 24 * u, rgba(kPaper, 0.8f), modeTexts[mode], 0, 0);
    uiText(x, y + 92 * u, 28 * u, rgba(kGold, 1), trackTable[trackId].name, 0, 0);
    uiText(x, y + 130 * u, 24 * u, rgba(kPaper, 0.8f), trackTable[trackId].text, 0, 0);
    if (mode == kModeTimeAttack) {
        float best = s.lap[trackId];
        uiText(x, y + 180 * u, 24 * u, rgba(kGreen, 1), "Best lap here: " + lapTimeText(best > 0 ? best : 1e9f), 0, 0);
    } else if (mode == kModeStuntArena) {
        uiText(x, y + 180 * u, 24 * u, rgba(kGreen, 1), "Best score here: " + std::to_string(s.stunt[trackId]), 0, 0);
    }
    if (!customValid)
        uiText(x, y + 216 * u, 24 * u, rgba(kPaper, 0.5f), "Draw a layout in the track editor to race it here.", 0, 0);
}

void startQuickRace() {
    saveLiveSettings();
    const Settings& s = race.settings;
    RaceSetup setup = s.quick;
    setup.laps = s.laps;
    setup.rivals = s.rivals;
    startRace(setup, -1);
}
}  // namespace

std::vector<OptionRow> quickRaceRows(Settings& s, bool customTrackValid) {
    RaceSetup* q = &s.quick;
    Settings* rec = &s;
    bool laps = q->mode != kModeElimination && q->mode != kModeStuntArena;
    bool rivals = q->mode != kModeTimeAttack && q->mode != kModeStuntArena;
    std::vector<std::string> tracks = {trackTable[kTrackFrostbite].name};
    if (customTrackValid) tracks.push_back(trackTable[kTrackCustom].name);
    std::vector<OptionRow> rows;
    rows.push_back({"Mode", names(modeNames, kModeCount), q->mode, [q](int i) { q->mode = i; }, true});
    rows.push_back({"Track", tracks, q->track == kTrackCustom ? 1 : 0,
                    [q](int i) { q->track = i != 0 ? kTrackCustom : kTrackFrostbite; }, true});
    rows.push_back({"Time of day", names(timeOfDayNames, kTimeOfDayCount), q->timeOfDay,
                    [q](int i) { q->timeOfDay = i; }, true});
    rows.push_back({"Weather", {"Light snow", "Blizzard"}, q->weather ? 1 : 0, [q](int i) { q->weather = i != 0; }, true});
    rows.push_back({"Laps", counting(5), s.laps - 1, [rec](int i) { rec->laps = i + 1; }, laps});
    rows.push_back({"Rivals", counting(kRivalCount), std::max(s.rivals - 1, 0), [rec](int i) { rec->rivals = i + 1; },
                    rivals});
    rows.push_back({"Item boxes", {"Off", "On"}, q->items ? 1 : 0, [q](int i) { q->items = i != 0; }, true});
    return rows;
}

void screenQuick() {
    Gfx* g = uiGfx();
    if (!g) return;
    float u = uiUnit(), W = float(g->clientW), H = float(g->clientH);
    float x0 = (W - 1000 * u) / 2;
    uiRect(0, 0, W, H, rgba(0x000000, 0.45f));
    panel(x0, 50 * u, 1000 * u, 960 * u, 0.9f);
    uiText(x0 + 40 * u, 74 * u, 56 * u, rgba(0xFFFFFF, 1), "QUICK RACE", 0, -0.2f);

    std::string message;
    bool customValid = validateTrack(message);
    Settings& s = race.settings;
    // Neon City is laid out as the Frostbite Circuit and no row offers it; a custom track that
    // may not be raced reads as the Frostbite Circuit too.
    if (s.quick.track == kTrackNeonCity || (s.quick.track == kTrackCustom && !customValid))
        s.quick.track = kTrackFrostbite;
    std::vector<OptionRow> rows = quickRaceRows(s, customValid);
    if (optionRows(rows, x0, 170 * u, 1000 * u, 64, -1e9f, 1e9f, 10)) saveLiveSettings();
    sideBlock(x0 + 60 * u, u, customValid);

    if (button(x0 + 40 * u, 930 * u, 300 * u, 60 * u, "START", true, false) || input.pressed[kKeyEnter]) {
        startQuickRace();
        return;
    }
    if (button(x0 + 360 * u, 930 * u, 220 * u, 60 * u, "BACK", false, false) || input.pressed[kKeyEscape])
        menuScreen = kMenuMain;
}
