/*
 * Holds one process-wide text that either setter replaces whole and that hasOption and argInt
 * search from its start. Until a setter has run the text is empty, so options read as absent. The
 * environment readers are independent of it and look the variable up on each call.
 */
#include "app/command_line.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "app/math.h"

namespace {
std::string& storage() {
    static std::string text;
    return text;
}
}  // namespace

void setCommandLine(int argc, char** argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) text += ' ';
        text += argv[i];
    }
    storage() = std::move(text);
}

void setCommandLineText(std::string text) { storage() = std::move(text); }

const std::string& commandLine() { return storage(); }

bool hasOption(const char* option) { return storage().find(option) != std::string::npos; }

int argInt(const char* option, int def) {
    const std::string& text = storage();
    // The first occurrence wins, even inside a longer word, so a later repeat of the option has no
    // effect.
    size_t pos = text.find(option);
    if (pos == std::string::npos) return def;
    const char* p = text.c_str() + pos + std::char_traits<char>::length(option);
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // Growth stops once value exceeds INT_MAX, so it peaks at 21474836479 and cannot overflow;
        // remaining digits are skipped and the result saturates below.
        if (value < static_cast<long long>(INT_MAX) + 1) value = value * 10 + (*p - '0');
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

int envInt(const char* name, int def) {
    // envFloat never returns a parsed NaN, so NaN here means fallback, and def is returned without
    // rounding through float.
    float f = envFloat(name, std::numeric_limits<float>::quiet_NaN());
    return std::isnan(f) ? def : truncToInt(f);
}

float envFloat(const char* name, float def) {
    const char* text = std::getenv(name);
    if (!text) return def;
    char* end = nullptr;
    double v = std::strtod(text, &end);
    // Only text with no leading number fails here; "12abc" gives 12.
    if (end == text) return def;
    float f = toSingle(v);
    if (!std::isfinite(f)) return def;
    return f;
}
