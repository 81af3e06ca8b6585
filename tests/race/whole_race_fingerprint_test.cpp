// A regression baseline of one whole race: who finished where and when, the scores, where
// every rider was each second, and how many draws the shared random engine made. Anything
// that changes what or when the race draws changes it: re-baseline on purpose then.
#include <gtest/gtest.h>

#include <cstring>

#include "race_harness.h"

namespace {
uint64_t mix(uint64_t h, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return (h ^ bits) * 1099511628211ull;
}
}  // namespace

TEST(RaceFingerprint, ThreeLapsWithACrashAtTenSeconds) {
    harness::Harness h;
    RaceSetup s;
    s.laps = 3;
    h.start(s);
    uint64_t hash = 1469598103934665603ull;
    bool crashed = false;
    int frames = 0;
    while (!race.raceOver && frames < 30 * 400) {
        race.input.wheelie = race.raceClock > 20 && race.raceClock < 22.5f;  // a scored wheelie
        h.step();
        ++frames;
        if (!crashed && race.raceClock > 10) {
            race.crashTest();
            race.crash(race.riders[0], -1);
            crashed = true;
        }
        if (frames % 30 == 0)
            for (const Rider* r : race.riders) hash = mix(mix(hash, r->s), r->d);
    }
    std::string order;
    for (const Rider* r : race.standings()) order += r->name + " ";
    long draws = harness::drawsSinceSeed();
    std::printf("fingerprint: frames %d order %s finish %.9g score %d hash %016llx draws %ld particles %zu\n", frames,
                order.c_str(), race.player->finishTime, race.player->score, static_cast<unsigned long long>(hash),
                draws, race.particles.size());
    EXPECT_EQ(frames, 5447);
    EXPECT_EQ(order, "DIESEL YOU NOVA MOKO VEX RAZOR JUNO KRAIT ");
    EXPECT_EQ(race.player->finishTime, 170.785187f);
    EXPECT_EQ(race.player->score, 11244);
    EXPECT_EQ(hash, 0xb6b443cb13f67a29ull);
    EXPECT_EQ(draws, 1211977);
}
