// The riding of a whole race: eight riders all under the AI (the autopilot rides the
// player's bike), with their jumps, loops, tricks, placement and suspension, items off.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "tests/race/race_harness.h"

namespace {
void startAutopilotRace(harness::Harness& h) {
    RaceSetup s;
    s.laps = 3;
    s.rivals = 7;
    s.items = false;
    h.start(s);
    race.autopilot = true;
    h.toGo();
}

void BM_AutopilotRaceStep(benchmark::State& state) {
    harness::Harness h;
    startAutopilotRace(h);
    double worst = 0, total = 0;
    long steps = 0, riderSteps = 0, inAir = 0, onLoop = 0;
    for (auto _ : state) {
        if (race.raceOver) {
            state.PauseTiming();
            startAutopilotRace(h);
            state.ResumeTiming();
        }
        auto t0 = std::chrono::steady_clock::now();
        race.update(harness::kStep);
        auto t1 = std::chrono::steady_clock::now();
        h.drain();
        double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
        worst = std::max(worst, us);
        total += us;
        ++steps;
        for (const Rider* r : race.riders) {
            ++riderSteps;
            inAir += r->airborne;
            onLoop += r->onLoop;
        }
    }
    state.counters["mean_us"] = steps ? total / static_cast<double>(steps) : 0;
    state.counters["worst_us"] = worst;
    state.counters["riders"] = static_cast<double>(race.riders.size());
    state.counters["air_share"] = riderSteps ? static_cast<double>(inAir) / static_cast<double>(riderSteps) : 0;
    state.counters["loop_share"] = riderSteps ? static_cast<double>(onLoop) / static_cast<double>(riderSteps) : 0;
}
BENCHMARK(BM_AutopilotRaceStep)->Iterations(30 * 200);

// Placement and suspension of all eight riders once, as the step does after the ride.
void BM_PlaceEightRiders(benchmark::State& state) {
    harness::Harness h;
    startAutopilotRace(h);
    for (int i = 0; i < 30 * 20; ++i) race.update(harness::kStep);  // spread out along the road
    for (auto _ : state) {
        for (Rider* r : race.riders) race.placeRider(r, harness::kStep);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlaceEightRiders);
}  // namespace
