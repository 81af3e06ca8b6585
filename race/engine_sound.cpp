/*
 * Models each rider's gears and revs and turns them into engine voices. Every step the camera's
 * velocity is smoothed first, then the player's engine fills voice 0 and the display values. The
 * other riders still in the race are advanced whether heard or not, and the nearest two within
 * hearing get voices 1 and 2, with pitch, gain and muffling set by their motion and distance.
 * Gear, revs and gear timer live in the rider and carry over between steps.
 */
#include "race/engine_sound.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "race/race.h"
#include "race/smoothing.h"
#include "race/track_query.h"

namespace {
// Where the rider's bike is in the world: its rig root once placed, else its road point.
Vec3 riderPosition(const Rider& r) {
    if (const RigTemplate* t = r.rig.rig)
        if (t->rootPivot >= 0 && t->rootPivot < static_cast<int32_t>(r.rig.translations.size()))
            return r.rig.translations[t->rootPivot];
    GroundPoint g = trackPointRace(r.s, r.d);
    return {g.x, r.height, g.z};
}
}  // namespace

EngineRow engineRow(int32_t letter) {
    switch (letter) {
        case 'S': return {1, 11200, 1300};
        case 'G': return {0, 12500, 1300};
        case 'N': return {1, 10200, 1250};
        case 'M': return {2, 10500, 1600};
        case 'C': return {3, 9800, 1200};
        default: return {0, 14500, 1400};
    }
}

float gearRpm(float speed, float topSpeed, float redline, int32_t gear) {
    // Redline falls at (topSpeed + 32) times the gear's ratio, and revs rise in proportion to
    // speed: half that speed gives 5600 for a redline of 11200.
    return speed / ((topSpeed + 32) * kGearRatios[std::clamp(gear, 1, 6) - 1]) * redline;
}

void engineModel(Rider& r, float dt, bool freeRev, EngineVoiceParams& voice) {
    EngineRow row = engineRow(r.bike ? r.bike->letter : 'S');
    float top = r.bike ? r.bike->topSpeed : 77.0f;
    float redline = row.redline;
    voice.redline = redline;
    voice.layout = row.layout;
    voice.cut = false;
    float t = clamp(r.throttleSmooth, 0, 1);
    float load = (1 - clamp(r.brakeSmooth, 0, 1)) * t;

    if (r.crashed) {
        // The min keeps a long step from taking off more than all the revs, which would turn them
        // negative.
        r.rpm -= r.rpm * std::min(1.5f * dt, 1.0f);
        voice.rpm = r.rpm;
        voice.throttle = 0;
        return;
    }

    float target, rate;
    if (freeRev || r.speed < 1.5f) {
        r.gear = 1;
        // At full throttle a redline of 11200 and an idle of 1300 give a target of 9364.
        target = t * 0.72f * redline + row.idle;
        rate = t > 0.05f ? 7.0f : 3.5f;
    } else {
        int32_t n = std::clamp(r.gear, 1, 6);
        if (!r.airborne && r.gearChangeTimer == 0) {
            int32_t change = 0;
            // With a redline of 11200 the change up comes above 10640 under load, or 7840 when
            // easing off. The change down is judged by the revs the lower gear would have: under
            // 8960 when braking, else under 6160.
            if (n < 6 && gearRpm(r.speed, top, redline, n) > redline * (load > 0.5f ? 0.95f : 0.7f)) {
                n += 1;
                r.gearChangeTimer = 0.065f;
                change = 1;
            } else if (n > 1 && gearRpm(r.speed, top, redline, n - 1) < redline * (r.brakeSmooth > 0.3f ? 0.8f : 0.55f)) {
                n -= 1;
                r.gearChangeTimer = -0.14f;
                change = -1;
            }
            if (change != 0 && r.isPlayer && dt > 0 && race.audio)
                race.audio->gearKick.store(static_cast<float>(change) * (race.cameraMode < kCameraHelmet ? 0.55f : 0.8f));
        }
        r.gear = n;
        // Extra revs for pulling away in first gear, gone by a speed of 10: full load at speed 4
        // adds 1800.
        float launch = n == 1 ? (1 - clamp(0.1f * r.speed, 0, 1)) * load * 3000 : 0.0f;
        float inGear = gearRpm(r.speed, top, redline, n);
        if (r.airborne) {
            // Without grip the revs may overshoot: for a redline of 11200, 9000 in gear becomes
            // 10080, and the limit is 11424.
            target = std::min(inGear, 0.96f * redline);
            if (load > 0.3f || !r.isPlayer) {
                target = std::min(1.12f * target, 1.02f * redline);
                if (!r.isPlayer) load = std::max(load, 0.6f);
            } else {
                target *= 0.8f;  // the player off the throttle in the air: the revs sag
            }
            rate = 1.5f;
        } else {
            target = std::min(std::max(launch + row.idle, inGear), 0.96f * redline);
            rate = 14;
        }
    }

    if (r.onLoop) load = std::max(load, 0.8f);
    // The sign tells the two changes apart: above zero the engine is cut for a change up, below it
    // a change down holds the load up. Both branches stop at exactly 0, which the test for a new
    // change relies on.
    if (r.gearChangeTimer > 0) {
        voice.cut = true;
        r.gearChangeTimer = std::max(r.gearChangeTimer - dt, 0.0f);
    } else if (r.gearChangeTimer < 0) {
        load = std::max(load, 0.75f);  // the blip of a change down
        r.gearChangeTimer = std::min(r.gearChangeTimer + dt, 0.0f);
    }
    // Comes after the other load rules so that a boost overrides them.
    if (r.nitroOn || r.boostTimer > 0) load = 1;
    approach(r.rpm, target, rate, dt);
    voice.rpm = r.rpm;
    voice.throttle = load;
}

