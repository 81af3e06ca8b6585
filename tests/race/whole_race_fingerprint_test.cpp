// A regression baseline of one whole race on the bare track (the scenery's rings and
// stands are the scenery tests' own baseline).
#include <gtest/gtest.h>

#include "race_fingerprint.h"

TEST(RaceFingerprint, ThreeLapsWithACrashAtTenSeconds) {
    harness::Harness h;
    const harness::RaceFingerprint f = harness::threeLapsWithACrash(h);
    EXPECT_EQ(f.frames, 5447);
    EXPECT_EQ(f.order, "DIESEL YOU NOVA MOKO VEX RAZOR JUNO KRAIT ");
    EXPECT_EQ(f.finish, 170.785187f);
    EXPECT_EQ(f.score, 11244);
    EXPECT_EQ(f.riders, 0xb6b443cb13f67a29ull);
    EXPECT_EQ(f.particles, 0x4e747350513b5a48ull);
    EXPECT_EQ(f.replay, 0x881a416bf21035a5ull);
    EXPECT_EQ(f.draws, 1211977);
}
