/*
 * Checks the audio that is rendered without a device: a scripted rev sweep, a ride, and the export
 * of the sound bank to WAV files. The export goes to a temporary folder named after the process
 * id, so parallel runs do not collide, and each file is then read back and compared with the
 * bank's names and gains.
 */
#include "audio/audio_test_modes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "audio/audio_engine.h"
#include "audio/sound_bank.h"
#include "audio/wav.h"
#include "platform/files.h"

TEST(EngineTest, RevSweepScript) {
    EXPECT_FLOAT_EQ(revSweepParams(1.0f, 14500, 0).rpm, 1300);
    EXPECT_FLOAT_EQ(revSweepParams(1.0f, 14500, 0).throttle, 0.05f);
    // 7900 is halfway between the 1300 at the start and the 14500 passed in.
    EXPECT_NEAR(revSweepParams(3.75f, 14500, 0).rpm, 7900, 1);
    EXPECT_FLOAT_EQ(revSweepParams(3.75f, 14500, 0).throttle, 1);
    EXPECT_NEAR(revSweepParams(9.5f, 14500, 0).rpm, 1500, 1);
    EXPECT_FLOAT_EQ(revSweepParams(9.9f, 14500, 0).rpm, 1500);
    // Ten seconds at 44100 samples a second, so the 9.9 above still lies inside the sweep.
    EXPECT_EQ(renderRevSweep(2).size(), 441000u);
}

TEST(EngineTest, RideRenderIsFourteenSecondsAndNotSilent) {
    std::vector<int16_t> ride = renderRide(3);
    ASSERT_EQ(ride.size(), 14u * 44100u);
    int peak = 0;
    // Widening to int first lets -32768 count as 32768, which then fails the upper bound below.
    for (int16_t s : ride) peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 1000);
    EXPECT_LE(peak, 32767);
}

TEST(SfxTest, WritesEverySoundAudibleAndDistinctWithTheBuildTime) {
    auto dir = std::filesystem::temp_directory_path() / ("kv_sfxtest_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    sfxTest(dir.string() + "/");
    std::set<std::string> seen;
    for (int id = 0; id < kSoundIdCount; ++id) {
        SCOPED_TRACE(soundNames[id]);
        std::string bytes;
        ASSERT_TRUE(plat::readFile((dir / "sfx" / (std::string(soundNames[id]) + ".wav")).string(), bytes));
        // At least 64 samples of two bytes each must follow the header.
        ASSERT_GE(bytes.size(), kWavHeaderBytes + 2 * 64);
        const size_t samples = (bytes.size() - kWavHeaderBytes) / 2;
        EXPECT_EQ(bytes.substr(0, kWavHeaderBytes), wavHeader(uint32_t(samples)));
        int peak = 0;
        for (size_t i = 0; i < samples; ++i) {
            // Samples are stored low byte first. Each byte goes through uint8_t because a signed
            // char of 0x80 or more would spread its sign over the high byte.
            int16_t v = int16_t(uint16_t(uint8_t(bytes[kWavHeaderBytes + 2 * i])) |
                                uint16_t(uint8_t(bytes[kWavHeaderBytes + 2 * i + 1])) << 8);
            peak = std::max(peak, std::abs(int(v)));
        }
        // Peak-normalised in the bank, exported at the base gain.
        EXPECT_NEAR(peak, soundGains[id] * 32767, 2);
        // The set holds whole files, so insert reports false when an earlier sound had identical
        // bytes.
        EXPECT_TRUE(seen.insert(bytes).second) << "same bytes as another sound";
    }
    std::string ms;
    ASSERT_TRUE(plat::readFile((dir / "sfx" / "_build_ms.txt").string(), ms));
    ASSERT_EQ(ms.back(), '\n');
    EXPECT_GT(std::stod(ms), 0);
    EXPECT_NE(ms.find('.'), std::string::npos);  // "%.1f"
}
