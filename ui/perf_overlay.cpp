// The performance overlay in the top right corner: frame rate, ping, frame timings and a
// graph of the frame times since it was switched on.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/frame_timing.h"
#include "app/run_state.h"
#include "gfx/gfx.h"
#include "ui/online_view.h"
#include "ui/screens.h"
#include "ui/ui_shared.h"
#include "ui/ui_state.h"
#include "ui/widget_draw.h"

namespace {
// Bounds are tested from the top and are inclusive: 55 is still green, 54.9 drops to gold, and a
// NaN fails every test and ends red.
uint32_t fpsColour(float fps) {
    if (fps >= 100) return kLime;
    if (fps >= 55) return 0x7DFF9A;
    if (fps >= 40) return 0xFFC653;
    return 0xFF4E38;
}

// The steps differ from fpsColour's: a 10 ms frame is green here although its rate of 100 fps
// reads lime there, and a 16.7 ms frame, 60 fps, stays green.
uint32_t frameColour(float ms) {
    if (ms <= 8.4f) return kLime;
    if (ms <= 17) return 0x7DFF9A;
    if (ms <= 25) return 0xFFC653;
    return 0xFF4E38;
}

// A number in the overlay's large figures with its small unit word after it.
void figure(float x, float u, uint32_t rgb, const std::string& value, const char* unit) {
    // uiText hands back the drawn width, so the unit keeps its 6-unit gap however many digits the
    // number has.
    float w = uiText(x, 22 * u, 46 * u, rgba(rgb, 1), value, 0, -0.06f);
    uiText(x + w + 6 * u, 44 * u, 16 * u, rgba(kPaper, 0.6f), unit, 0, 0.02f);
}
}  // namespace

void drawPerfOverlay() {
    Gfx* g = uiGfx();
    if (!g) return;
    FrameTimeRing& ring = ui.frameTimes;
    // The sample goes in before the graph is drawn, and stepping next afterwards leaves it on the
    // oldest slot, where the graph loop starts reading.
    ring.ms[ring.next] = frameStep * 1000;
    ring.next = (ring.next + 1) % FrameTimeRing::kSize;

    float u = uiUnit(), W = float(g->clientW);
    float x = W - 372 * u - 18 * u;
    uint32_t rateColour = fpsColour(frameStats.fps);
    cutCornerRect(x, 14 * u, 372 * u, 112 * u, 14 * u, rgba(0x05080C, 0.82f));
    uiRect(x, 14 * u, 372 * u, 3 * u, rgba(rateColour, 1));
    slantStripes(x + 300 * u, 24 * u, 18 * u, 6 * u, 11 * u, rgba(kPaper, 0.12f));

    char buf[160];
    std::snprintf(buf, sizeof buf, "%.0f", double(frameStats.fps));
    figure(x + 16 * u, u, rateColour, buf, "FPS");
    uiRect(x + 144 * u, 28 * u, u, 42 * u, rgba(kPaper, 0.15f));

    bool signedIn = onlineView.status.signedIn;
    float pingMs = onlineView.status.pingMs;
    // A negative ping counts as no measurement; p is then 0, but no bar is lit and the text branch
    // ignores its colour.
    bool ping = interactiveRun && !playOffline && signedIn && pingMs >= 0;
    int p = ping ? int(std::lround(pingMs)) : 0;
    uint32_t pingColour = p <= 60 ? kLime : p <= 130 ? 0xFFC653 : 0xFF4E38;
    // Bars and colour have separate limits: 70 ms lights three bars in gold.
    int lit = !ping ? 0 : p <= 40 ? 4 : p <= 80 ? 3 : p <= 150 ? 2 : 1;
    for (int i = 0; i < 4; ++i) {
        float h = float(8 + 6 * i) * u;
        uiRect(x + 158 * u + 8 * u * float(i), 60 * u - h, 5 * u, h, i < lit ? rgba(pingColour, 1) : rgba(0xFFFFFF, 0.15f));
    }
    if (ping) {
        figure(x + 198 * u, u, pingColour, std::to_string(p), "MS PING");
    } else {
        const char* word = !interactiveRun || playOffline ? "OFFLINE" : signedIn ? "MEASURING" : "NOT SIGNED IN";
        uiText(x + 198 * u, 36 * u, 22 * u, rgba(kPaper, 0.55f), word, 0, -0.02f);
    }

    std::snprintf(buf, sizeof buf, "%.1f MS  \x7f  WORST %.0f  \x7f  GPU %.1f  \x7f  CPU %.1f%s", double(frameStats.avgMs),
                  double(frameStats.worstMs), double(g->cpuFrameMs), double(frameStats.updateMs),
                  g->hwRtActive ? "  \x7f  DXR" : "");
    uiText(x + 16 * u, 76 * u, 14 * u, rgba(kPaper, 0.55f), buf, 0, 0.02f);

    float graphW = 340 * u, step = graphW / FrameTimeRing::kSize, base = 116 * u;
    for (int i = 0; i < FrameTimeRing::kSize; ++i) {
        float v = ring.ms[(ring.next + i) % FrameTimeRing::kSize];
        // A slot without a positive time, NaN included, leaves a gap in the graph.
        if (!(v > 0)) continue;
        // 33.3 ms fills the 18-unit height and longer frames are cut to it; 16.7 ms reaches about
        // 9.
        float h = std::min(v / 33.3f * 18 * u, 18 * u);
        uiRect(x + 16 * u + float(i) * step, base - h, std::max(step - 0.3f * u, 1.0f), h, rgba(frameColour(v), 0.8f));
    }
    // 0.5015 of the height is 16.7 ms on that scale, so this line marks 60 fps.
    uiRect(x + 16 * u, base - 18 * u * 0.5015f, graphW, u, rgba(kPaper, 0.35f));
}
