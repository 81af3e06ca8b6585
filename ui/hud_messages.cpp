// The HUD's messages: the banner, the rising score line, the kill feed, the combo counter
// and the commentary line. The race writes each text with a time stamp of `now`; here they
// fade in and out by their age.
#include <algorithm>
#include <cmath>
#include <string>

#include "race/race.h"
#include "ui/hud.h"
#include "ui/ui_shared.h"
#include "ui/widget_draw.h"

namespace {
// In over the first 1 / rise seconds, out over the last 1 / fall seconds of life.
float fadeInOut(float t, float life, float fall, float rise) {
    // The smaller of the two ramps wins. With a life of 2.2, fall 3 and rise 8, an age of 0.05
    // gives 0.4 and an age of 2.1 gives 0.3; past the life the first ramp is negative and the
    // clamp makes it 0.
    return clamp(std::min((life - t) * fall, rise * t), 0, 1);
}
}  // namespace

void drawBanner(const HudLayout& l) {
    float t = race.now - race.bannerTime;
    if (!(t < 2.2f) || race.bannerTitle.empty()) return;
    float a = fadeInOut(t, 2.2f, 3, 8);
    // The title lands from 1.3 times its size: 156 units at age 0, shrinking evenly to 120 at 0.25
    // s and staying there.
    float size = 120 * l.u * (1 + 1.2f * std::max(0.25f - t, 0.0f));
    uiText(l.W / 2, 0.2f * l.H, size, rgba(race.bannerKind ? kHudAlarm : kHudWhite, a), race.bannerTitle, 1, -0.2f);
    if (!race.bannerText.empty())
        uiText(l.W / 2, 0.2f * l.H + 140 * l.u, 28 * l.u, rgba(kPaper, a), race.bannerText, 1, 0);
}

void drawScoreLine(const HudLayout& l) {
    float t = race.now - race.scoreTime;
    if (!(t < 1.8f)) return;
    float a = fadeInOut(t, 1.8f, 3, 8);
    float y = 0.38f * l.H - 20 * l.u * t;
    uiText(l.W / 2, y, 56 * l.u, rgba(kHudAmber, a), race.scoreLine, 1, -0.2f);
    if (race.scorePoints != 0)
        uiText(l.W / 2, y + 64 * l.u, 28 * l.u, rgba(kHudWhite, a), "+" + std::to_string(race.scorePoints), 1, 0);
}

void drawKillFeed(const HudLayout& l) {
    float u = l.u, y = 30 * u;
    for (const FeedEntry& e : race.feed) {
        // Full strength until 5.5 s, then gone at 6 s: age 5.75 gives 0.5. A faded entry still in
        // the feed keeps its row, because y moves on regardless.
        float a = clamp((6 - (race.now - e.time)) * 2, 0, 1);
        // The three pieces are measured first so that the row can end 40 units from the right edge
        // with the name in its own colour.
        float w0 = uiTextWidth(24 * u, e.prefix), w1 = uiTextWidth(24 * u, e.who);
        float tw = w0 + w1 + uiTextWidth(24 * u, e.suffix);
        float x0 = l.W - 40 * u - tw;
        uiRect(x0 - 16 * u, y, tw + 32 * u, 40 * u, rgba(kInk, 0.7f * a));
        uiText(x0, y + 6 * u, 24 * u, rgba(kPaper, a), e.prefix, 0, 0);
        uiText(x0 + w0, y + 6 * u, 24 * u, rgba(kHudAmber, a), e.who, 0, 0);
        uiText(x0 + w0 + w1, y + 6 * u, 24 * u, rgba(kPaper, a), e.suffix, 0, 0);
        y += 48 * u;
    }
}

void drawCombo(const HudLayout& l) {
    if (race.combo <= 1 || !(race.comboTimer > 0)) return;
    float u = l.u;
    Vec4 c = rgba(0xFF40C0, 1);
    uiText(l.W / 2, 0.38f * l.H - 70 * u, 28 * u, c, "COMBO x" + std::to_string(race.combo), 1, 0);
    // Four seconds on the timer fill the 160 units and two fill 80; the left end stays put, so the
    // bar drains from the right.
    uiRect(l.W / 2 - 80 * u, 0.38f * l.H - 34 * u, 160 * u * race.comboTimer / 4, 5 * u, c);
}

void drawCommentary(const HudLayout& l) {
    float t = race.now - race.popupTime;
    if (!(t < 4) || race.popupText.empty()) return;
    float u = l.u, a = fadeInOut(t, 4, 2, 6), y = l.H - 400 * u;
    uiRect(30 * u, y, 190 * u, 40 * u, rgba(kHudOrangeRed, a));
    uiText(125 * u, y + 6 * u, 24 * u, rgba(kHudWhite, a), "COMMENTARY", 1, 0);
    float tw = uiTextWidth(28 * u, race.popupText);
    // Starts where the label box ends (30 + 190) and adds 20 units of padding on both sides of the
    // text.
    uiRect(220 * u, y, 40 * u + tw, 40 * u, rgba(kInk, 0.75f * a));
    uiText(240 * u, y + 4 * u, 28 * u, rgba(kHudWhite, a), race.popupText, 0, 0);
}