float engineVoicePitch(const Vec3& towardRider, const Vec3& listenerVel, const Vec3& riderVel) {
    // Doppler shift with sound at 343: a rider closing at 50 on a still listener gives 343 / 293,
    // about 1.17. towardRider must be a unit vector.
    return clamp((343 + dot(towardRider, listenerVel)) / (343 + dot(towardRider, riderVel)), 0.6f, 1.6f);
}

// The gain halves at a distance of 4.5, from 0.32 to 0.16.
float engineVoiceGain(float distance) { return 0.32f / (1 + distance / 4.5f); }

float engineVoiceMuffle(float distance) { return clamp(distance / 90, 0, 1); }

void Race::updateEngineSound(float dt) {
    Vec3 eye = camera.eye;
    // A step near zero would blow up the division, so the old velocity is kept. Otherwise it moves
    // part of the way, about 13 percent at 1/60, which softens camera jerks.
    if (dt > 1e-4f) {
        Vec3 v = (eye - listenerPrev) * (1 / dt);
        listenerVel = listenerVel + (v - listenerVel) * std::min(8 * dt, 1.0f);
    }
    listenerPrev = eye;
    bool freeRev = phase == kPhaseCountdown;

    if (player) {
        EngineVoiceParams own;
        engineModel(*player, dt, freeRev, own);
        own.gain = player->eliminated ? 0.0f : (cameraMode < kCameraHelmet ? 0.24f : 0.3f);
        // After a crash the voice follows the dying revs: full down to 800, half at 400.
        if (player->crashed) own.gain *= clamp(0.00125f * player->rpm, 0, 1);
        own.pitch = 1;
        own.muffle = 0;
        hudGear = player->gear;
        hudRevs = clamp(player->rpm / own.redline, 0, 1);
        if (audio) audio->setEngineVoice(0, own);
    }

    struct Heard {
        Rider* rider;
        float distance;
    };
    std::vector<Heard> heard;
    for (Rider* r : riders) {
        if (r == player || r->eliminated) continue;
        EngineVoiceParams scratch;
        engineModel(*r, dt, freeRev, scratch);  // every engine advances each step
        if (r->crashed) continue;
        float dist = (riderPosition(*r) - eye).length();
        if (dist < kEngineHearing) heard.push_back({r, dist});
    }
    // Riders at equal distance keep their list order, so ties do not swap from step to step.
    std::stable_sort(heard.begin(), heard.end(), [](const Heard& a, const Heard& b) { return a.distance < b.distance; });
    Rider* a = heard.size() > 0 ? heard[0].rider : nullptr;
    Rider* b = heard.size() > 1 ? heard[1].rider : nullptr;
    // A rider keeps the slot it held, so a voice does not jump from one slot to the other.
    if ((a && a == engineVoiceRiders[1]) || (b && b == engineVoiceRiders[0])) std::swap(a, b);
    engineVoiceRiders[0] = a;
    engineVoiceRiders[1] = b;

    for (int slot = 0; slot < 2; ++slot) {
        EngineVoiceParams voice;
        if (Rider* r = engineVoiceRiders[slot]) {
            // The first pass wrote into a scratch voice, so this one is filled again, with a zero
            // dt because the step's time has already been counted.
            engineModel(*r, 0, freeRev, voice);
            Vec3 toward = riderPosition(*r) - eye;
            float dist = toward.length();
            // The lower bound avoids dividing by zero when the rider is at the eye.
            Vec3 u = toward * (1 / std::max(dist, 0.01f));
            float h = trackAt(raceToCentre(r->s)).heading + r->yaw;
            Vec3 vel = Vec3{-std::sin(h), 0, -std::cos(h)} * r->speed;
            voice.pitch = engineVoicePitch(u, listenerVel, vel);
            voice.gain = engineVoiceGain(dist);
            voice.muffle = engineVoiceMuffle(dist);
        }
        // An empty slot is sent a default voice, so it does not hold on to the last rider's
        // values.
        if (audio) audio->setEngineVoice(slot + 1, voice);
    }
}
