/*
 * Stores the latest banner, score line and feed entries with the time now, so that their age can
 * be told later, and raises the rumble levels that runClocks lets fade.
 */
#include <algorithm>

#include "race/race.h"

void Race::awardScore(Rider* r, int32_t points, const std::string& text) {
    r->score += points;
    if (r->isPlayer) {
        scoreLine = text;
        scorePoints = points;
        scoreTime = now;
    }
}

void Race::announce(const std::string& title, const std::string& subtitle, uint8_t kind) {
    bannerTitle = title;
    bannerText = subtitle;
    bannerKind = kind;
    bannerTime = now;
}

void Race::showScoreLine(const std::string& text, int32_t points) {
    scoreLine = text;
    scorePoints = points;
    scoreTime = now;
}

// Newest first, at most four; moveParticlesAndPickups also drops entries older than 6 seconds.
void Race::pushFeed(const std::string& prefix, const std::string& who, const std::string& suffix) {
    feed.insert(feed.begin(), FeedEntry{prefix, who, suffix, now});
    if (feed.size() > 4) feed.pop_back();
}

void Race::rumble(float low, float high) {
    rumbleLow = std::max(rumbleLow, low);
    rumbleHigh = std::max(rumbleHigh, high);
}
