/*
 * Turns times, progress and settings into the numbers and text the loading card is drawn with.
 * Apart from the shared loadingCard record nothing here keeps state: callers pass in the time and
 * store the smoothed progress themselves.
 */
#include "app/shell/loading_card.h"

#include <algorithm>
#include <cmath>

LoadingCard loadingCard;

std::string loadingStatusText(const std::string& step) {
    std::string s = step;
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    while (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

int loadingDots(double t) { return int(std::floor(3.0 * t)) % 4; }

// Each call closes 18 % of the gap, so the speed follows the number of draws, not the time. That
// alone would only creep up on 1; going from 0 to 1, the snap comes on the 27th call.
float smoothProgress(float shown, float target) {
    shown += (target - shown) * 0.18f;
    if (target >= 1.0f && shown > 0.995f) shown = 1.0f;
    return shown;
}

int progressPercent(float shown) { return int(std::lround(100.0f * shown)); }

std::string actionKeyName(const Settings& s, int action) {
    int key = s.keys[action][0] ? s.keys[action][0] : s.keys[action][1];
    return keyName(key);
}

std::string loadingTip(int index, const Settings& s) {
    switch (index) {
    case 0: return "Hold " + actionKeyName(s, 4) + " for nitro and watch the flames.";
    case 1: return "Press " + actionKeyName(s, 9) + " to shove the rider next to you.";
    case 2: return "Ride past a pole and press " + actionKeyName(s, 11) + " to grab it. Press again to whack.";
    case 3: return "Press " + actionKeyName(s, 10) + " to use the item you picked up.";
    case 4: return "Fly the big ramp through the ice ring for a huge air bonus.";
    case 5: return "Press " + actionKeyName(s, 14) + " for photo mode.";
    default: return {};
    }
}

bool nightKeyArt(uint64_t tickMs) { return (tickMs / 1000) % 3 == 2; }
// The remainder must stay within loadingTip's cases; a tick of 2500 gives tip 3.
int tipForTick(uint64_t tickMs) { return int((tickMs / 7) % 6); }

// At 10 s, z is 0.05: a width of 1920 gives a box 2073.6 wide from x = -67.2, still past both
// edges.
Box keyArtBox(double t, float W, float H) {
    float z = 0.05f * std::min(0.1f * float(t), 1.0f);
    Box b;
    b.w = (1.03f + z) * W;
    b.h = (1.03f + z) * H;
    b.x = (W - b.w) / 2 + 0.1f * z * W;
    b.y = (H - b.h) * 0.42f;
    return b;
}

float logoSlide(double t) {
    float k = 1.0f - std::min(float(t) / 0.7f, 1.0f);
    return k * k * k;
}

bool readyHoldContinues(double now, double firstShown) { return now - firstShown < kReadyHoldSeconds; }

// The factor is 1 / kLoadingFadeSeconds, so the two must change together; 0.3 s left gives 0.5.
float loadingFadeAlpha(float fadeLeft) { return std::min(fadeLeft * 1.6666666f, 1.0f); }
