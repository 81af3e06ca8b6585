/*
 * Drives the mixer block by block on the test's own thread and checks the samples, voice lists and
 * capture files it leaves, then runs the mixer thread against a fake output device. Sounds, events
 * and ride inputs are set on an AudioEngine, and renderBlock carries them into the Mixer, so a
 * request shows up only after the next block. A block is 512 samples, about 11.6 ms at 44100 Hz,
 * and the expected times and positions are counted from that.
 */
#include "audio/mixer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <thread>

#include "audio/wav.h"
#include "platform/files.h"

namespace {
// A mixer whose bank is a ramp for sound 0 and otherwise empty, and an engine where only
// the queued sounds and events are heard (engine volume 0 silences the engines and the ride).
struct Quiet {
    AudioEngine a;
    std::unique_ptr<Mixer> m = std::make_unique<Mixer>();
    float out[kMixBlock] = {};
    Quiet() {
        a.engineVolume.store(0);
        m->bank.assign(kSoundIdCount, std::vector<float>(64, 0.0f));
        m->bank[0].assign(1000, 0.5f);
    }
    void block() { m->renderBlock(a, out); }
};

// Starts from an empty folder, because leftovers of an earlier run would spoil the checks on file
// contents and on a file being absent. The trailing slash lets callers append a bare file name.
std::string tempFolder(const char* name) {
    auto p = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p.string() + "/";
}
}  // namespace

TEST(Mixer, SoundPlaysItsLengthAndIsThenRemoved) {
    Quiet q;
    q.a.playSound(0, 1 / soundGains[0], 1, 0);  // gain 1 after the base gain
    q.block();
    // The mix is soft-clipped, so the sample is not simply scaled: 0.9 * tanh(0.48) is about
    // 0.402.
    EXPECT_NEAR(q.out[0], 0.9f * std::tanh(1.2f * 0.8f * 0.5f), 1e-5f);
    EXPECT_EQ(q.m->sounds.size(), 1u);
    q.block();  // positions 512..998 are played (n - 1 samples in all), then the voice ends
    EXPECT_NE(q.out[998 - 512], 0);
    EXPECT_EQ(q.out[999 - 512], 0);
    EXPECT_TRUE(q.m->sounds.empty());

    q.a.playSound(0, 1 / soundGains[0], 2, 0);  // an octave up: half as long
    q.block();
    // At pitch 2, output i reads position 2i: 498 reads 996, while 500 would read 1000, just past
    // the ramp.
    EXPECT_NE(q.out[498], 0);
    EXPECT_EQ(q.out[500], 0);
    EXPECT_TRUE(q.m->sounds.empty());
}

TEST(Mixer, SoundWithABrokenRateEndsInsteadOfReadingOutside) {
    // A rate of -1 steps to before the buffer's start, and NaN compares false with any bound, so
    // an end check alone would catch neither.
    for (float pitch : {-1.0f, NAN}) {
        Quiet q;
        q.a.playSound(0, 1, pitch, 0);
        q.block();
        q.block();
        EXPECT_TRUE(q.m->sounds.empty()) << pitch;
    }
}

TEST(Mixer, EventsGlideAndEndOnTime) {
    Quiet q;
    q.a.toneSweep(400, 100, 0.5f, 0.5f, 0);
    q.a.noiseBurst(0, 100, 200, 1, 1);  // no samples: gone in the block it arrives
    q.block();
    ASSERT_EQ(q.m->events.size(), 1u);
    EXPECT_NEAR(q.m->events[0].t, 512 / 44100.0f, 1e-5f);
    while (!q.m->events.empty() && q.m->events[0].t < 0.25f) q.block();
    ASSERT_EQ(q.m->events.size(), 1u);
    // This reference is valid only until the event is removed, so it must not be used after the 30
    // blocks below.
    const SynthEvent& e = q.m->events[0];
    float u = e.t / e.duration;
    // Halfway through, the glide is at the geometric mean, 400 * 0.25^0.5 = 200 Hz. The loop stops
    // after 22 blocks, at 0.2554 s, where the pitch is about 197.02 Hz, so the tolerance of 3
    // barely covers the overshoot of a block.
    EXPECT_NEAR(e.fromHz * std::pow(e.toHz / e.fromHz, u), 200, 3);
    for (int i = 0; i < 30; ++i) q.block();
    EXPECT_TRUE(q.m->events.empty());
}

