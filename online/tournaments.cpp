/*
 * Turns the service's JSON events into the sorted tournamentList and answers questions about it.
 * parseTournaments replaces the whole list, reading each event through readTournament and
 * parseIsoTime, then has the art cache drop pictures no longer needed. Times are held in ms since
 * 1970 UTC and compared with serverNow. Pointers from findTournament are good until the next
 * parse, so callers should keep the id instead.
 */
#include "online/tournaments.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <limits>

#include "online/art_cache.h"
#include "online/kit.h"
#include "online/online_session.h"
#include "online/server_values.h"
#include "online/ws_client.h"

std::vector<Tournament> tournamentList;
int32_t tournamentView = 0;
std::string selectedTournamentId;

namespace {
constexpr int32_t kBig = std::numeric_limits<int32_t>::max();

TournamentReward readReward(const JVal& v) {
    TournamentReward r;
    r.kind = textOf(v.get("kind"));
    r.label = shownText(v.get("label"));
    r.value = intIn(v.get("value"), 0, -kBig, kBig);
    r.money = intIn(v.get("money"), 0, -kBig, kBig);
    r.finish = intIn(v.get("finish"), -1, -kBig, kBig);
    return r;
}

Tournament readTournament(const JVal& v) {
    Tournament t;
    t.id = textOf(v.get("id"));
    t.name = shownText(v.get("name"));
    t.format = shownText(v.get("format"));
    t.region = shownText(v.get("region"));
    t.details = shownText(v.get("details"));
    t.start = parseIsoTime(textOf(v.get("start")));
    t.end = parseIsoTime(textOf(v.get("end")));
    t.laps = intIn(v.get("laps"), 1, 1, 99);
    t.pointsPerHit = intIn(v.get("hit"), 0, -kBig, kBig);
    for (const JVal& p : v.get("placement").items) t.placement.push_back(intIn(p, 0, -kBig, kBig));
    for (const JVal& r : v.get("rewards").items) t.rewards.push_back(readReward(r));
    const JVal& theme = v.get("theme");
    // Anything but an array of exactly three entries leaves the colours the record was built with.
    if (theme.type == JArray && theme.items.size() == 3)
        for (int i = 0; i < 3; ++i) t.theme[i] = hexColour(theme.at(i));
    t.hasArt = flagOf(v.get("art"));
    t.hasLogo = flagOf(v.get("logo"));
    t.artVersion = numberIn(v.get("v"), 0, -1e15, 1e15);
    return t;
}
}  // namespace

bool Tournament::isLive() const {
    double now = serverNow();
    // The end is exclusive: at the very millisecond of end the tournament is over, and one that
    // follows directly can be live without overlap.
    return start <= now && now < end;
}

void parseTournaments(const JVal& events) {
    tournamentList.clear();
    if (events.type != JArray) return;
    for (const JVal& e : events.items) {
        Tournament t = readTournament(e);
        // An unreadable start is 0 and fails the first test; an unreadable end is 0 and fails the
        // second. Such events are left out of the list.
        if (t.start > 0 && t.end > t.start) tournamentList.push_back(std::move(t));
    }
    // The list screen relies on this order for its day headings. Tournaments with equal starts may
    // come out in either order.
    std::sort(tournamentList.begin(), tournamentList.end(),
              [](const Tournament& a, const Tournament& b) { return a.start < b.start; });
    // New art versions replace the pictures of the old ones; a tournament gone takes its own.
    artCache.keepOnly(tournamentList);
}

double parseIsoTime(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, used = 0;
    double seconds = 0;
    int fields = std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%lf%n", &year, &month, &day, &hour, &minute, &seconds, &used);
    if (fields < 5) return 0;
    // Without seconds the first scan stops after the minutes and never reaches %n, so a second
    // scan that stores no fields finds where the time ends.
    if (fields == 5) {
        seconds = 0;
        std::sscanf(text.c_str(), "%*d-%*d-%*dT%*d:%*d%n", &used);
    }
    // The server's year and month go into the C library's int fields; one they cannot hold,
    // or a carry-over the conversion cannot give a time for, is no date.
    int64_t tmYear = int64_t(year) - 1900, tmMonth = int64_t(month) - 1;
    constexpr int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    if (tmYear < lo || tmYear > hi || tmMonth < lo || tmMonth > hi) return 0;
    std::tm tm{};
    tm.tm_year = int(tmYear);
    tm.tm_mon = int(tmMonth);
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    // timegm returns -1 both on failure and for the last second before 1970, so errno has to be
    // cleared first to tell them apart.
    errno = 0;
    time_t whole = timegm(&tm);
    if (whole == -1 && errno == EOVERFLOW) return 0;
    if (whole < 0) whole = -1;
    double ms = (double(whole) + seconds) * 1000.0;
    // The search starts behind the time, or the hyphens of the date would be taken for a zone
    // sign. For "2024-05-01T10:30+02:00" used is 16, the sign is + and 7,200,000 ms are
    // subtracted, giving 08:30 UTC.
    size_t zone = text.find_first_of("+-Z", size_t(std::max(used, 0)));
    if (zone != std::string::npos && text[zone] != 'Z') {
        int zh = 0, zm = 0;
        std::sscanf(text.c_str() + zone + 1, "%d:%d", &zh, &zm);
        double shift = (double(zh) * 60 + zm) * 60000.0;
        ms += text[zone] == '+' ? -shift : shift;
    }
    return ms;
}

// The offset corrects the machine's clock, so live states and countdowns follow the server even
// when the local clock is wrong.
double serverNow() { return nowMs() + session.clockOffsetMs; }

const Tournament* findTournament(const std::string& id) {
    for (const Tournament& t : tournamentList)
        if (t.id == id) return &t;
    return nullptr;
}
