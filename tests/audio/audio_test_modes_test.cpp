#include "audio/audio_test_modes.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "audio/audio_engine.h"
#include "audio/sound_bank.h"
#include "audio/wav.h"
#include "platform/files.h"

TEST(EngineTest, RevSweepScript) {
    EXPECT_FLOAT_EQ(revSweepParams(1.0f, 14500, 0).rpm, 1300);
    EXPECT_FLOAT_EQ(revSweepParams(1.0f, 14500, 0).throttle, 0.05f);
    EXPECT_NEAR(revSweepParams(3.75f, 14500, 0).rpm, 7900, 1);
    EXPECT_FLOAT_EQ(revSweepParams(3.75f, 14500, 0).throttle, 1);
    EXPECT_NEAR(revSweepParams(9.5f, 14500, 0).rpm, 1500, 1);
    EXPECT_FLOAT_EQ(revSweepParams(9.9f, 14500, 0).rpm, 1500);
    EXPECT_EQ(renderRevSweep(2).size(), 441000u);
}

TEST(EngineTest, RideRenderIsFourteenSecondsAndNotSilent) {
    std::vector<int16_t> ride = renderRide(3);
    ASSERT_EQ(ride.size(), 14u * 44100u);
    int peak = 0;
    for (int16_t s : ride) peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 1000);
    EXPECT_LE(peak, 32767);
}

TEST(SoundBank, BuildsEveryIdIdenticallyEachTime) {
    SoundBank a, b;
    buildSoundBank(a);
    buildSoundBank(b);
    ASSERT_EQ(a.size(), size_t(kSoundIdCount));
    EXPECT_EQ(a, b);
    for (const auto& s : a) {
        ASSERT_GE(s.size(), 64u);
        EXPECT_EQ(s.back(), 0);
    }
}

TEST(SfxTest, WritesEverySoundAndTheBuildTime) {
    auto dir = std::filesystem::temp_directory_path() / "kv_sfxtest";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    sfxTest(dir.string() + "/");
    for (int id = 0; id < kSoundIdCount; ++id) {
        std::string bytes;
        ASSERT_TRUE(plat::readFile((dir / "sfx" / (std::string(soundNames[id]) + ".wav")).string(), bytes)) << id;
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        EXPECT_GE(bytes.size(), kWavHeaderBytes + 2 * 64);
    }
    std::string ms;
    ASSERT_TRUE(plat::readFile((dir / "sfx" / "_build_ms.txt").string(), ms));
    EXPECT_EQ(ms.back(), '\n');
}
