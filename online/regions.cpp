/*
 * Measures the ping to the service's regions and picks the one to use. updateRegionPings drives it
 * once a frame: signed out it closes the connections, when a probe is due it pings the regions in
 * parallel, and otherwise it keeps one link to the chosen region. Both paths write regionPings,
 * which chooseRegion reads to pick the region and sendPingReport sends to the lobby. The schedule
 * and the pings in flight live in pinger.
 */
#include "online/regions.h"

#include <algorithm>
#include <cmath>

#include "online/client_messages.h"
#include "online/online_session.h"
#include "app/json.h"
#include "app/startup_log.h"
#include "online/ws_client.h"
#include "race/race.h"

// The order must match kRegionNames and the values of the region setting, since one index is used
// for all three.
const char* const regionCodes[kRegionCount] = {"auto", "wnam", "enam", "sam", "weur", "eeur", "me", "afr", "apac", "oc"};
// Readers test for a value above 0, so -1 never counts as a fast region.
double regionPings[kRegionCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

namespace {
// Clamped because the result indexes the region tables: 12 becomes 9 and -3 becomes 0, automatic.
int32_t regionSetting() { return std::clamp(race.settings.region, 0, kRegionCount - 1); }
}  // namespace

// The search starts at 1, so "auto" also gets the fallback text.
std::string regionName(const std::string& code) {
    for (int i = 1; i < kRegionCount; ++i)
        if (code == regionCodes[i]) return kRegionNames[i];
    return "your region";
}

int32_t suggestedRegion() {
    for (int i = 1; i < kRegionCount; ++i)
        if (session.suggestedRegionCode == regionCodes[i]) return i;
    return 0;
}

// A fixed setting wins, then the lowest measured ping, then the service's suggestion. With 95 ms
// for entry 2 and 32 ms for entry 4 the result is 4. It is 0 when none of these gives a region.
int32_t chooseRegion() {
    if (int32_t set = regionSetting()) return set;
    int32_t best = 0;
    // The best == 0 test takes the first measured region; comparing with entry 0, which holds -1,
    // would reject them all.
    for (int i = 1; i < kRegionCount; ++i)
        if (regionPings[i] > 0 && (best == 0 || regionPings[i] < regionPings[best])) best = i;
    return best ? best : suggestedRegion();
}

void sendRegion() {
    int32_t i = regionSetting();
    // onlineTick compares this with the setting and calls again only when they differ.
    session.regionSent = i;
    lobbySocket.send(msgRegion(regionCodes[i]));
}

// Builds a JSON object of whole milliseconds: 31.6 for weur and 280.2 for oc give
// {"weur":32,"oc":280}. The brace opens with the first measured region, so empty text means there
// is nothing to send.
void sendPingReport() {
    std::string pings;
    for (int i = 1; i < kRegionCount; ++i) {
        if (!(regionPings[i] > 0)) continue;
        pings += pings.empty() ? "{" : ",";
        pings += std::string("\"") + regionCodes[i] + "\":" + std::to_string(std::llround(regionPings[i]));
    }
    if (pings.empty()) return;
    lobbySocket.send(msgPings(pings + "}"));
}

namespace {
// kNone must stay above the 1e8 limit in endProbe, which is how a region without an answer is
// recognised.
constexpr double kNone = 1e9, kProbeEveryMs = 600000, kProbeLimitMs = 9000, kProbeGapMs = 120, kProbeGiveUpMs = 2500;
constexpr double kLinkEveryMs = 2000, kReconnectMs = 10000;
constexpr int kProbeAnswers = 3;

struct RegionPinger {
    bool probing = false;
    double probeStart = 0, nextProbe = 0;
    // A sentAt of 0 means no ping is in flight. nextSend then holds the earliest time of the next
    // ping; while one is in flight it holds the time to give up on it.
    double best[kRegionCount] = {}, sentAt[kRegionCount] = {}, nextSend[kRegionCount] = {};
    int pongs[kRegionCount] = {};
    int32_t inUse = -1;
    double linkSentAt = 0, nextLinkPing = 0, reconnectAt = 0;
};
RegionPinger pinger;

std::string pingPath(int region) { return std::string("/ping?region=") + regionCodes[region]; }

// The "sent" of a "pong", 0 for anything else.
double pongSent(const std::string& text) {
    JsonCursor c{text.data(), text.data() + text.size()};
    JVal m = parseJson(c);
    // The types are checked before the values are used, so malformed messages give 0, which
    // callers refuse.
    if (m.type != JObject || m.get("type").type != JString || m.get("type").text != "pong") return 0;
    const JVal& sent = m.get("sent");
    return sent.type == JNumber ? sent.number : 0;
}

// Publishes the measurements before the report and the log line, which both read them. Clearing
// inUse makes pingLink connect afresh, even to the same region. The next probe is counted from the
// end of this one.
void endProbe(double now) {
    RegionPinger& p = pinger;
    p.probing = false;
    p.nextProbe = now + kProbeEveryMs;
    p.inUse = -1;
    for (int k = 1; k < kRegionCount; ++k) {
        // One answer is enough for a value; a region with none loses its earlier measurement.
        regionPings[k] = p.best[k] < 1e8 ? p.best[k] : -1;
        probeSockets[k].close();
    }
    sendPingReport();
    startupLog(regionPingsLogLine().c_str());
}

// One frame of a probe; true once it has ended.
bool probe(double now) {
    RegionPinger& p = pinger;
    bool allDone = true;
    for (int k = 1; k < kRegionCount; ++k) {
        WsClient& socket = probeSockets[k];
        std::string text;
        while (socket.poll(text)) {
            double sent = pongSent(text);
            // A pong counts only if it carries the time of the ping in flight, so a late answer to
            // an abandoned ping is ignored.
            if (sent > 0 && sent == p.sentAt[k]) {
                // The smallest round trip is kept, as delays only add to it: 48, 41 and 44 give
                // 41.
                p.best[k] = std::min(p.best[k], now - sent);
                p.pongs[k] += 1;
                p.sentAt[k] = 0;
                p.nextSend[k] = now + kProbeGapMs;
            }
        }
        WsState state = socket.state.load();
        if (p.pongs[k] >= kProbeAnswers || state == kWsFailed) continue;
        allDone = false;
        if (state == kWsOpen && p.sentAt[k] == 0 && now >= p.nextSend[k]) {
            p.sentAt[k] = now;
            p.nextSend[k] = now + kProbeGiveUpMs;
            socket.send(msgPing(static_cast<int64_t>(now)));
        } else if (p.sentAt[k] != 0 && now >= p.nextSend[k]) {
            // After 2500 ms without an answer the ping is abandoned. nextSend has already passed,
            // so a later frame can send again at once if the connection is open.
            p.sentAt[k] = 0;
        }
    }
    // At the time limit the probe ends with whatever answers it has, so one silent region cannot
    // hold it up.
    if (!allDone && !(now - p.probeStart > kProbeLimitMs)) return false;
    endProbe(now);
    return true;
}

void startProbe(double now) {
    RegionPinger& p = pinger;
    p.probing = true;
    p.probeStart = now;
    for (int k = 1; k < kRegionCount; ++k) {
        p.best[k] = kNone;
        // Zero lets the first ping go out as soon as the connection is open.
        p.sentAt[k] = p.nextSend[k] = 0;
        p.pongs[k] = 0;
        probeSockets[k].connect(pingPath(k));
    }
}

// The ping connection to the region in use, between probes.
void pingLink(double now) {
    RegionPinger& p = pinger;
    int32_t b = chooseRegion();
    if (b == 0) return;
    WsState state = regionPingSocket.state.load();
    // Reconnects when the choice of region changes, or after a failure once 10 s have passed since
    // the last attempt. The smoothed ping is cleared because it belongs to the old connection.
    if (b != p.inUse || (state == kWsFailed && now > p.reconnectAt)) {
        p.inUse = b;
        session.regionPingMs = -1;
        p.linkSentAt = p.nextLinkPing = 0;
        p.reconnectAt = now + kReconnectMs;
        regionPingSocket.connect(pingPath(b));
        return;
    }
    if (state == kWsFailed) return;
    std::string text;
    while (regionPingSocket.poll(text)) {
        double sent = pongSent(text);
        if (!(sent > 0) || sent != p.linkSentAt) continue;
        double rtt = nowMs() - sent;
        // The first sample is taken whole; later ones move the value by 40 percent, so 50 followed
        // by a sample of 100 gives 70.
        if (session.regionPingMs >= 0) rtt = 0.4 * rtt + 0.6 * session.regionPingMs;
        session.regionPingMs = rtt;
        // This feeds back into chooseRegion, so with the automatic setting the link moves once
        // another region's measurement is lower.
        regionPings[b] = rtt;
        p.linkSentAt = 0;
    }
    if (regionPingSocket.state.load() != kWsOpen) return;
    if (now > p.nextLinkPing) {
        p.nextLinkPing = now + kLinkEveryMs;
        p.linkSentAt = now;
        regionPingSocket.send(msgPing(static_cast<int64_t>(now)));
    }
    if (session.regionPingMs >= 0) session.shownPingMs = session.regionPingMs;
}
}  // namespace

std::string regionPingsLogLine() {
    std::string line = "region pings";
    for (int k = 1; k < kRegionCount; ++k)
        line += std::string(" ") + regionCodes[k] + "=" + std::to_string(std::llround(regionPings[k]));
    return line;
}

bool regionProbeRunning() { return pinger.probing; }

void resetRegionPings() {
    regionPingSocket.close();
    for (WsClient& s : probeSockets) s.close();
    pinger = RegionPinger{};
    for (double& p : regionPings) p = -1;
}

void updateRegionPings(bool inOnlineRace) {
    double now = nowMs();
    RegionPinger& p = pinger;
    if (!session.signedIn) {
        if (regionPingSocket.state.load() != kWsIdle) regionPingSocket.close();
        // An abandoned probe's connections go at once: nothing reaches the service once signed out.
        if (p.probing)
            for (int k = 1; k < kRegionCount; ++k) probeSockets[k].close();
        // nextProbe is kept: signing in again soon after a finished probe waits out the interval,
        // while an abandoned probe starts over at once.
        p.probing = false;
        p.inUse = -1;
        return;
    }
    if (!p.probing) {
        // No new probe or link ping starts during a race, but a probe already running is carried
        // to its end.
        if (inOnlineRace) return;
        if (now > p.nextProbe) startProbe(now);
    }
    if (p.probing) {
        probe(now);
        return;
    }
    pingLink(now);
}
