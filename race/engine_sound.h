// The engine of one bike as the audio engine hears it: a six-speed automatic box over the
// bike's class, and the three engine voices (the player's own and the two nearest others).
#pragma once
#include <cstdint>

#include "app/math.h"
#include "audio/audio_engine.h"
#include "race/rider.h"

// One row of the engine table, by the bike's class letter.
struct EngineRow {
    int32_t layout = 0;  // voice character 0..3
    float redline = 14500;
    float idle = 1400;
};
EngineRow engineRow(int32_t letter);

inline constexpr float kGearRatios[6] = {0.33f, 0.47f, 0.6f, 0.72f, 0.84f, 1.0f};
// Engine speed that the road speed gives in gear (1..6): sixth reaches the redline 32 m/s
// above the bike's top speed.
float gearRpm(float speed, float topSpeed, float redline, int32_t gear);

// Engine speed, gear and load of the rider's bike into one voice record. freeRev: the
// engine idles in first and revs with the throttle alone (menus, countdown, standstill).
// dt 0 fills the record from the same state without advancing it.
void engineModel(Rider& r, float dt, bool freeRev, EngineVoiceParams& voice);

// What a voice of another rider sounds like from the listener: Doppler ratio from the unit
// direction toward the rider and both velocities; gain and muffling by distance.
float engineVoicePitch(const Vec3& towardRider, const Vec3& listenerVel, const Vec3& riderVel);
float engineVoiceGain(float distance);
float engineVoiceMuffle(float distance);
// Beyond this distance from the listener another rider's engine is not heard.
inline constexpr float kEngineHearing = 110.0f;
