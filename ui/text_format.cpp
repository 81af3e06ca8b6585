/*
 * Turns numbers, times and career goals into short display texts, and breaks longer text into
 * lines that fit a width. The calendar functions take milliseconds since the epoch and share one
 * conversion to local time, which cuts them to whole seconds; stepping by days ends in the
 * day-start function, so both give a local midnight. The two wrapping functions use the same
 * greedy rule on measured widths, one returning the lines and the other drawing them as it goes.
 * Nothing is remembered between calls.
 */
#include "ui/text_format.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <sstream>

#include "race/race_types.h"
#include "ui/widget_draw.h"

namespace {
// Starts on Sunday because tm_wday counts from Sunday as 0; tm_mon likewise counts January as 0.
const char* const kWeekdays[7] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};
const char* const kMonths[12] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                 "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

// Whole seconds (towards zero) in local calendar time; a time out of range gives the epoch.
std::tm localOf(double ms) {
    double s = std::trunc(ms / 1000.0);
    // The range is tested before the cast, because converting NaN or an oversized double to an
    // integer is undefined.
    std::time_t t = std::isfinite(s) && std::fabs(s) < 1e15 ? std::time_t(s) : 0;
    std::tm tm{};
    if (!localtime_r(&t, &tm)) {
        t = 0;
        localtime_r(&t, &tm);
    }
    return tm;
}
}  // namespace

std::string lapTimeText(float seconds) {
    // Written so that NaN fails it too and gives "-".
    if (!(seconds >= 0 && seconds < 1e8f)) return "-";
    // Below 2^24 hundredths (46 hours) the float product is whole to the hundredth and keeps
    // a decimal time's reading (62.1 s shows 1:02.10); above, it would round away seconds, so
    // the exact product counts there. Up to 1e10 hundredths: 64 bits.
    const float product = seconds * 100;
    const int64_t c = product < 16777216.0f ? int64_t(product) : int64_t(double(seconds) * 100);
    // For 62.1 s, c is 6210: 1 minute, 62 - 60 = 2 seconds and 10 hundredths.
    const int64_t minutes = c / 6000, secs = c / 100 - minutes * 60, hundredths = c % 100;
    char buf[64];  // room for any three 64-bit numbers; a time under 1e8 s takes 13
    std::snprintf(buf, sizeof buf, "%lld:%02lld.%02lld", static_cast<long long>(minutes), static_cast<long long>(secs),
                  static_cast<long long>(hundredths));
    return buf;
}

std::string moneyText(int32_t amount) {
    std::string d = std::to_string(amount);
    std::string out = "$";
    // A minus sign is not a digit: group only the digits after it.
    size_t start = (!d.empty() && d[0] == '-') ? 1 : 0;
    out += d.substr(0, start);
    size_t n = d.size() - start;
    for (size_t j = 0; j < n; ++j) {
        // A comma goes where a multiple of three digits remains. 1234567 gets one with six and
        // with three left, "$1,234,567"; -1234 becomes "$-1,234".
        if (j > 0 && (n - j) % 3 == 0) out += ',';
        out += d[start + j];
    }
    return out;
}

std::string clockText(double ms) {
    std::tm tm = localOf(ms);
    // Hours 0 and 12 both leave 0 and are shown as 12: 00:05 is "12:05 AM" and 13:05 is "1:05 PM".
    int h = tm.tm_hour % 12;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d %s", h == 0 ? 12 : h, tm.tm_min, tm.tm_hour < 12 ? "AM" : "PM");
    return buf;
}

std::string dateText(double ms) {
    std::tm tm = localOf(ms);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s, %.3s %d", kWeekdays[tm.tm_wday % 7], kMonths[tm.tm_mon % 12], tm.tm_mday);
    return buf;
}

double dayStart(double ms) {
    std::tm tm = localOf(ms);
    tm.tm_sec = tm.tm_min = tm.tm_hour = 0;
    // The copied daylight flag belongs to the time of ms, and midnight may differ on a changeover
    // day; -1 makes mktime work it out again.
    tm.tm_isdst = -1;
    return double(std::mktime(&tm)) * 1000.0;
}

double dayAfter(double ms, int32_t days) {
    std::tm tm = localOf(ms);
    // Steps from noon, so an hour gained or lost to daylight saving can't push the result into a
    // neighbouring day.
    tm.tm_hour = 12;
    tm.tm_min = tm.tm_sec = 0;
    // mktime carries a day outside the month: 31 January plus 1 becomes 1 February. Negative days
    // work the same way.
    tm.tm_mday += days;
    tm.tm_isdst = -1;
    return dayStart(double(std::mktime(&tm)) * 1000.0);
}

std::string durationText(double ms) {
    double md = std::trunc(ms / 60000.0);
    long long m = std::isfinite(md) && std::fabs(md) < 1e15 ? (long long)md : 0;
    char buf[40];
    // 1500 minutes give "1D 1H" and 90 give "1H 30M". Anything under a minute, negative spans
    // included, shows as "1M".
    if (m >= 1440) std::snprintf(buf, sizeof buf, "%lldD %lldH", m / 1440, (m / 60) % 24);
    else if (m < 60) std::snprintf(buf, sizeof buf, "%lldM", m < 1 ? 1LL : m);
    else std::snprintf(buf, sizeof buf, "%lldH %lldM", m / 60, m % 60);
    return buf;
}

// Changes ASCII letters alone, so the bytes of multi-byte UTF-8 characters pass through untouched.
std::string upperCase(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

const char* placeSuffix(int place) {
    static const char* const suffixes[5] = {"th", "st", "nd", "rd", "th"};
    return place >= 0 && place <= 4 ? suffixes[place] : "th";
}

std::string eventGoalText(const CareerEvent& e) {
    // The mode is tested before the goal's size, because in these two modes goal is a score or a
    // lap time in seconds, not a place.
    if (e.mode == kModeStuntArena) return "Goal: score " + std::to_string(e.goal) + " points";
    if (e.mode == kModeTimeAttack) return "Goal: a lap under " + lapTimeText(float(e.goal));
    if (e.goal <= 1) return "Goal: Win";
    return e.goal == 2 ? "Goal: Top 2" : "Goal: Podium (top 3)";
}

std::vector<std::string> wrapLines(const std::string& text, float size, float maxWidth) {
    std::vector<std::string> lines;
    std::istringstream words(text);
    std::string word, line;
    while (words >> word) {
        std::string candidate = line.empty() ? word : line + " " + word;
        // A word wider than maxWidth is not split: it gets a line to itself, and the empty test
        // avoids an empty line before it.
        if (uiTextWidth(size, candidate) > maxWidth && !line.empty()) {
            lines.push_back(line);
            line = word;
        } else {
            line = candidate;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

float paragraph(float x, float y, float maxWidth, float size, const Vec4& col, const std::string& text,
                float spacing) {
    float y0 = y;
    std::string line;
    auto finish = [&] {
        uiText(x, y, size, col, line, 0, 0);
        y += spacing * size;
    };
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        size_t end = text.find(' ', i);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(i, end - i);
        // Stops on the space itself, which the next turn skips, so a run of spaces counts as one.
        i = end;
        std::string candidate = line.empty() ? word : line + " " + word;
        if (uiTextWidth(size, candidate) > maxWidth && !line.empty()) {
            finish();
            line = word;
        } else {
            line = candidate;
        }
    }
    if (!line.empty()) finish();
    return y - y0;
}
