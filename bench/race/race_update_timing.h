// Times Race::update step by step (mean and worst in microseconds), restarting the race
// outside the timing whenever it is over. `before` runs untimed ahead of each step, `after`
// untimed behind it.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "tests/race/race_harness.h"

template <typename Restart, typename Before, typename After>
void timeRaceUpdates(benchmark::State& state, harness::Harness& h, Restart restart, Before before, After after) {
    double worst = 0, total = 0;
    long steps = 0;
    for (auto _ : state) {
        if (race.raceOver) {
            state.PauseTiming();
            restart();
            state.ResumeTiming();
        }
        before();
        auto t0 = std::chrono::steady_clock::now();
        race.update(harness::kStep);
        auto t1 = std::chrono::steady_clock::now();
        h.drain();
        after();
        double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
        worst = std::max(worst, us);
        total += us;
        ++steps;
    }
    state.counters["mean_us"] = steps ? total / static_cast<double>(steps) : 0;
    state.counters["worst_us"] = worst;
    state.counters["riders"] = static_cast<double>(race.riders.size());
}
