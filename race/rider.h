// One rider: the player, an AI rival, a remote online rider or the ghost. Every part of the
// race reads and writes these fields; the race record owns the riders and addresses them by
// pointer. Track position is in track coordinates: race distance s, lateral offset d and yaw
// relative to the track heading.
#pragma once
#include <cstdint>
#include <string>

#include "app/math.h"
#include "race/race_types.h"
#include "race/rig/rig.h"
#include "race/track_query.h"

struct Rider {
    // Wreck light and respawn.
    float respawnSpeed = 24;  // speed given back at the respawn
    float crashLight = 0;     // intensity of the wreck's spark light
    float sparkAccumulator = 0;
    Vec3 crashLightPos;

    // Identity and look.
    std::string name;  // "YOU", a rival name, "GHOST" or an online rider's name
    Vec3 paintLinear;  // paint colour in linear RGB
    int32_t paint = 0;  // 0xRRGGBB
    bool isPlayer = false;
    const BikeSpec* bike = nullptr;  // the table row, or the race's career bike
    RigState rig;

    // Track position and motion.
    float s = 0;      // race distance
    float d = 0;      // lateral offset; road +-8.25 m, kerb +-9.3 m, held within +-36 m
    float speed = 0;  // forward, m/s
    float yaw = 0;
    float bank = 0;   // roll of the bike
    float lean = 0;   // handlebar angle
    float wheelSpin = 0;
    float brakeSmooth = 0;
    float throttleSmooth = 0;
    float immunity = 0;  // seconds of crash immunity left

    // AI.
    float aiShoveCooldown = 0;
    float aiSwingTimer = 0;
    Rider* aiShoveTarget = nullptr;
    float aiShoveSide = 0;
    float aiLaneTarget = 0;
    float aiLaneTimer = 0;
    float aiPace = 70;  // cruising speed, m/s
    float aiAggression = 1;

    // Results and shove arm.
    float finishTime = 0;  // race clock at the finish; 0 while racing
    int32_t takedowns = 0;
    float armSide = 0;
    float armSwing = 0;

    // Air, tricks and track features.
    float height = 0;
    float vSpeed = 0;
    bool airborne = false;
    float airClock = 0;
    float airTime = 1;  // predicted air time of the jump
    float groundVy = 0, groundSlope = 0;
    float pitch = 0;
    float flipAngle = 0, spinAngle = 0, flipRate = 0, spinRate = 0;
    float supermanBlend = 0, supermanTime = 0;
    float wheelieBlend = 0, wheelieTilt = 0, stoppieBlend = 0, wheelieTime = 0, stoppieTime = 0,
          aiWheelieTimer = 0;
    float takeoffDist = 0;
    bool onLoop = false;
    bool loopCamera = false;
    bool bypassingLoop = false;
    float loopCommit = 1;
    int32_t score = 0;
    float boostCooldown = 0, boostTimer = 0;
    bool nitroOn = false, drafting = false;
    int32_t aiFlips = 0, aiSpins = 0, aiSuperman = 0;
    bool aiTrickPlanned = false;

    // Placement and suspension.
    bool yawRateValid = false;
    float prevWorldYaw = 0, yawRate = 0;
    float forkTravel = 0, swingTravel = 0, forkVel = 0, swingVel = 0;
    float prevSpeed = 0;  // -1 after a reset: no previous step
    float accelSmooth = 0, heaveSmooth = 0, prevGroundVy = 0;
    bool groundVyValid = false;
    bool keyLatch[5] = {false, false, false, false, false};  // throttle, brake, left, right, superman

    // Crash.
    bool crashed = false;
    float crashTimer = 0, crashSide = 0, wreckSpin = 0;
    Vec3 wreckVel, bodyVel, bodySpin;
    Vec3 crashForward, crashAcross;
    float wreckHeading = 0;

    // Modes, items and poles.
    int32_t personality = 0;  // AI personality 0 to 3
    bool revengeMark = false;
    int32_t lives = 3;
    bool eliminated = false;
    float eliminatedAt = 0;
    int32_t heldItem = 0;  // 0 none, 1 oil slick, 2 shockwave, 3 EMP, 4 golden duck, 5 duck block, 6 mega slick, 7 decoy box
    float aiItemTimer = 0;
    float nitroOffTimer = 0;
    float wobbleTimer = 0;
    bool hasPole = false;
    int32_t poleHits = 0;
    float swingClock = -1;   // seconds into the pole swing, -1 none
    float poleClock = 0;
    float squashClock = -1;  // seconds into the head squash after a hit, -1 none
    float whackCooldown = 0;
    int32_t whackSide = 0;
    Rider* whackTarget = nullptr;
    bool whackResolved = false;
    int32_t grabId = 0;  // 0 none, 1 seat grab, 2 no hander, 3 can-can
    float grabBlend = 0;
    float grabTime[4] = {0, 0, 0, 0};
    bool grabLatch[3] = {false, false, false};
    int32_t aiGrabPlan = 0;

    // Engine and remote.
    float rpm = 1200;
    int32_t gear = 1;
    float gearChangeTimer = 0;
    float exhaustThrottle = 0;  // throttle memory of the exhaust effects
    float backfireTimer = 0;    // backfire flash, counting down from 0.12 s
    bool lastKick = false;       // the gear-change kick was positive in the previous step
    bool remote = false;  // placed by the server; the race neither rides nor respawns it

    // Snow ruts, per wheel (rear, front): the rut being laid (-1 none), its last sample and
    // its length so far.
    int32_t tyreStrip[2] = {-1, -1};
    Vec3 tyreLast[2];
    float tyreLength[2] = {0, 0};

    // A loop near s that the rider rides round (not beside); info gets the loop and how far in.
    bool ridingLoop(LoopInfo& info) const;
    // How much race distance one metre of riding covers: more when passing beside a loop.
    float trackRate() const;
};
