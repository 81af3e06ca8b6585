// The regression baseline's race: three laps with the player's crash at ten seconds and a
// scored wheelie, stepped to the end, and what it leaves: who finished where and when, the
// score, where every rider was each second, the particle pool each second, and how many
// draws the shared random engine made. Anything that changes what or when the race draws,
// or how the particles move, changes it: re-baseline on purpose then.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "race_harness.h"

namespace harness {

struct RaceFingerprint {
    int frames = 0;
    std::string order;  // names in the final standings, each followed by a blank
    float finish = 0;   // the player's finish time
    int32_t score = 0;
    uint64_t riders = 1469598103934665603ull;     // every rider's s and d each second
    uint64_t particles = 1469598103934665603ull;  // every live particle each second
    uint64_t replay = 1469598103934665603ull;     // the particle records of the replay at the end
    long draws = 0;
};

inline uint64_t mixFloat(uint64_t h, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return (h ^ bits) * 1099511628211ull;
}

inline RaceFingerprint threeLapsWithACrash(Harness& h) {
    RaceSetup s;
    s.laps = 3;
    h.start(s);
    RaceFingerprint f;
    bool crashed = false;
    while (!race.raceOver && f.frames < 30 * 400) {
        race.input.wheelie = race.raceClock > 20 && race.raceClock < 22.5f;  // a scored wheelie
        h.step();
        ++f.frames;
        if (!crashed && race.raceClock > 10) {
            race.crashTest();
            race.crash(race.riders[0], -1);
            crashed = true;
        }
        if (f.frames % 30 != 0) continue;
        for (const Rider* r : race.riders) f.riders = mixFloat(mixFloat(f.riders, r->s), r->d);
        for (const Particle& p : race.particles) {
            for (float v : {p.position.x, p.position.y, p.position.z, p.velocity.x, p.velocity.y, p.velocity.z, p.life})
                f.particles = mixFloat(f.particles, v);
        }
    }
    for (const ReplayFrame& frame : race.replay)
        for (const Part& p : frame.particles)
            for (const Vec4& v : {p.posSize, p.col, p.extra})
                for (float x : {v.x, v.y, v.z, v.w}) f.replay = mixFloat(f.replay, x);
    for (const Rider* r : race.standings()) f.order += r->name + " ";
    f.finish = race.player->finishTime;
    f.score = race.player->score;
    f.draws = drawsSinceSeed();
    std::printf("fingerprint: frames %d order %s finish %.9g score %d riders %016llx particles %016llx replay %016llx "
                "draws %ld\n",
                f.frames, f.order.c_str(), f.finish, f.score, static_cast<unsigned long long>(f.riders),
                static_cast<unsigned long long>(f.particles), static_cast<unsigned long long>(f.replay), f.draws);
    return f;
}

}  // namespace harness
