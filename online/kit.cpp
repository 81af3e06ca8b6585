/*
 * Converts the rider kit between its JSON array and the game's records. parseKit reads the table
 * indexes through tableIndex and the colours through hexColour, each of which turns unusable input
 * into 0; kitJson writes the same seven places in the same order.
 */
#include "online/kit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/settings.h"
#include "race/race.h"

namespace {
int32_t tableIndex(const JVal& v) {
    // NaN is caught first because clamp would let it through and its cast to an integer is
    // undefined. Otherwise 3.9 gives 3, -2 gives 0 and 9 gives 4.
    if (v.type != JNumber || std::isnan(v.number)) return 0;
    return static_cast<int32_t>(std::trunc(std::clamp(v.number, 0.0, 4.0)));
}
}  // namespace

uint32_t hexColour(const JVal& v) {
    if (v.type != JString) return 0;
    // A 32-bit strtoul: a minus sign negates a value that fits, anything larger saturates.
    const char* p = v.text.c_str();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    // strtoull would itself skip blanks and accept a second sign, so "--5" has to be stopped here.
    if (*p == '-' || *p == '+' || *p == ' ' || (*p >= '\t' && *p <= '\r')) return 0;  // nothing after the sign
    unsigned long long n = std::strtoull(p, nullptr, 16);
    // Tested before negating: "-1" gives 0xFFFFFFFF by wrapping, while "-1FFFFFFFF" gives it by
    // saturating.
    if (n > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    uint32_t value = static_cast<uint32_t>(n);
    return negative ? 0u - value : value;
}

Kit parseKit(const JVal& v) {
    Kit k;
    if (v.type != JArray || v.items.size() != 7) return k;
    k.bike = tableIndex(v.at(0));
    k.paint = hexColour(v.at(1));
    k.accent = hexColour(v.at(2));
    k.wheel = hexColour(v.at(3));
    k.suit = hexColour(v.at(4));
    k.helmet = hexColour(v.at(5));
    k.finish = tableIndex(v.at(6));
    return k;
}

std::string kitJson(const Settings& s) {
    char text[128];
    // The mask keeps each colour to the six digits %06x pads to, so 0xFF is written as "0000ff".
    auto c = [](uint32_t rgb) { return static_cast<unsigned>(rgb & 0xFFFFFF); };
    std::snprintf(text, sizeof text, "[%d,\"%06x\",\"%06x\",\"%06x\",\"%06x\",\"%06x\",%d]", int(s.bike), c(s.paint),
                  c(s.accent), c(s.wheel), c(s.suit), c(s.helmet), int(s.finish));
    return text;
}

std::string kitJson() { return kitJson(race.settings); }
