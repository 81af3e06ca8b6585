// The settings screen's parts that can be looked at on their own: the option rows of each tab
// (built afresh every frame from the settings record they write), the help text of a row, the
// region texts with their measured pings, the staggered entry ease, and the key table of the
// CONTROLS tab. The screen itself is screenSettings (screens.h).
#pragma once
#include <string>
#include <vector>

#include "app/settings.h"
#include "ui/option_rows.h"

// Tab ids in the order the left column shows them.
inline constexpr int kSettingsTabCount = 6;
extern const int32_t settingsTabOrder[kSettingsTabCount];

// The rows of tab (0 GRAPHICS, 1 GAMEPLAY, 2 AUDIO, 3 DISPLAY, 4 EFFECTS); none for CONTROLS.
// Every handler writes s; the ten graphics rows that change the look also set preset 5
// (Custom).
std::vector<OptionRow> settingsRows(int32_t tab, Settings& s);
// The help text of a row label, found by exact comparison; null for any other text.
const char* settingsHelp(const char* label);
// "  38 ms" for a region measured at 38 ms; empty while it has no ping.
std::string regionPingText(int region);
// The "Online region" options: "Automatic" (naming the region it would use, when one is
// known) and the nine regions, each with its ping.
std::vector<std::string> regionOptions();
// 1 - (1 - x)^3 with x = clamp((t - 0.035 i) / 0.35, 0, 1): element i of a staggered list.
float rowEase(float t, int i);

// The CONTROLS tab's table of the 15 actions and their two keys: click a cell, press the new
// key (Esc cancels, Backspace or Delete clears); a key used elsewhere moves over, with a toast.
// x and w: the row panel's left edge and width; y: its top minus 60u.
void controlsTable(float x, float y, float w);
