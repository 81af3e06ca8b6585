// Microseconds per race step of an eight-rider race with the particle pool at its cap.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "tests/race/race_harness.h"

namespace {
void topUpParticles() {
    // Long-lived smoke keeps the pool full, so every step moves 3200 particles.
    while (race.particles.size() < static_cast<size_t>(kParticleCap))
        race.emitParticle({0, 1, 0}, {0.1f, 0.2f, 0}, 1e6f, 1, {0.5f, 0.5f, 0.5f}, 0, 0, 0.1f, false, 0.3f);
}

void BM_RaceUpdateEightRiders(benchmark::State& state) {
    harness::Harness h;
    RaceSetup s;
    s.laps = 9;
    s.rivals = 7;
    h.start(s);
    h.toGo();
    double worst = 0, total = 0;
    long steps = 0;
    for (auto _ : state) {
        if (race.raceOver) {
            state.PauseTiming();
            h.start(s);
            h.toGo();
            state.ResumeTiming();
        }
        topUpParticles();
        h.steerToCentre();
        auto t0 = std::chrono::steady_clock::now();
        race.update(harness::kStep);
        auto t1 = std::chrono::steady_clock::now();
        h.drain();
        double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
        worst = std::max(worst, us);
        total += us;
        ++steps;
    }
    state.counters["mean_us"] = steps ? total / static_cast<double>(steps) : 0;
    state.counters["worst_us"] = worst;
    state.counters["riders"] = static_cast<double>(race.riders.size());
}
BENCHMARK(BM_RaceUpdateEightRiders);
}  // namespace
