#include "ui/widget_anim.h"

#include <cmath>

#include "app/input.h"
#include "app/math.h"
#include "app/run_state.h"
#include "audio/audio_engine.h"
#include "ui/widget_draw.h"
#include "gfx/gfx.h"

std::unordered_map<WidgetId, float> uiAnim;
std::unordered_map<int32_t, HoldTimer> uiHold;
float uiSoundAnchorX = -1, uiSoundAnchorY = -1;

namespace {
// Rounds halves away from zero into 32 bits; values outside the range (and NaN) wrap in
// 64-bit arithmetic rather than overflow a 32-bit conversion.
uint32_t roundedBits(float v) {
    if (!std::isfinite(v)) return 0;
    if (std::fabs(v) > 9e18f) return 0;
    return uint32_t(uint64_t(std::llround(v)));
}
}  // namespace

WidgetId widgetKey(int32_t x, int32_t y, uint32_t salt) {
    uint32_t low = uint32_t(y) * 31u + salt;
    return (uint64_t(uint32_t(x)) << 32) | uint64_t(low);
}

WidgetId widgetId(float x, float y, uint32_t salt) {
    return widgetKey(int32_t(roundedBits(x)), int32_t(roundedBits(y)), salt);
}

float anim(WidgetId key, float target, float speed) {
    auto [it, inserted] = uiAnim.try_emplace(key, target);
    if (inserted) return target;
    float& v = it->second;
    v = v + (target - v) * (1 - std::exp(-frameStep * speed));
    return v;
}

float easeOut(float t) {
    float c = clamp(t, 0.0f, 1.0f);
    float r = 1 - c;
    return 1 - r * r * r;
}

float holdTime(int32_t key) {
    if (uiNoAnimation) return 10;
    auto [it, inserted] = uiHold.try_emplace(key);
    HoldTimer& h = it->second;
    // A new entry is a screen just shown, also on frame 1 where {0, 0} would look like a
    // timer asked for on the frame before.
    if (inserted || uint32_t(h.lastFrame) + 1u != frameCounter) {
        h.seconds = 0;
        h.lastFrame = int32_t(frameCounter);
        return 0;
    }
    h.lastFrame = int32_t(frameCounter);
    h.seconds += frameStep;
    return h.seconds;
}

void uiSound(float x, float y, bool hovered) {
    Gfx* g = uiGfx();
    float H = g ? float(g->clientH) : 0.0f;
    bool near = std::fabs(uiSoundAnchorX - x) < H * 0.0416666642f && std::fabs(uiSoundAnchorY - y) < H * 0.00462962966f;
    if (hovered) {
        if (!near) {
            uiSoundAnchorX = x;
            uiSoundAnchorY = y;
            audioEngine.playSound(32, 1, 1, 0.02f);
        }
        if (input.clicked) audioEngine.playSound(33, 1, 1, 0.02f);
    } else if (near) {
        uiSoundAnchorX = -1;
        uiSoundAnchorY = -1;
    }
}
