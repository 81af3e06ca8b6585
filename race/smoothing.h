// The race's one smoothing rule: x approaching target at rate k moves by
// (target - x) * min(k * dt, 1) in a step of dt seconds.
#pragma once
#include <algorithm>

inline void approach(float& x, float target, float k, float dt) { x += (target - x) * std::min(k * dt, 1.0f); }
