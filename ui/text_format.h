// The one shared formatting of money, lap times, clock times, dates and durations, and the
// word wrapping of running text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/math.h"

struct CareerEvent;

// "m:ss.hh", hundredths cut. A lap or race time of 1e8 s or more is no time at all ("-"),
// and so is a negative one or NaN.
std::string lapTimeText(float seconds);
std::string moneyText(int32_t amount);
// Times in ms since 1970 UTC, shown in the machine's local time.
std::string clockText(double ms);
std::string dateText(double ms);
double dayStart(double ms);
double dayAfter(double ms, int32_t days);
std::string durationText(double ms);
std::string upperCase(const std::string& text);
// "th", "st", "nd", "rd", "th" for places 0 to 4; "th" for every other place.
const char* placeSuffix(int place);
// What a career event asks of the player: a score in Stunt Arena, a lap time in Time Attack,
// else "Win", "Top 2" or "Podium (top 3)" (a goal below 1 counts as 1, above 3 as 3).
std::string eventGoalText(const CareerEvent& e);
// Greedy wrapping at any white space; a word wider than the width stands alone.
std::vector<std::string> wrapLines(const std::string& text, float size, float maxWidth);
// Wraps at spaces and draws as it goes; returns lines x spacing x size.
float paragraph(float x, float y, float maxWidth, float size, const Vec4& col, const std::string& text,
                float spacing);
