// The "--wav" capture of a running audio engine, killed in the middle: what the file and the
// sound log hold then.
#include "audio/capture_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "audio/mixer.h"
#include "audio/wav.h"
#include "platform/files.h"
#include "tests/without_threads.h"

namespace {
using Clock = std::chrono::steady_clock;

constexpr int kHeldAt = 40;  // blocks the device takes before it holds the mixer up

// Between the test and the engine in its child process.
struct Shared {
    std::atomic<int> submitted{0};
    std::atomic<int> release{0};
};
Shared* shared = nullptr;

// A device that takes kHeldAt blocks at once, then nothing until released, then real time.
bool openDevice(std::string&) { return true; }
uint32_t queuedBytes() {
    const int n = shared->submitted.load();
    if (n < kHeldAt) return 0;
    if (!shared->release.load()) return 1u << 30;
    static const Clock::time_point releasedAt = Clock::now();
    const double played = std::chrono::duration<double>(Clock::now() - releasedAt).count() * 44100 / kMixBlock;
    const double ahead = n - kHeldAt - played;
    return ahead > 0 ? uint32_t(ahead * kMixBlock * sizeof(float)) : 0;
}
void submit(const float*, int) { ++shared->submitted; }
void closeDevice() {}

// Engines, ride, ambience and a sound before the first block: the same mix on every run.
void startingSound(AudioEngine& a) {
    a.setRush(0.6f);
    a.setCrowd(0.3f);
    a.setRide(30, 0, 0.2f, 0, 0);
    EngineVoiceParams p;
    p.rpm = 6000, p.throttle = 1, p.gain = 0.5f, p.redline = 12000;
    a.setEngineVoice(0, p);
    a.playSound(kSoundLap, 0.5f, 1, 0);
}
// The sound played while the device holds the mixer up: it starts in block kHeldAt.
void heldSound(AudioEngine& a) { a.playSound(kSoundCrash, 0.75f, 1, 0); }

struct Wav {
    bool valid = false;
    uint32_t samples = 0;  // as the header says
    size_t fileBytes = 0;
    std::string bytes;
    int16_t sample(size_t i) const {
        return int16_t(uint16_t(uint8_t(bytes[kWavHeaderBytes + 2 * i])) |
                       uint16_t(uint8_t(bytes[kWavHeaderBytes + 2 * i + 1])) << 8);
    }
};
Wav readWav(const std::string& path) {
    Wav w;
    if (!plat::readFile(path, w.bytes) || w.bytes.size() < kWavHeaderBytes) return w;
    w.fileBytes = w.bytes.size();
    std::memcpy(&w.samples, w.bytes.data() + 40, 4);
    w.samples /= 2;
    w.valid = w.bytes.compare(0, kWavHeaderBytes, wavHeader(w.samples)) == 0 &&
              w.fileBytes >= kWavHeaderBytes + 2 * size_t(w.samples);
    return w;
}

template <class Done>
bool waitFor(double seconds, Done done) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done())
        if (Clock::now() > end) return false;
        else std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return true;
}

// The capture of the same sounds, mixed here block by block.
std::vector<int16_t> expectedCapture(const std::string& folder, size_t blocks) {
    AudioEngine a;
    a.capturePath = folder + "expected.wav";
    startingSound(a);
    auto m = std::make_unique<Mixer>();
    buildSoundBank(m->bank);
    std::vector<int16_t> samples;
    float out[kMixBlock];
    for (size_t b = 0; b < blocks; ++b) {
        if (b == kHeldAt) heldSound(a);
        m->renderBlock(a, out);
        for (float c : m->capture) samples.push_back(toPcm16(c, 32767));
    }
    return samples;
}

::testing::AssertionResult holdsTheMix(const Wav& w, const std::vector<int16_t>& expected) {
    if (w.samples > expected.size()) return ::testing::AssertionFailure() << "more samples than mixed";
    for (size_t i = 0; i < w.samples; ++i)
        if (w.sample(i) != expected[i])
            return ::testing::AssertionFailure() << "sample " << i << " is " << w.sample(i) << ", mixed " << expected[i];
    return ::testing::AssertionSuccess();
}

