// The little state that lets immediate-mode widgets animate: values keyed by where a widget
// is drawn, per-screen hold timers, and the hover tick and click sounds.
#pragma once
#include <cstdint>
#include <unordered_map>

// High half: rounded x; low half: rounded y x 31 + salt, wrapping in 32 bits.
using WidgetId = uint64_t;

// Salts of each widget state, multiples of 7919.
inline constexpr uint32_t kSaltStep = 7919;
inline constexpr uint32_t kSaltButtonHover = 1 * kSaltStep;
inline constexpr uint32_t kSaltButtonPress = 2 * kSaltStep;
inline constexpr uint32_t kSaltRowHover = 3 * kSaltStep;
inline constexpr uint32_t kSaltSwitch = 4 * kSaltStep;
inline constexpr uint32_t kSaltTileHover = 6 * kSaltStep;
inline constexpr uint32_t kSaltTextButtonHover = 7 * kSaltStep;
inline constexpr uint32_t kSaltSliderKnob = 8 * kSaltStep;
inline constexpr uint32_t kSaltSliderGlow = 9 * kSaltStep;
inline constexpr uint32_t kSaltSegmentSelection = 10 * kSaltStep;
inline constexpr uint32_t kSaltCyclerSlide = 11 * kSaltStep;
inline constexpr uint32_t kSaltPauseResume = 12 * kSaltStep;
inline constexpr uint32_t kSaltCardHover = 13 * kSaltStep;
inline constexpr uint32_t kSaltCardPress = 14 * kSaltStep;
inline constexpr uint32_t kSaltProfileCard = 15 * kSaltStep;
inline constexpr uint32_t kSaltProfileSelected = 16 * kSaltStep;
inline constexpr uint32_t kSaltScroll = 17 * kSaltStep;

WidgetId widgetId(float x, float y, uint32_t salt);
// The same key from already rounded coordinates.
WidgetId widgetKey(int32_t x, int32_t y, uint32_t salt);

struct HoldTimer {
    int32_t lastFrame = 0;
    float seconds = 0;
};

extern std::unordered_map<WidgetId, float> uiAnim;
extern std::unordered_map<int32_t, HoldTimer> uiHold;
// Anchor of the last hover tick; -1, -1 for none.
extern float uiSoundAnchorX, uiSoundAnchorY;

// Moves the key's value towards target at speed per second; a new key starts at the target.
float anim(WidgetId key, float target, float speed);
float easeOut(float t);
// Seconds a screen has been on show: 0 on the first frame after one it was not asked for;
// 10 while animations are off.
float holdTime(int32_t key);
// Hover tick once on arriving at a widget, and the click sound on a press over it.
void uiSound(float x, float y, bool hovered);
