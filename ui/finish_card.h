// The finish card's shapes, also of use to a test.
#pragma once
#include "app/math.h"

// 1 + 2.9 (x - 1)^3 + 1.9 (x - 1)^2 of x = clamp(t, 0, 1): from 0 to 1 with an overshoot
// to about 1.121 near x = 0.563.
float easeOutBack(float t);
// The parallelogram whose top edge is moved right and bottom edge left by skew.
void skewQuad(float x0, float x1, float yTop, float yBottom, float skew, const Vec4& col);
// Fills the card's confetti from the shared random engine for a W x H window.
void fillConfetti(float W, float H, float u);
