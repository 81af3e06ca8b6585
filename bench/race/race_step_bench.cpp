// Microseconds per race step of an eight-rider race with the particle pool at its cap.
#include <benchmark/benchmark.h>

#include "bench/race/race_update_timing.h"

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
    timeRaceUpdates(
        state, h,
        [&] {
            h.start(s);
            h.toGo();
        },
        [&] {
            topUpParticles();
            h.steerToCentre();
        },
        [] {});
}
BENCHMARK(BM_RaceUpdateEightRiders);
}  // namespace
