// What the trailer and gameplay shot scripts share: the events file and its latches, the
// placing of riders, the track's frame at a race distance, and the film camera.
#pragma once
#include <cstdio>
#include <vector>

#include "app/math.h"

struct Rider;

// The events file of the shot being captured; null when it is not open.
extern FILE* eventsFile;
// One-shot latches of the shot scripts: the first scripted action and its follow-up (a
// landing, a fall). Every in-race set-up clears both.
extern bool shotFirstEvent, shotSecondEvent;
// The race distance of the current trailer shot's fixed point of interest.
extern float shotMark;
// The rival a shot acts on or frames.
extern Rider* shotPartner;

// "%.4f %s\n" with the shot time, flushed at once; nothing without an open events file.
void logFilmEvent(float t, const char* text);

// Race distance of the first loop's start; without loops the first gap's; else 1000.
float firstLoopStart();
// Race distance of the first big jump, or of the first jump when none is big; index gets
// which jump (-1 and 0 on a track without jumps).
float firstBigJump(int* index = nullptr);
// The track's horizontal forward and side (towards positive lateral offsets) unit vectors
// at race distance s.
void trackFrame(float s, Vec3& forward, Vec3& side);
// The world point of the track at race distance s and lateral offset d, at height 0.
Vec3 trackSpot(float s, float d);
// The rider's body: the ragdoll's while down, else the rig's body node.
Vec3 bodyOf(const Rider& r);

// The camera of this frame, also left as the race camera so its other users follow. fovDeg is
// the vertical field of view; roll tilts the up vector about the viewing direction.
void cinemaCamera(const Vec3& eye, const Vec3& target, float fovDeg, float roll);
// The up vector cinemaCamera takes for a viewing direction and a roll.
Vec3 cinemaUp(const Vec3& direction, float roll);

// Puts the rider at race distance s, lateral offset d and speed v, upright and on the road,
// with nothing held and its own driving told to keep that lane.
void placeRider(Rider* r, float s, float d, float v);
// The race's riders in grid order, without the player.
std::vector<Rider*> otherRiders();
// Spreads the riders behind s0 in pairs, gap metres apart, at about speed0 and about 3.2 m
// either side of the middle; two draws of the shared random sequence per rider.
void placePack(const std::vector<Rider*>& riders, float s0, float speed0, float gap);
// +a for odd i, -a for even i.
inline float alternate(int i, float a) { return (i % 2) ? a : -a; }

// The take-off trick the shots script: planned, one flip, no spin, a superman, no grab.
void planFlipSuperman(Rider& r);
// Once the shot time passes at: the player shoves the nearest rider on either side ("shove");
// then, once, when the partner is down ("quack").
void shoveForQuack(float t, float at);

// Smooths a camera eye towards its goal: the goal itself at the start of a shot (t below
// 0.02), else a step of k of the way.
void smoothEye(Vec3& eye, const Vec3& goal, float t, float k);