TEST(Mixer, MuteSilencesTheOutputButNotTheCapture) {
    Quiet q;
    q.a.capturePath = tempFolder("kv_audio_mute") + "audio_test.wav";
    q.a.muted.store(1);
    q.a.noiseBurst(0.5f, 500, 900, 0.5f, kBandPass);
    q.block();
    float captured = 0;
    for (int i = 0; i < kMixBlock; ++i) {
        ASSERT_EQ(q.out[i], 0);
        // Absolute values are summed because noise swings both ways and a plain sum could cancel
        // out.
        captured += std::fabs(q.m->capture[i]);
    }
    EXPECT_GT(captured, 0);
}

TEST(Mixer, PauseStopsTheRideAtOnceAndFadesTheEngines) {
    // Quiet is not used here: its engine volume of 0 would silence the very voice whose fade is
    // measured.
    auto m = std::make_unique<Mixer>();
    m->bank.assign(kSoundIdCount, std::vector<float>(64, 0.0f));
    AudioEngine a;
    EngineVoiceParams p;
    p.rpm = 6000, p.throttle = 1, p.gain = 0.5f, p.redline = 12000;
    a.setEngineVoice(0, p);
    a.setRide(30, 0, 0, 0, 0);
    float out[kMixBlock];
    for (int i = 0; i < 40; ++i) m->renderBlock(a, out);
    EXPECT_GT(m->engines.gain[0], 0.3f);
    a.paused.store(1);
    for (int i = 0; i < 10; ++i) m->renderBlock(a, out);  // about 0.12 s
    // The smoothed gain must fall below a thousandth of its target, 0.0005, within ten blocks.
    EXPECT_LT(m->engines.gain[0], 0.5f * 0.001f);
    EXPECT_LT(m->ride.speed, 30);
}

TEST(Mixer, GearKickStartsTheThumpOnce) {
    // The sign picks the pitch and the size sets the strength: 0.55 gives 0.44 at 95 Hz, -0.8
    // gives 0.8 at 75 Hz.
    for (auto [kick, amp, hz] : {std::tuple{0.55f, 0.44f, 95.0f}, std::tuple{-0.8f, 0.8f, 75.0f}}) {
        Quiet q;
        q.a.gearKick.store(kick);
        q.block();
        // The decay runs per sample, so one block leaves about 54% of the amplitude: 0.44 falls to
        // about 0.238.
        EXPECT_NEAR(q.m->ride.thumpAmp, amp * std::pow(0.9988f, kMixBlock), 1e-4f);
        EXPECT_NEAR(q.m->ride.thumpHz, hz * std::pow(0.99993f, kMixBlock), 1e-2f);
        // The block consumes the kick by resetting it to 0; a value left there would start the
        // thump again in the next block.
        EXPECT_EQ(q.a.gearKick.load(), 0);
        float before = q.m->ride.thumpAmp;
        q.block();
        // A restarted thump would end this block at the same level as the last one, so the
        // comparison has to be strict.
        EXPECT_LT(q.m->ride.thumpAmp, before);  // not restarted
    }
}

TEST(Mixer, CaptureIsAValidWavFileWithItsSoundLog) {
    std::string folder = tempFolder("kv_audio_capture");
    Quiet q;
    q.a.capturePath = folder + "audio_test.wav";
    q.a.playSound(kSoundLap, 0.5f, 1, 0);  // before the first block: logged at 0.00
    for (int i = 0; i < 3; ++i) q.block();
    // No block follows, so this sound is never mixed, yet it must be logged. Its time comes from
    // the three blocks so far: 1536 / 44100 = 0.035 s, printed as 0.03.
    q.a.playSound(kSoundCrash, 0.75f, 1, 0);
    q.m->captureFile.stop();  // what still waits for the disk is written
    std::string bytes, log;
    ASSERT_TRUE(plat::readFile(q.a.capturePath, bytes));
    ASSERT_EQ(bytes.size(), kWavHeaderBytes + 2 * 3 * kMixBlock);
    EXPECT_EQ(bytes.substr(0, kWavHeaderBytes), wavHeader(3 * kMixBlock));
    EXPECT_EQ(q.a.capturedSamples.load(), 3u * kMixBlock);
    ASSERT_TRUE(plat::readFile(q.a.capturePath + ".sfx_log.txt", log));
    EXPECT_EQ(log, "0.00 lap 0.50\n0.03 crash 0.75\n");
}

