// The quick race's seven option rows, built from the settings record that their handlers
// write: Mode, Track, Time of day and Weather and Item boxes into the quick-race set-up, Laps
// and Rivals into the record's own laps and rivals (which the race start puts into the set-up
// it starts with).
#pragma once
#include <vector>

#include "app/settings.h"
#include "ui/option_rows.h"

// customTrackValid: the Track row offers "Custom Track" only for a layout that may be raced.
std::vector<OptionRow> quickRaceRows(Settings& s, bool customTrackValid);
