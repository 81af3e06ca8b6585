// The loading card's state and the parts of it that are plain arithmetic and text: the
// status line, the animated dots, the progress smoothing and percentage, the tips, the key
// art's slow zoom, the logo's slide-in and the Ready hold and fade timing.
#pragma once
#include <cstdint>
#include <string>

#include "app/settings.h"

struct LoadingCard {
    int tip = -1;              // -1 until chosen with the key art, then 0..5
    double firstShown = -1;    // nowSeconds() of the first draw
    float target = 0;          // progress the start-up has reached, 0..1
    float shown = 0;           // progress drawn, smoothed towards target
    int captures = 0;          // "--loadshots" frames saved, at most kMaxLoadCaptures
};
extern LoadingCard loadingCard;

inline constexpr int kMaxLoadCaptures = 400;
inline constexpr double kReadyHoldSeconds = 2.0;
inline constexpr float kLoadingFadeSeconds = 0.6f;

// "Loading the sky..." -> "LOADING THE SKY": ASCII letters upper case, trailing dots removed.
std::string loadingStatusText(const std::string& step);
// 0 to 3 dots, cycling every third of a second.
int loadingDots(double t);
// One draw's move of the shown progress towards the target; a finished load reads exactly 1.
float smoothProgress(float shown, float target);
// The percentage of the shown progress, rounded half away from zero.
int progressPercent(float shown);
// The key of an action as a tip names it: its first key, or its second when the first is
// unbound ("-" when both are).
std::string actionKeyName(const Settings& s, int action);
// Tip 0..5 with the player's current keys.
std::string loadingTip(int index, const Settings& s);
// The key art and tip chosen from the system tick count (milliseconds).
bool nightKeyArt(uint64_t tickMs);
int tipForTick(uint64_t tickMs);

struct Box {
    float x = 0, y = 0, w = 0, h = 0;
};
// The key art's box t seconds after the first draw on a W x H client: 103 % of the screen
// growing to 108 % over 10 s while drifting right.
Box keyArtBox(double t, float W, float H);
// The logo's slide-in: 1 at the first draw, 0 from 0.7 s on.
float logoSlide(double t);

// The Ready hold goes on while fewer than 2 s have passed since the card first appeared.
bool readyHoldContinues(double now, double firstShown);
// The card's alpha over the first frames of the loop, from the fade time left.
float loadingFadeAlpha(float fadeLeft);
