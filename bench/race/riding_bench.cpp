// The riding of a whole race: eight riders all under the AI (the autopilot rides the
// player's bike), with their jumps, loops, tricks, placement and suspension, items off.
#include <benchmark/benchmark.h>

#include "bench/race/race_update_timing.h"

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
    long riderSteps = 0, inAir = 0, onLoop = 0;
    timeRaceUpdates(
        state, h, [&] { startAutopilotRace(h); }, [] {},
        [&] {
            for (const Rider* r : race.riders) {
                ++riderSteps;
                inAir += r->airborne;
                onLoop += r->onLoop;
            }
        });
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
