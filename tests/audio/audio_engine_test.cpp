/*
 * Drives an AudioEngine that is never started, so nothing drains its queues and the tests can read
 * its fields directly after each call.
 */
#include "audio/audio_engine.h"

#include <gtest/gtest.h>

TEST(AudioEngine, QueuesSoundsWithTheirJitterUpToTheCap) {
    AudioEngine a;
    a.playSound(kSoundCrash, 0.001f, 1, 0.02f);
    // A gain of 0.001 is too quiet to queue, and it returns before the jitter generator steps;
    // 0.0011 gets through.
    EXPECT_TRUE(a.pendingSounds.empty());
    EXPECT_EQ(a.jitterSeed, 12345u);
    a.playSound(kSoundCrash, 0.0011f, 1, 0.02f);
    ASSERT_EQ(a.pendingSounds.size(), 1u);
    // A jitter of 0.02 may move rate 1 to between 0.98 and 1.02; the first draw gives about
    // 0.9808.
    EXPECT_NEAR(a.pendingSounds[0].rate, 0.9808f, 1e-3f);
    for (int i = 0; i < 60; ++i) a.playSound(kSoundLap, 1, 2, 0);
    EXPECT_EQ(a.pendingSounds.size(), kMaxPendingSounds);
    EXPECT_EQ(a.pendingSounds.back().rate, 2);
    uint32_t seed = a.jitterSeed;
    a.playSound(kSoundLap, 1, 1, 0);  // dropped, but the generator still steps
    EXPECT_NE(a.jitterSeed, seed);
    for (int i = 0; i < 70; ++i) a.noiseBurst(1, 100, 200, 0.5f, 1);
    EXPECT_EQ(a.pendingEvents.size(), kMaxPendingEvents);
    EXPECT_EQ(std::string(soundNames[kSoundWin]), "win");
    EXPECT_EQ(std::string(soundNames[kSoundGduckLaunch]), "gduck_launch");
}

TEST(AudioEngine, EngineSlotsAndMute) {
    AudioEngine a;
    EngineVoiceParams v;
    v.rpm = 5000;
    v.gain = 0.5f;
    a.setEngineVoice(3, v);
    // Slots 3 and -1 are both out of range and must leave the existing slots untouched.
    a.setEngineVoice(-1, v);
    for (const auto& s : a.engineSlots) EXPECT_EQ(s.rpm, 0);
    a.setEngineVoice(1, v);
    a.muteEngineVoices();
    EXPECT_EQ(a.engineSlots[1].gain, 0);
    // Muting clears the gain alone, so the slot keeps its rpm.
    EXPECT_EQ(a.engineSlots[1].rpm, 5000);
    a.setRide(1, 2, 3, 4, 5);
    EXPECT_EQ(a.rideKerb.load(), 4);
}