TEST(Wav, HeaderAndConversion) {
    std::string h = wavHeader(441000);
    ASSERT_EQ(h.size(), kWavHeaderBytes);
    EXPECT_EQ(h.substr(0, 4), "RIFF");
    EXPECT_EQ(h.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(h.substr(36, 4), "data");
    auto u32 = [&](size_t at) {
        // Bytes are read lowest first, and go through uint8_t so that a negative char does not
        // spread its sign into the higher bits.
        return uint32_t(uint8_t(h[at])) | uint32_t(uint8_t(h[at + 1])) << 8 | uint32_t(uint8_t(h[at + 2])) << 16 |
               uint32_t(uint8_t(h[at + 3])) << 24;
    };
    EXPECT_EQ(u32(40), 882000u);
    // The RIFF size leaves out its own first 8 bytes: 36 remaining header bytes plus 882000 of
    // data.
    EXPECT_EQ(u32(4), 882036u);
    EXPECT_EQ(u32(24), 44100u);
    EXPECT_EQ(toPcm16(-2, 32767), -32767);
    EXPECT_EQ(toPcm16(2, 32767), 32767);
    // 16383.5 is cut towards zero, so both signs lose the half and stay symmetric.
    EXPECT_EQ(toPcm16(0.5f, 32767), 16383);
    EXPECT_EQ(toPcm16(-0.5f, 32767), -16383);
    EXPECT_EQ(toPcm16(NAN, 32767), 0);
}

namespace {
// Atomic because the mixer thread writes these while the test thread reads them.
std::atomic<int> fakeBlocks{0};
std::atomic<bool> fakeOpen{false};
bool fakeOpenOk(std::string&) { return fakeOpen = true; }
bool fakeOpenFails(std::string& err) {
    err = "no device";
    return false;
}
uint32_t fakeQueued() { return 0; }
// Counts full blocks only, and the sleep stands in for a device's pace so the mixer thread does
// not spin.
void fakeSubmit(const float*, int count) {
    if (count == kMixBlock) ++fakeBlocks;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
void fakeClose() { fakeOpen = false; }
}  // namespace

TEST(AudioEngineThread, SilentEngineStillWritesItsSoundLogOnStop) {
    std::string folder = tempFolder("kv_audio_silent");
    AudioEngine a;
    a.capturePath = folder + "audio_test.wav";
    std::string err;
    EXPECT_FALSE(a.start({fakeOpenFails, fakeQueued, fakeSubmit, fakeClose}, err));
    a.playSound(kSoundGo, 1, 1, 0);
    a.playSound(kSoundGo, 0.0005f, 1, 0);  // refused: not logged
    // The failed start left no mixer running, so stop itself has to write the waiting log lines.
    a.stop();
    std::string log;
    ASSERT_TRUE(plat::readFile(a.capturePath + ".sfx_log.txt", log));
    EXPECT_EQ(log, "0.00 go 1.00\n");
    EXPECT_FALSE(plat::fileExists(a.capturePath));  // nothing was mixed
}

TEST(AudioEngineThread, StartsMixesAndStops) {
    AudioEngine a;
    std::string err;
    EXPECT_FALSE(a.start({fakeOpenFails, fakeQueued, fakeSubmit, fakeClose}, err));
    EXPECT_EQ(err, "no device");
    EXPECT_FALSE(a.running.load());
    // Stopping must be harmless after a failed start, and also when repeated.
    a.stop();
    a.stop();

    fakeBlocks = 0;
    ASSERT_TRUE(a.start({fakeOpenOk, fakeQueued, fakeSubmit, fakeClose}, err));
    EXPECT_FALSE(a.start({fakeOpenOk, fakeQueued, fakeSubmit, fakeClose}, err));  // one mixer only
    a.playSound(kSoundTick, 1, 1, 0);
    // The mixer builds the whole sound bank before its first block: slow in a sanitizer build.
    for (int i = 0; i < 60000 && fakeBlocks < 5; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The wait gives up after 60000 polls of 2 ms, about two minutes, so a stuck mixer fails here
    // instead of hanging the test.
    EXPECT_GE(fakeBlocks.load(), 5);
    {
        // The mixer thread is still running and shares this queue, so it is read under the lock.
        std::lock_guard<std::mutex> lock(a.queueMutex);
        EXPECT_TRUE(a.pendingSounds.empty());  // the mixer took it
    }
    a.stop();
    EXPECT_FALSE(fakeOpen.load());
    int after = fakeBlocks;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // With about a millisecond per block, a thread that outlived stop would have raised the count
    // during the 10 ms wait.
    EXPECT_EQ(fakeBlocks.load(), after);
    a.stop();
}