struct Child {
    pid_t pid = -1;
    ~Child() { end(); }
    void end() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
};
}  // namespace

TEST(CaptureFile, AKilledCaptureIsAValidWavFileOfTheMixAndALogToItsLastSound) {
    auto dir = std::filesystem::temp_directory_path() / ("kv_capture_killed_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string folder = dir.string() + "/", path = folder + "audio_test.wav";
    void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    shared = new (memory) Shared;

    Child child;
    child.pid = ::fork();
    ASSERT_GE(child.pid, 0);
    if (child.pid == 0) {
        AudioEngine a;
        a.capturePath = path;
        startingSound(a);
        std::string err;
        if (!a.start({openDevice, queuedBytes, submit, closeDevice}, err)) ::_exit(3);
        while (shared->submitted.load() < kHeldAt) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        heldSound(a);
        for (;;) ::pause();
    }
    const std::vector<int16_t> expected = expectedCapture(folder, kHeldAt + 400);

    // The device holds the mixer up: every block it made is in the file, and the sound played
    // meanwhile is in the log, with nothing of the capture ended or closed.
    const std::string log = "0.00 lap 0.50\n0.46 crash 0.75\n";
    std::string logText;
    Wav w;
    EXPECT_TRUE(waitFor(60, [&] {
        w = readWav(path);
        plat::readFile(path + ".sfx_log.txt", logText);
        return w.valid && w.samples == kHeldAt * kMixBlock && logText == log;
    })) << "the file holds " << w.samples / kMixBlock << " blocks; the log reads \"" << logText << "\"";
    EXPECT_EQ(w.fileBytes, kWavHeaderBytes + 2 * size_t(w.samples));
    EXPECT_TRUE(holdsTheMix(w, expected));

    // Let go, and kill the process somewhere in the blocks that follow.
    shared->release = 1;
    EXPECT_TRUE(waitFor(60, [&] { return readWav(path).samples >= (kHeldAt + 20) * kMixBlock; }));
    child.end();
    w = readWav(path);
    EXPECT_TRUE(w.valid);
    EXPECT_EQ(w.samples % kMixBlock, 0u);
    // At most the block being written when the process died follows the samples counted.
    size_t beyond = w.fileBytes - kWavHeaderBytes - 2 * size_t(w.samples);
    EXPECT_TRUE(beyond == 0 || beyond == 2 * kMixBlock) << beyond;
    EXPECT_GE(w.samples, (kHeldAt + 20) * kMixBlock);
    EXPECT_TRUE(holdsTheMix(w, expected));
    ASSERT_TRUE(plat::readFile(path + ".sfx_log.txt", logText));
    EXPECT_EQ(logText, log);

    shared->~Shared();
    ::munmap(memory, sizeof(Shared));
    shared = nullptr;
    std::filesystem::remove_all(dir);
}

// Without a thread to spare the blocks are written as they are handed over; a file that
// cannot be made yet loses the blocks until it can. The header counts what is there.
TEST(CaptureFile, NoThreadWritesAsItGoesAndAMissingFolderIsRetried) {
    auto dir = std::filesystem::temp_directory_path() / ("kv_capture_retry_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    const std::string path = (dir / "later" / "audio_test.wav").string();
    int code = without_threads::runInChild([&] {
        CaptureFile f;
        f.start(path, 4);
        int16_t block[4];
        for (int16_t b = 1; b <= 3; ++b) {
            if (b == 2) std::filesystem::create_directories(dir / "later");
            for (int i = 0; i < 4; ++i) block[i] = int16_t(b * 100 + i);
            f.push(block);
            Wav w = readWav(path);  // written before the next block comes
            bool right = b == 1 ? !plat::fileExists(path) : w.valid && w.samples == uint32_t(4 * (b - 1));
            if (!right) return 10 + b;
        }
        f.stop();
        Wav w = readWav(path);
        return w.fileBytes == kWavHeaderBytes + 16 && w.sample(0) == 200 && w.sample(7) == 303 ? 0 : 1;
    });
    if (code == without_threads::kNoFilter) GTEST_SKIP() << "this system cannot refuse threads to a process";
    EXPECT_EQ(code, 0) << "1: other samples, 1b: wrong after block b";
    std::filesystem::remove_all(dir);
}
