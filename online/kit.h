// The JSON form of the rider kit (app/kit.h), the kit array
// [bike,"paint","accent","wheel","suit","helmet",finish]: sent in every progress upload, read
// from the garage members and the race grid the service sends.
#pragma once
#include <cstdint>
#include <string>

#include "app/json.h"
#include "app/kit.h"

struct Settings;

// Never fails: anything but an array of exactly seven elements gives the default kit.
Kit parseKit(const JVal& v);
// A colour text as strtoul reads base 16 (blanks, an optional 0x, up to the first non-digit;
// too large gives 0xFFFFFFFF); no text gives 0.
uint32_t hexColour(const JVal& v);
// The kit array of a settings record, and of the live one.
std::string kitJson(const Settings& s);
std::string kitJson();
