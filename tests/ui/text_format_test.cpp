#include "ui/text_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "app/settings.h"
#include "tests/ui/ui_fixture.h"

namespace {
// Local times need a fixed zone: the tests run in UTC, one test in a zone with summer time.
struct Zone {
    std::string saved;
    bool had;
    explicit Zone(const char* tz) {
        const char* old = std::getenv("TZ");
        had = old != nullptr;
        if (had) saved = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~Zone() {
        if (had) setenv("TZ", saved.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
};

double utcMs(int y, int mo, int d, int h, int mi) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    return double(timegm(&tm)) * 1000.0;
}
}  // namespace

TEST(TextFormat, LapTimesAndMoney) {
    struct {
        float s;
        const char* text;
    } laps[] = {{83.456f, "1:23.45"}, {59.999f, "0:59.99"}, {0, "0:00.00"}, {1e9f, "-"}, {1e8f, "-"}};
    for (auto& c : laps) EXPECT_EQ(lapTimeText(c.s), c.text) << c.s;
    struct {
        int32_t v;
        const char* text;
    } money[] = {{1234567, "$1,234,567"}, {999, "$999"}, {0, "$0"}, {1000, "$1,000"}, {100, "$100"},
                 {-1500, "$-1,500"}};
    for (auto& c : money) EXPECT_EQ(moneyText(c.v), c.text) << c.v;
    EXPECT_EQ(upperCase("abz-Qx\xE9"), "ABZ-QX\xE9");
}

// A lap best as a settings file (or the online service's progress text) may hold it, what the
// record keeps of it, and the lap time as the screens show it, for the time itself and for
// the kept best (0 is none, shown as no time).
TEST(TextFormat, LapTimesOfEverySizeAndTheLapBestsAFileGives) {
    struct {
        const char* text;
        float seconds;
        const char* shown;
        float kept;
    } cases[] = {
        {"59.999", 59.999f, "0:59.99", 59.999f},
        {"83.456", 83.456f, "1:23.45", 83.456f},
        {"2.2e7", 2.2e7f, "366666:40.00", 2.2e7f},
        {"9.9e7", 9.9e7f, "1650000:00.00", 9.9e7f},
        {"1e8", 1e8f, "-", 0},
        {"nan", NAN, "-", 0},
        {"-1", -1, "-", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lapTimeText(c.seconds), c.shown);
        Settings s;
        ASSERT_TRUE(s.read(std::string("gfxv 4\nlap1 ") + c.text + "\n"));
        EXPECT_EQ(s.lap[1], c.kept);
        EXPECT_EQ(lapTimeText(s.lap[1] > 0 ? s.lap[1] : 1e9f), c.kept > 0 ? c.shown : "-");
    }
}

TEST(TextFormat, ClockDateAndDurations) {
    Zone utc("UTC");
    EXPECT_EQ(clockText(utcMs(2026, 1, 5, 0, 30)), "12:30 AM");
    EXPECT_EQ(clockText(utcMs(2026, 1, 5, 12, 5)), "12:05 PM");
    EXPECT_EQ(clockText(utcMs(2026, 1, 5, 13, 7)), "1:07 PM");
    EXPECT_EQ(clockText(utcMs(2026, 1, 5, 23, 59) + 59999), "11:59 PM");
    EXPECT_EQ(dateText(utcMs(2026, 1, 5, 10, 0)), "MONDAY, JAN 5");
    struct {
        double ms;
        const char* text;
    } durations[] = {{59999, "1M"}, {-5000, "1M"}, {119999, "1M"}, {3600000, "1H 0M"}, {86400000, "1D 0H"},
                     {(2 * 1440 + 3 * 60 + 5) * 60000.0, "2D 3H"}};
    for (auto& c : durations) EXPECT_EQ(durationText(c.ms), c.text) << c.ms;
    EXPECT_EQ(dayStart(utcMs(2026, 3, 4, 17, 45)), utcMs(2026, 3, 4, 0, 0));
    EXPECT_EQ(dayAfter(utcMs(2026, 12, 31, 23, 30), 1), utcMs(2027, 1, 1, 0, 0));
    EXPECT_EQ(dayAfter(utcMs(2026, 3, 1, 8, 0), -1), utcMs(2026, 2, 28, 0, 0));
}

TEST(TextFormat, DayAfterLandsOnMidnightAcrossSummerTime) {
    Zone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
    // 28 March 2026 10:00 local (09:00 UTC); the clocks go forward in the night after.
    double next = dayAfter(utcMs(2026, 3, 28, 9, 0), 1);
    EXPECT_EQ(next, utcMs(2026, 3, 28, 23, 0));  // 29 March 00:00 local, still winter time
    double after = dayAfter(next, 1);
    EXPECT_EQ(after, utcMs(2026, 3, 29, 22, 0));  // 30 March 00:00 local, summer time
}

TEST(TextWrap, GreedyLinesAndParagraphHeight) {
    HeadlessUi ui;  // every glyph 10 px at size 28
    EXPECT_EQ(wrapLines("a  b", 28, 100), std::vector<std::string>{"a b"});
    EXPECT_EQ(wrapLines("abcdefghijklmnop", 28, 50), std::vector<std::string>{"abcdefghijklmnop"});
    EXPECT_EQ(wrapLines("one two\tthree\nfour", 28, 80), (std::vector<std::string>{"one two", "three", "four"}));
    EXPECT_TRUE(wrapLines(" \t\n", 28, 80).empty());
    EXPECT_EQ(paragraph(0, 0, 100, 28, Vec4{1, 1, 1, 1}, "", 1.3f), 0);
    EXPECT_EQ(ui.quads(), 0u);
    // Three lines at size 20 (7.14 px a glyph): 78 px.
    EXPECT_FLOAT_EQ(paragraph(0, 0, 60, 20, Vec4{1, 1, 1, 1}, "aaaaaa bbbbbb  cccccc", 1.3f), 78);
}
