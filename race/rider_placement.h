// One wheel's spring of the suspension: travel and velocity toward target + road, with end
// stops. A hit of the top stop faster than 0.6 m/s raises impact to that speed.
#pragma once

inline constexpr float kSpringStiffness = 620.0f;
inline constexpr float kSpringDamping = 36.0f;

void suspensionSpring(float& travel, float& velocity, float target, float road, float lowStop, float highStop, float dt,
                      float& impact);
